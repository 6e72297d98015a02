// The ANSI file: for each visible Cell, row by row, one 15-byte SGR colour sequence and one
// code page 437 glyph. No separators, 1,200,000 bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "files/atomic_file.h"
#include "files/file_outcome.h"
#include "files/sauce.h"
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

// The last table entry equal to colour, or -1 when none is.
int AnsiNumber(const AnsiColourTable& table, Colour colour);

// Turns Cells into their codes. Made once per export: the code of every pair of colour
// numbers (-1 included) and every Level is made in advance, and a table of slots that gives
// each colour of the table its number at one look (AnsiNumber's sixteen compares, for both
// colours of every Cell, were most of the export's time).
class AnsiCellEncoder {
  public:
    explicit AnsiCellEncoder(const AnsiColourTable& table);
    const AnsiCellCode& code(const Cell& cell) const {
        const StepColours pair = ColoursOfCell(cell);
        return codes_[Index(number(pair.first), number(pair.second), LevelOf(cell.step))];
    }

  private:
    static constexpr std::size_t kNumbers = 17;  // -1 (not in the table) and 0..15
    static constexpr std::size_t kLevels = 4;
    static std::size_t Index(int background, int foreground, int level) {
        return (static_cast<std::size_t>(background + 1) * kNumbers +
                static_cast<std::size_t>(foreground + 1)) *
                   kLevels +
               static_cast<std::size_t>(level);
    }
    // The top byte of the colour times an odd multiplier that the constructor picks so that
    // no two colours of the table share a slot.
    static std::size_t SlotOf(Colour colour, std::uint32_t multiplier) {
        return static_cast<std::uint32_t>(colour * multiplier) >> 24;
    }
    // AnsiNumber's answer: a slot without a colour of the table has number -1, and a colour
    // not in the table finds either such a slot or one holding another colour.
    int number(Colour colour) const {
        const Slot& slot = slots_[SlotOf(colour, multiplier_)];
        return slot.colour == colour ? slot.number : -1;
    }

    struct Slot {
        Colour colour = 0;
        int number = -1;
    };
    std::array<AnsiCellCode, kNumbers * kNumbers * kLevels> codes_{};
    std::array<Slot, 256> slots_{};
    std::uint32_t multiplier_ = 1;
};

AnsiCellCode MakeAnsiCellCode(const Cell& cell, const AnsiColourTable& table);

// The codes of the first rows of the picture, all of them unless cropped.
std::vector<std::uint8_t> EncodeAnsi(const Picture& picture, const Palette& palette,
                                     int rows = kVisibleRows);

struct AnsiExportOptions {
    int rows = kVisibleRows;
    // A SAUCE record of these fields, appended after an end-of-file byte.
    const SauceFields* sauce = nullptr;
    WriteTarget target = WriteTarget::ReplaceRegular;
};
FileOutcome ExportAnsi(const std::string& path, const Picture& picture, const Palette& palette,
                       const AnsiExportOptions& options = {});

// The same Cells for terminals, in UTF-8: each of the first rows as its 80 Cells, then ESC[0m
// and a line feed. A Cell shows the colours and the glyph of its ANSI code, bright colours
// as 90-97 and 100-107; a colour sequence stands only where the colours change in a row.
std::string EncodeTerminalText(const Picture& picture, const Palette& palette,
                               int rows = kVisibleRows);
FileOutcome ExportTerminalText(const std::string& path, const Picture& picture,
                               const Palette& palette, const AnsiExportOptions& options = {});

}  // namespace karvo
