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

// Marks a function built for AVX-512, called only where the processor has it.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KARVO_HAS_WIDE_VECTORS 1
#define KARVO_WIDE_VECTORS __attribute__((target("avx512f")))
#else
#define KARVO_HAS_WIDE_VECTORS 0
#define KARVO_WIDE_VECTORS
#endif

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
    int number(Colour colour) const;
    // Writes the 15 bytes of the Cell's code, and may scribble on the 16th byte after them.
    void encode(const Cell& cell, std::uint8_t* out) const {
        const StepColours pair = ColoursOfCell(cell);
        const std::size_t level = static_cast<std::size_t>(LevelOf(cell.step));
        const std::size_t code = multiplier_ == 0
                                     ? searchCode(pair, level)
                                     : backgroundOf(pair.first) + foregroundOf(pair.second) + level;
        std::memcpy(out, codes_[code].data(), kAnsiCellBytes + kSlack);
    }
    // The codes of count Cells side by side, 15 bytes each; may scribble on the byte after.
    void encodeRun(const Cell* cells, std::size_t count, std::uint8_t* out) const;
    static constexpr std::size_t kSlack = 1;

  private:
    // Sixteen Cells at a time, for processors with 512-bit vectors.
    KARVO_WIDE_VECTORS void encodeSixteens(const Cell* cells, std::size_t groups,
                                           std::uint8_t* out) const;

    static constexpr int kSlotBits = 5;  // 32 slots: a vector register pair holds them all
    static constexpr int kSlots = 1 << kSlotBits;
    static constexpr std::size_t kLevels = 4;
    static constexpr std::size_t kNumbers = 17;  // -1 (not in the table) and 0..15
    std::uint32_t slot(Colour c) const { return (c * multiplier_) >> (32 - kSlotBits); }
    // Where the codes of a background or foreground number begin; number -1 begins at 0.
    static std::size_t backgroundStart(int number) {
        return static_cast<std::size_t>(number + 1) * kNumbers * kLevels;
    }
    static std::size_t foregroundStart(int number) {
        return static_cast<std::size_t>(number + 1) * kLevels;
    }
    std::size_t backgroundOf(Colour c) const {
        const Slot& s = slots_[slot(c)];
        return s.key == c ? s.background : 0;
    }
    std::size_t foregroundOf(Colour c) const {
        const Slot& s = slots_[slot(c)];
        return s.key == c ? s.foreground : 0;
    }
    int searchTable(Colour colour) const;
    std::size_t searchCode(StepColours pair, std::size_t level) const {
        return backgroundStart(searchTable(pair.first)) +
               foregroundStart(searchTable(pair.second)) + level;
    }

    // A multiplier under which the table's colours take distinct slots, so a lookup is one
    // probe without a branch; 0 when none was found and lookups search the table. Each slot
    // keeps its colour's code starts, so a Cell's code is two probes and a sum. An empty
    // slot's starts are those of -1.
    struct Slot {
        Colour key = 0;
        std::uint16_t background = 0;
        std::uint16_t foreground = 0;
    };
    std::uint32_t multiplier_ = 0;
    AnsiColourTable table_{};
    std::array<Slot, kSlots> slots_{};
    // By background number + 1, foreground number + 1 and Level; 16 bytes so that one code
    // is one copy.
    using Code16 = std::array<std::uint8_t, kAnsiCellBytes + kSlack>;
    std::array<Code16, kNumbers * kNumbers * kLevels> codes_{};
};

int AnsiNumber(const AnsiColourTable& table, Colour colour);
AnsiCellCode MakeAnsiCellCode(const Cell& cell, const AnsiColourTable& table);

std::vector<std::uint8_t> EncodeAnsi(const Picture& picture, const Palette& palette);
FileOutcome ExportAnsi(const std::string& path, const Picture& picture, const Palette& palette);

}  // namespace karvo
