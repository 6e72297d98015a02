#include "files/ansi_export.h"

#include <cstring>

#include "files/atomic_file.h"
#include "model/step.h"

namespace karvo {
namespace {

Colour SwapRedBlue(Colour c) {
    return (c & 0x00FF00u) | ((c & 0xFFu) << 16) | ((c >> 16) & 0xFFu);
}

constexpr std::array<std::uint8_t, 4> kGlyphOfLevel = {0x00, 0xB0, 0xB1, 0xB2};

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
    int number = -1;
    for (int n = 0; n < 16; ++n) {
        if (table[static_cast<std::size_t>(n)] == colour) number = n;
    }
    return number;
}

AnsiCellCode MakeAnsiCellCode(const Cell& cell, const AnsiColourTable& table) {
    const StepColours pair = ColoursOfCell(cell);
    // -1 (not in the table) gives digit 7 and bright: white.
    const int background = AnsiNumber(table, pair.first);
    const int foreground = AnsiNumber(table, pair.second);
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
            kGlyphOfLevel[static_cast<std::size_t>(LevelOf(cell.step))]};
}

std::vector<std::uint8_t> EncodeAnsi(const Picture& picture, const Palette& palette) {
    const AnsiColourTable table = MakeAnsiColourTable(palette);
    std::vector<std::uint8_t> bytes(kAnsiFileBytes);
    std::uint8_t* out = bytes.data();
    for (int y = 0; y < kVisibleRows; ++y) {
        for (int x = 0; x < kVisibleColumns; ++x) {
            const AnsiCellCode code = MakeAnsiCellCode(picture.at(x, y), table);
            std::memcpy(out, code.data(), code.size());
            out += code.size();
        }
    }
    return bytes;
}

FileOutcome ExportAnsi(const std::string& path, const Picture& picture, const Palette& palette) {
    return WriteFileAtomically(path, EncodeAnsi(picture, palette));
}

}  // namespace karvo
