#include "ansi_harness.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string_view>
#include <vector>

#include "engine/step_tiles.h"
#include "files/ansi_export.h"
#include "files/ansi_import.h"
#include "files/sauce.h"
#include "model/step.h"
#include "require.h"

namespace karvo {
namespace {

bool IsPaletteColour(std::int32_t colour) {
    for (const Colour c : kPalette) {
        if (static_cast<std::int32_t>(c) == colour) return true;
    }
    return false;
}

}  // namespace

void CheckAnsiBytes(const std::uint8_t* data, std::size_t size) {
    // The Ramp from the last bytes: which Cells take a Step of it changes, what they show not.
    const auto at = [&](std::size_t back) { return size > back ? data[size - 1 - back] % 16 : 0; };
    const Ramp ramp = ReadRamp({at(0), at(1), at(2), at(3)});
    static AnsiArt* const art = new AnsiArt();
    static AnsiArt* const again = new AnsiArt();
    const AnsiReport report = ReadAnsi({data, size}, ramp, art->picture);

    Require(report.rowsRead >= 0 && report.rowsRead <= kVisibleRows,
            "rows read within the picture");
    Require(report.rowsCut >= 0 && report.cellsCutRight >= 0, "counts of what was cut");
    Require(report.rowsCut == 0 || report.rowsRead == kVisibleRows, "rows cut only past row 1000");
    Require(report.cellsApproximated <= kVisibleColumns * kVisibleRows,
            "approximated Cells stored");
    Require(report.cellsApproximated >= report.glyphsApproximated &&
                report.cellsApproximated >= report.coloursApproximated &&
                report.cellsApproximated <= report.glyphsApproximated + report.coloursApproximated,
            "approximated Cells are those of the glyph or the colour");
    int usedRows = 1;  // down to the last row with a Cell that is not zero
    Cell checked{};    // cleared rows repeat one Cell: each value is checked once in a row
    for (int y = 0; y < kPictureRows; ++y) {
        for (int x = 0; x < kPictureColumns; ++x) {
            const Cell& cell = art->picture.at(x, y);
            if (x == kVisibleColumns || y == kVisibleRows) {
                Require(cell == Cell{}, "column 80 and row 1000 stay zero");
                continue;
            }
            if (cell != Cell{}) usedRows = y + 1;
            if (cell == checked) continue;
            Require(cell.step >= 0 && cell.step < kStepCount, "Steps the tools use");
            Require(IsPaletteColour(cell.colourA) && IsPaletteColour(cell.colourB) &&
                        IsPaletteColour(cell.colourC) && IsPaletteColour(cell.colourD),
                    "Palette colours");
            checked = cell;
        }
    }
    // What was read exports as a file that reads back to Cells of the same export, in both
    // flavours. (The Cells themselves may differ: one the file never wrote is zero, and the
    // same black blank read from the export may be a Step of the Ramp.) The first rows only,
    // where nearly all inputs write, so that the fuzzer keeps its pace.
    constexpr int kRoundTripRows = 40;
    const int rows = std::min(usedRows, kRoundTripRows);
    const std::vector<std::uint8_t> exported = EncodeAnsi(art->picture, kPalette, rows);
    const AnsiReport ansiReport = ReadAnsi(exported, ramp, again->picture);
    Require(EncodeAnsi(again->picture, kPalette, rows) == exported, "the ANSI export reads back");
    Require(ansiReport.cellsApproximated == 0 && ansiReport.rowsRead == rows,
            "the ANSI export reads without approximation");
    const std::string text = EncodeTerminalText(art->picture, kPalette, rows);
    const AnsiReport textReport = ReadAnsi(
        {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, ramp, again->picture);
    Require(EncodeAnsi(again->picture, kPalette, rows) == exported, "the UTF-8 export reads back");
    Require(textReport.cellsApproximated == 0 && textReport.rowsRead == rows,
            "the UTF-8 export reads without approximation");
}

void WriteAnsiSeeds(const std::string& folder) {
    auto write = [&](const std::string& name, std::string_view bytes) {
        std::ofstream out(folder + "/" + name, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    };
    auto picture = std::make_unique<Picture>();
    std::mt19937 random(1);
    for (Cell& c : picture->cells()) {
        auto colour = [&] { return static_cast<std::int32_t>(kPalette[random() % 16]); };
        c = {static_cast<std::int32_t>(random() % 12), colour(), colour(), colour(), colour()};
    }
    constexpr int kRows = 6;  // small enough for the fuzzer to work on quickly
    const std::vector<std::uint8_t> ansi = EncodeAnsi(*picture, kPalette, kRows);
    const std::string plain(ansi.begin(), ansi.end());
    write("export", plain);
    const SauceRecord record = MakeSauceRecord({"t", "a", "g", "20261217"}, kRows,
                                               static_cast<std::uint32_t>(ansi.size()));
    std::string sauced = plain + static_cast<char>(kSauceEndOfFile);
    sauced.append(record.begin(), record.end());
    write("export-sauce", sauced);
    write("export-utf8", EncodeTerminalText(*picture, kPalette, kRows));

    // A record of another width, iCE off and two comment lines, straight after the art.
    SauceRecord wide = record;
    wide[96] = 132;
    wide[104] = 2;
    wide[105] = 0;
    std::string commented =
        std::string(140, '\xB1') + "\x1b[5;41mblink\r\n" + "COMNT" + std::string(128, 'c');
    commented.append(wide.begin(), wide.end());
    write("wide-commented", commented);

    static constexpr char kControls[] =
        "\x00\x01\x03\x04\x10\x7f\xff\x1b(B\x1b"
        "7\x1b";
    const std::pair<const char*, std::string_view> rules[] = {
        {"empty", ""},
        {"cursor",
         "\x1b[5;10H\xB0\x1b[3A\x1b[2C\xB1\x1b[99B\x1b[99D\xB2\x1b[s\x1b[1;1f\xDB\x1b[u."},
        {"clears", "\x1b[44m\x1b[2J\x1b[3;3H\x1b[42m\x1b[K\xB0\x1b[2K\x1b[1K\x1b[0J"},
        {"colours",
         "\x1b[0;1;5;7;31;42m\xB0\x1b[22;25;27;39;49m\xB1\x1b[93;104m\xB2\x1b[38;5;196;48;5;21m"
         "\xDB\x1b[38;2;1;2;3;48;2;250;250;0mA\x1b[38;5m\x1b[48;2;1m"},
        {"ice", "\x1b[?33l\x1b[5;47m \x1b[?33h \x1b[?25l\x1b[=7h\x1b[>c"},
        {"wrap-dos", "\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\r\n\n\r\xB1"},
        {"wrap-text", "░▒▓█▀▄▌▐ ☺♥♦►é€\r▁▂▃▆▉▊▖▚▟\n"},
        {"controls", std::string_view(kControls, sizeof kControls - 1)},
        {"broken",
         "\x1b[1;3\xB0\x1b[99999999999999999999999999999999999999999999999999C\x1b[;;;;m"
         "\x1b[1$p\x1b[0 q\x1b\x1b[m\xE2\x96"},
        {"end-of-file", "\xB0\x1a\xB1"},
    };
    for (const auto& [name, bytes] : rules) write(name, bytes);
}

}  // namespace karvo
