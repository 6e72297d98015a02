// The ANSI file: for each visible Cell, row by row, one 15-byte SGR colour sequence and one
// code page 437 glyph. No separators, 1,200,000 bytes.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "files/file_outcome.h"
#include "model/cell.h"
#include "model/palette.h"
#include "model/step.h"

namespace karvo {

constexpr std::size_t kAnsiCellBytes = 15;
constexpr std::size_t kAnsiFileBytes =
    std::size_t{kVisibleColumns} * kVisibleRows * kAnsiCellBytes;  // 1,200,000

// Packed colours by ANSI colour number: 0..7 normal, 8..15 bright.
using AnsiColourTable = std::array<Colour, 16>;
using AnsiCellCode = std::array<std::uint8_t, kAnsiCellBytes>;

AnsiColourTable MakeAnsiColourTable(const Palette& palette);

// Turns Cells into their codes. Built once per export: the colour lookup is a small hash
// and the code of every pair of numbers and every Level is made in advance.
class AnsiCellEncoder {
  public:
    explicit AnsiCellEncoder(const AnsiColourTable& table);
    // The last table entry equal to colour, or -1 when none is.
    int number(Colour colour) const {
        if (multiplier_ == 0) return searchTable(colour);
        const int s = slot(colour);
        return keys_[s] == colour ? numbers_[s] : -1;
    }
    // Writes the 15 bytes of the Cell's code, and may scribble on the 16th byte after them.
    void encode(const Cell& cell, std::uint8_t* out) const {
        const StepColours pair = ColoursOfCell(cell);
        const Code16& code = codes_[number(pair.first) + 1][number(pair.second) + 1]
                                   [static_cast<std::size_t>(LevelOf(cell.step))];
        std::memcpy(out, code.data(), code.size());
    }
    static constexpr std::size_t kSlack = 1;

  private:
    static constexpr int kSlots = 256;
    int slot(Colour c) const { return static_cast<int>((c * multiplier_) >> 24); }
    int searchTable(Colour colour) const;

    // A multiplier under which the table's colours take distinct slots, so a lookup is one
    // probe without a branch; 0 when none was found and lookups search the table.
    std::uint32_t multiplier_ = 0;
    AnsiColourTable table_{};
    std::array<Colour, kSlots> keys_{};
    std::array<std::int8_t, kSlots> numbers_{};
    // By background number + 1, foreground number + 1 (0 stands for -1) and Level; 16 bytes
    // so that one code is one copy.
    using Code16 = std::array<std::uint8_t, kAnsiCellBytes + kSlack>;
    std::array<std::array<std::array<Code16, 4>, 17>, 17> codes_{};
};

int AnsiNumber(const AnsiColourTable& table, Colour colour);
AnsiCellCode MakeAnsiCellCode(const Cell& cell, const AnsiColourTable& table);

std::vector<std::uint8_t> EncodeAnsi(const Picture& picture, const Palette& palette);
FileOutcome ExportAnsi(const std::string& path, const Picture& picture, const Palette& palette);

}  // namespace karvo
