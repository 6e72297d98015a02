#include "files/ansi_export.h"

#include <cstring>

#include "files/atomic_file.h"
#include "files/cp437.h"
#include "model/step.h"

namespace karvo {
namespace {

Colour SwapRedBlue(Colour c) {
    return (c & 0x00FF00u) | ((c & 0xFFu) << 16) | ((c >> 16) & 0xFFu);
}

constexpr std::array<std::uint8_t, 4> kGlyphOfLevel = {0x00, 0xB0, 0xB1, 0xB2};

// The sequence for one pair of colour numbers and a Level. Number -1 (a colour not in the
// table) has every bit set: digit 7 and bright, so white.
AnsiCellCode MakeCode(int background, int foreground, int level) {
    const bool brightBack = (background & 8) != 0;
    const bool brightFore = (foreground & 8) != 0;
    const std::uint8_t attr4 = brightBack ? (brightFore ? '5' : '0') : ' ';
    const std::uint8_t attr6 = brightBack ? (brightFore ? '1' : '5') : (brightFore ? '1' : '0');
    return {0x1B,
            '[',
            '0',
            ';',
            attr4,
            ';',
            attr6,
            ';',
            '4',
            static_cast<std::uint8_t>('0' + (background & 7)),
            ';',
            '3',
            static_cast<std::uint8_t>('0' + (foreground & 7)),
            'm',
            kGlyphOfLevel[static_cast<std::size_t>(level)]};
}

}  // namespace

AnsiColourTable MakeAnsiColourTable(const Palette& palette) {
    AnsiColourTable table{};
    for (std::size_t n = 0; n < table.size(); ++n) table[n] = SwapRedBlue(palette[n]);
    // Text mode orders cyan and brown the other way round from the attribute order.
    table[3] = palette[6];
    table[6] = palette[3];
    return table;
}

int AnsiNumber(const AnsiColourTable& table, Colour colour) {
    // The whole table every time, without an early exit: the compiler makes it free of
    // branches, which painted pictures with their colours at random would mispredict.
    int number = -1;
    for (int n = 0; n < 16; ++n) {
        if (table[static_cast<std::size_t>(n)] == colour) number = n;
    }
    return number;
}

AnsiCellEncoder::AnsiCellEncoder(const AnsiColourTable& table) {
    // Over all odd multipliers two colours share a slot for at most 2 in 256 of them
    // (multiply-shift hashing), so on average fewer than one of the 120 pairs of 16 colours
    // does, and some multiplier keeps every pair apart. The steps go through every odd number,
    // so the search ends whatever the colours; for the Palette's it ends at the first.
    for (std::uint32_t multiplier = 0x9E3779B1u;; multiplier += 0x3C6EF372u) {
        slots_.fill(Slot{});
        bool apart = true;
        for (std::size_t n = 0; n < table.size() && apart; ++n) {
            Slot& slot = slots_[SlotOf(table[n], multiplier)];
            apart = slot.number < 0 || slot.colour == table[n];
            // A colour twice in the table: the last entry, as AnsiNumber has it.
            slot = {table[n], static_cast<int>(n)};
        }
        if (apart) {
            multiplier_ = multiplier;
            break;
        }
    }
    for (int background = -1; background < 16; ++background) {
        for (int foreground = -1; foreground < 16; ++foreground) {
            for (int level = 0; level < static_cast<int>(kLevels); ++level) {
                codes_[Index(background, foreground, level)] =
                    MakeCode(background, foreground, level);
            }
        }
    }
}

AnsiCellCode MakeAnsiCellCode(const Cell& cell, const AnsiColourTable& table) {
    return AnsiCellEncoder(table).code(cell);
}

std::vector<std::uint8_t> EncodeAnsi(const Picture& picture, const Palette& palette, int rows) {
    const AnsiCellEncoder encoder(MakeAnsiColourTable(palette));
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(rows) * kVisibleColumns *
                                    kAnsiCellBytes);
    std::uint8_t* out = bytes.data();
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < kVisibleColumns; ++x, out += kAnsiCellBytes) {
            // memcpy of a size known here is a few moves; std::copy became a call per Cell.
            std::memcpy(out, encoder.code(picture.at(x, y)).data(), kAnsiCellBytes);
        }
    }
    return bytes;
}

std::string EncodeTerminalText(const Picture& picture, const Palette& palette, int rows) {
    const AnsiColourTable table = MakeAnsiColourTable(palette);
    // A colour not in the table is bright white, as in its ANSI code.
    const auto shown = [&](Colour c) {
        const int n = AnsiNumber(table, c);
        return n < 0 ? 15 : n;
    };
    std::string text;
    text.reserve(static_cast<std::size_t>(rows) * kVisibleColumns * 4);
    for (int y = 0; y < rows; ++y) {
        int lastBack = -1, lastFore = -1;
        for (int x = 0; x < kVisibleColumns; ++x) {
            const Cell& cell = picture.at(x, y);
            const StepColours pair = ColoursOfCell(cell);
            const int back = shown(pair.first), fore = shown(pair.second);
            if (back != lastBack || fore != lastFore) {
                text += "\x1b[";
                text += std::to_string(fore < 8 ? 30 + fore : 90 + fore - 8);
                text += ';';
                text += std::to_string(back < 8 ? 40 + back : 100 + back - 8);
                text += 'm';
                lastBack = back;
                lastFore = fore;
            }
            AppendUtf8(text,
                       Cp437ToUnicode(kGlyphOfLevel[static_cast<std::size_t>(LevelOf(cell.step))]));
        }
        text += "\x1b[0m\n";
    }
    return text;
}

FileOutcome ExportTerminalText(const std::string& path, const Picture& picture,
                               const Palette& palette, const AnsiExportOptions& options) {
    AtomicFile file(path, options.target);
    const std::string text = EncodeTerminalText(picture, palette, options.rows);
    file.write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    return file.commit();
}

FileOutcome ExportAnsi(const std::string& path, const Picture& picture, const Palette& palette,
                       const AnsiExportOptions& options) {
    AtomicFile file(path, options.target);
    const std::vector<std::uint8_t> bytes = EncodeAnsi(picture, palette, options.rows);
    file.write(bytes);
    if (options.sauce) {
        const std::uint8_t endOfFile = kSauceEndOfFile;
        file.write({&endOfFile, 1});
        file.write(MakeSauceRecord(*options.sauce, options.rows,
                                   static_cast<std::uint32_t>(bytes.size())));
    }
    return file.commit();
}

}  // namespace karvo
