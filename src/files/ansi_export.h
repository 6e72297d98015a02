// The ANSI file: for each visible Cell, row by row, one 15-byte SGR colour sequence and one
// code page 437 glyph. No separators, 1,200,000 bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "files/file_outcome.h"
#include "model/cell.h"
#include "model/palette.h"

namespace karvo {

constexpr std::size_t kAnsiCellBytes = 15;
constexpr std::size_t kAnsiFileBytes =
    std::size_t{kVisibleColumns} * kVisibleRows * kAnsiCellBytes;  // 1,200,000

// Packed colours by ANSI colour number: 0..7 normal, 8..15 bright.
using AnsiColourTable = std::array<Colour, 16>;
using AnsiCellCode = std::array<std::uint8_t, kAnsiCellBytes>;

AnsiColourTable MakeAnsiColourTable(const Palette& palette);
// The last entry equal to colour, or -1 when none is.
int AnsiNumber(const AnsiColourTable& table, Colour colour);
AnsiCellCode MakeAnsiCellCode(const Cell& cell, const AnsiColourTable& table);

std::vector<std::uint8_t> EncodeAnsi(const Picture& picture, const Palette& palette);
FileOutcome ExportAnsi(const std::string& path, const Picture& picture, const Palette& palette);

}  // namespace karvo
