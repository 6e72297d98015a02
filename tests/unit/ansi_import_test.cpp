// The reader of ANSI files: where the data end, the escape sequences, the cursor and the
// colours, the Cells that glyphs become, the round trip through the writers, the report's
// words, and opening files by what they hold.
#include "files/ansi_import.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/blocks.h"
#include "engine/shading_state.h"
#include "engine/step_tiles.h"
#include "engine/tools.h"
#include "files/ansi_export.h"
#include "files/ansi_parser.h"
#include "files/cell_clipboard.h"
#include "files/cp437.h"
#include "files/glyph_coverage.h"
#include "files/imported_cell.h"
#include "files/picture_file.h"
#include "files/project_file.h"
#include "files/sauce.h"
#include "model/shade_masks.h"
#include "model/step.h"
#include "test_support.h"

namespace karvo {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::C;

// The bytes of a literal, NULs included, or of a string.
template <std::size_t N>
Bytes B(const char (&text)[N]) {
    // N - 1 drops only the literal's closing NUL, so NULs written inside the text stay.
    // B("a\r\n\x00\x7f") is five bytes.
    return {text, text + N - 1};
}
// A string literal picks the template above, since its array binds exactly. std::string and other
// runtime text come here.
Bytes B(std::string_view text) {
    return {text.begin(), text.end()};
}

// Takes the left side by value and appends the right, so chains like Repeat(...) + B(...) build
// one vector.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes Repeat(std::string_view text, int times) {
    Bytes out;
    for (int i = 0; i < times; ++i) out.insert(out.end(), text.begin(), text.end());
    return out;
}

// Built once from kStartingSelection and used by Read unless a case passes another Ramp.
const Ramp kStartingRamp = ReadRamp(kStartingSelection);

// A SAUCE record for a character file of the width and flags, with comments lines of comment
// before it and an end-of-file byte before that unless told otherwise.
Bytes WithSauce(Bytes art, int width, bool ice, int comments = 0, bool endOfFile = true) {
    // Starts from a record made by MakeSauceRecord and patches the standard SAUCE fields. Offset
    // 96-97 is TInfo1, the width, little-endian; 104 is the comment count; 105 is TFlags, whose
    // bit 0 is iCE.
    SauceRecord record = MakeSauceRecord({}, 25, 12345);  // a FileSize that is wrong
    record[96] = static_cast<std::uint8_t>(width);
    record[97] = static_cast<std::uint8_t>(width >> 8);
    record[104] = static_cast<std::uint8_t>(comments);
    record[105] = ice ? 1 : 0;
    // The end-of-file byte goes before any comment block, so the block and record follow it
    // directly.
    if (endOfFile) art.push_back(kSauceEndOfFile);
    if (comments > 0) {
        // A comment block is "COMNT" followed by 64 bytes for each comment line.
        art = art + B("COMNT");
        art.insert(art.end(), static_cast<std::size_t>(comments) * 64, 'c');
    }
    art.insert(art.end(), record.begin(), record.end());
    return art;
}

// What a Cell shows: its two colours as Palette indexes (-1 for others) and its Level.
struct Look {
    // Palette indexes of what ColoursOfCell gives, with -1 for colours outside kPalette.
    int background;
    int foreground;
    // The Level the Cell's Step draws, from LevelOf.
    int level;
    bool operator==(const Look&) const = default;
};

// Returns -1 for any colour not in kPalette. BadInputGivesAPicture relies on this to catch stray
// colours.
int IndexOf(Colour colour) {
    const auto found = std::find(kPalette.begin(), kPalette.end(), colour);
    return found == kPalette.end() ? -1 : static_cast<int>(found - kPalette.begin());
}

// Compares what a Cell shows, not its raw fields. Cells that differ in unused colours still give
// the same Look.
Look LookOf(const Cell& cell) {
    const StepColours pair = ColoursOfCell(cell);
    return {IndexOf(pair.first), IndexOf(pair.second), LevelOf(cell.step)};
}

// Lets gtest print a Look when an expectation fails.
std::ostream& operator<<(std::ostream& out, const Look& l) {
    return out << "{" << l.background << ", " << l.foreground << ", " << l.level << "}";
}

// ReadAnsi with the starting Ramp unless a case gives its own.
AnsiArt Read(const Bytes& bytes, const Ramp& ramp = kStartingRamp) {
    return ReadAnsi(bytes, ramp);
}

// The same code the export writes for a Cell, used to compare pictures by their exported bytes.
Bytes CodeOf(const Cell& cell) {
    const AnsiCellCode code = MakeAnsiCellCode(cell, MakeAnsiColourTable(kPalette));
    return {code.begin(), code.end()};
}

// Palette indexes: black 0, blue 1, green 2, cyan 3, red 4, brown 6, light grey 7, dark grey
// 8, light blue 9, light green 10, light red 12, yellow 14, white 15.
constexpr int kBlackIndex = 0, kGreyIndex = 7;

// Each case reads its bytes into a fresh picture and checks only the Cells it lists. Glyphs 0xB0,
// 0xB1 and 0xB2 give Levels 1, 2 and 3.
TEST(AnsiReader, GlyphsColoursAndTheCursor) {
    struct Expect {
        int x, y;
        Look look;
    };
    struct Case {
        const char* what;
        Bytes bytes;
        std::vector<Expect> cells;
    };
    // As a worked case, "A B C D" writes shades at columns 0-2, so the cursor is at 3. Then 2D
    // goes to 1 and B goes down to row 1. ▒ is written at (1, 1), 999C clamps to 79 and ▓ goes at
    // (79, 1). 99A and 99D clamp to (0, 0), where ▒ replaces the first ░ and gives Level 2.
    const Case cases[] = {
        {"the defaults: light grey on black", B("\xB1"), {{0, 0, {kBlackIndex, kGreyIndex, 2}}}},
        {"ANSI colour numbers in the attribute order: 1 is red, 4 blue",
         B("\x1b[31;44m\xB0\x1b[33;46m\xB0"),
         {{0, 0, {1, 4, 1}}, {1, 0, {3, 6, 1}}}},
        {"bold brightens the foreground, 22 ends it",
         B("\x1b[1;32m\xB2\x1b[22m\xB2"),
         {{0, 0, {0, 10, 3}}, {1, 0, {0, 2, 3}}}},
        {"blink is a bright background without a record, 25 ends it",
         B("\x1b[5;41m\xB0\x1b[25m\xB0"),
         {{0, 0, {12, 7, 1}}, {1, 0, {4, 7, 1}}}},
        {"the export's spaces are empty parameters",
         B("\x1b[0; ;1;40;30m\xB0\x1b[0;0;5;40;37m\xB2"),
         {{0, 0, {0, 8, 1}}, {1, 0, {8, 7, 3}}}},
        {"an empty SGR and 0 reset",
         B("\x1b[1;5;7;31;42m\x1b[m\xB0\x1b[1;33m\x1b[0m\xB0"),
         {{0, 0, {0, 7, 1}}, {1, 0, {0, 7, 1}}}},
        {"39 and 49 are the default colours", B("\x1b[31;42m\x1b[39;49m\xB0"), {{0, 0, {0, 7, 1}}}},
        {"reverse video swaps when a glyph is written, 27 ends it",
         B("\x1b[7m\x1b[31;42m\xB0\x1b[27m\xB0"),
         {{0, 0, {4, 2, 1}}, {1, 0, {2, 4, 1}}}},
        {"90..97 and 100..107 are the bright colours",
         B("\x1b[93;104m\xB2\x1b[90;100m\xB2"),
         {{0, 0, {9, 14, 3}}, {1, 0, {8, 8, 3}}}},
        {"38;5;1 is red, not blink; 48;5;196 the nearest to pure red",
         B("\x1b[38;5;1m\xB0\x1b[48;5;196m\xB0"),
         {{0, 0, {0, 4, 1}}, {1, 0, {4, 4, 1}}}},
        {"38;2 and 48;2 take the nearest colour, never a 2 or a 5",
         B("\x1b[38;2;255;255;250m\x1b[48;2;250;0;5m\xB1"),
         {{0, 0, {4, 15, 2}}}},
        {"the colon forms: the numbers after a colon belong to 38 or 48",
         B("\x1b[38:2::255:0:0m\xB0\x1b[38:2:255:0:0m\xB0\x1b[38:2:0:255:0:0m\xB0"
           "\x1b[38:5:1;48:5:196m\xB0\x1b[48:2::0:0:170;38:5:10m\xB0\x1b[0;48:2:1:0:0:170m\xB0"),
         {{0, 0, {0, 4, 1}},
          {1, 0, {0, 4, 1}},
          {2, 0, {0, 4, 1}},
          {3, 0, {4, 4, 1}},
          {4, 0, {1, 10, 1}},
          {5, 0, {1, 7, 1}}}},
        {"a sub-parameter is never an SGR code of its own",
         B("\x1b[31;4:0m\xB0\x1b[38:2:1:2;32m\xB0\x1b[1:5;34m\xB0\x1b[0;38:3:0:9:9:9;35m\xB0"),
         {{0, 0, {0, 4, 1}}, {1, 0, {0, 2, 1}}, {2, 0, {0, 9, 1}}, {3, 0, {0, 5, 1}}}},
        {"a full block is solid foreground; NUL, space and 0xFF solid background",
         B("\x1b[32;44m\xDB\x00 \xFF"),
         {{0, 0, {2, 2, 0}}, {1, 0, {1, 2, 0}}, {2, 0, {1, 2, 0}}, {3, 0, {1, 2, 0}}}},
        {"H and f are 1-based, absent or 0 means 1",
         B("\x1b[3;5H\xB0\x1b[;2f\xB1\x1b[0;0H\xB2"),
         {{4, 2, {0, 7, 1}}, {1, 0, {0, 7, 2}}, {0, 0, {0, 7, 3}}}},
        {"A B C D move and clamp, leaving what they pass over",
         B("\xB0\xB0\xB0\x1b[2D\x1b[B\xB1\x1b[999C\xB2\x1b[99A\x1b[99D\xB1"),
         {{0, 0, {0, 7, 2}},
          {1, 0, {0, 7, 1}},
          {2, 0, {0, 7, 1}},
          {1, 1, {0, 7, 2}},
          {79, 1, {0, 7, 3}}}},
        {"H past the last column clamps", B("\x1b[1;200H\xB2"), {{79, 0, {0, 7, 3}}}},
        {"s and u save and restore the position",
         B("\x1b[2;2H\x1b[s\x1b[5;5H\xB0\x1b[u\xB1"),
         {{4, 4, {0, 7, 1}}, {1, 1, {0, 7, 2}}}},
        {"CR is ignored, LF goes to column 0 of the next row",
         B("\xB0\xB0\r\xB1\n\xB2"),
         {{2, 0, {0, 7, 2}}, {0, 1, {0, 7, 3}}}},
        {"unknown and private sequences are skipped",
         B("\x1b[?25l\x1b[=7h\x1b[>1c\x1b[12Z\x1b[5n\x1b[>4;31m\x1b[?1:5m\xB0"),
         {{0, 0, {0, 7, 1}}}},
        {"escapes without [ are skipped whole",
         B("\x1b(B\x1b"
           "c\x1b"
           "7\xB0"),
         {{0, 0, {0, 7, 1}}}},
        {"a sequence cut by a glyph is dropped and the glyph written",
         B("\x1b[1;3\xB0"),
         {{0, 0, {0, 7, 1}}}},
        {"the data end at the first 0x1A",
         B("\xB0\x1a\xB1"),
         {{0, 0, {0, 7, 1}}, {1, 0, {0, 0, 0}}}},
        {"2J clears to the background and homes",
         B("\x1b[10;10H\x1b[41m\x1b[2J\xB0"),
         {{0, 0, {4, 7, 1}}, {5, 5, {4, 7, 0}}, {79, 999, {4, 7, 0}}}},
        {"K clears from the cursor to the end of the row",
         B("\x1b[2;5H\x1b[42m\x1b[K"),
         {{3, 1, {0, 0, 0}}, {4, 1, {2, 7, 0}}, {79, 1, {2, 7, 0}}, {4, 2, {0, 0, 0}}}},
        {"2K clears the whole row, after a glyph too",
         B("\x1b[2;5H\x1b[42m\x1b[K\xB0\x1b[1;3H\x1b[44m\x1b[2K"),
         {{2, 0, {1, 7, 0}}, {4, 1, {2, 7, 1}}, {0, 0, {1, 7, 0}}}},
        {"a second K in other colours over a row a glyph was written in",
         B("\x1b[42m\x1b[K\x1b[31m\xB0\x1b[1;1H\x1b[K"),
         {{0, 0, {2, 4, 0}}, {1, 0, {2, 4, 0}}}},
        {"a second K in the same colours clears the glyph",
         B("\x1b[42m\x1b[K\xB0\x1b[1;1H\x1b[K"),
         {{0, 0, {2, 7, 0}}, {1, 0, {2, 7, 0}}}},
        {"?33h turns iCE on after a record turned it off, ?33l off again",
         WithSauce(B("\x1b[5;41m\xB0\x1b[?33h\xB0\x1b[?33l\xB0"), 80, false),
         {{0, 0, {4, 7, 1}}, {1, 0, {12, 7, 1}}, {2, 0, {4, 7, 1}}}},
        {"with the record's flag on, blink is bright",
         WithSauce(B("\x1b[5;41m\xB0"), 80, true),
         {{0, 0, {12, 7, 1}}}},
        {"control bytes are glyphs: a heart, NUL",
         B("\x1b[31m\x03\x00\x10"),
         {{0, 0, {0, 4, 1}}, {1, 0, {0, 4, 0}}, {2, 0, {0, 4, 1}}}},
    };
    // Every case is read with the default Ramp. The message names the case and the Cell.
    for (const Case& c : cases) {
        const AnsiArt art = Read(c.bytes);
        for (const Expect& e : c.cells) {
            EXPECT_EQ(LookOf(art.picture.at(e.x, e.y)), e.look)
                << c.what << " at (" << e.x << ", " << e.y << ")";
        }
    }
}

TEST(AnsiReader, WhatIsNotWrittenStaysZero) {
    // 5;10H is 1-based, so the single glyph lands at column 9, row 4. Save, restore and 3C only
    // move the cursor and write nothing.
    const AnsiArt art = Read(B("\x1b[5;10H\x1b[31;44m\xB0\x1b[s\x1b[u\x1b[3C"));
    for (int y = 0; y < kPictureRows; ++y) {
        for (int x = 0; x < kPictureColumns; ++x) {
            if (x == 9 && y == 4) continue;
            ASSERT_EQ(art.picture.at(x, y), Cell{}) << x << ", " << y;
        }
    }
    // The picture it reads into is cleared first.
    Picture used;
    used.at(7, 7) = Cell{3, 1, 2, 3, 4};
    ReadAnsi(B("\xB0"), kStartingRamp, used);
    EXPECT_EQ(used.at(7, 7), Cell{});
}

TEST(AnsiReader, RowsWrapAtOnceInDosFilesAndWaitInTerminalText) {
    // DOS: after 80 glyphs the cursor stands on the next row, so a line feed adds a row.
    const Bytes dos = Repeat("\xB0", 80) + B("\r\n\xB1");
    EXPECT_EQ(LookOf(Read(dos).picture.at(0, 2)), (Look{0, 7, 2}));
    EXPECT_EQ(Read(dos).picture.at(0, 1), Cell{});
    // Terminal text: the full row waits, the line feed ends it.
    const Bytes text = Repeat("░", 80) + B("\n▒\r▓");
    const AnsiArt art = Read(text);
    EXPECT_TRUE(art.report.terminalText);
    EXPECT_EQ(LookOf(art.picture.at(79, 0)), (Look{0, 7, 1}));
    EXPECT_EQ(LookOf(art.picture.at(0, 1)), (Look{0, 7, 3}));  // CR went back to column 0
    // A glyph after the full row wraps it.
    EXPECT_EQ(LookOf(Read(Repeat("░", 80) + B("▒")).picture.at(0, 1)), (Look{0, 7, 2}));
    // A tab goes to the next multiple of 8 in terminal text, and is a glyph in a DOS file.
    EXPECT_EQ(LookOf(Read(B("░\t▒")).picture.at(8, 0)), (Look{0, 7, 2}));
    EXPECT_EQ(Read(B("░\t▒")).picture.at(1, 0), Cell{});
    // Two tabs from column 79 leave the cursor at the last column, so ▒ lands at 79 and not on the
    // next row.
    EXPECT_EQ(LookOf(Read(Repeat("░", 79) + B("\t\t▒")).picture.at(79, 0)), (Look{0, 7, 2}));
    EXPECT_EQ(LookOf(Read(B("\xB0\t\xB1")).picture.at(1, 0)), (Look{0, 7, 1}));  // ○
    // A cursor move ends the wait.
    EXPECT_EQ(LookOf(Read(Repeat("░", 80) + B("\x1b[D▒")).picture.at(78, 0)), (Look{0, 7, 2}));
}

// IsTerminalText, given the data and the SAUCE record, must agree with the report that ReadAnsi
// gives for the same bytes.
TEST(AnsiReader, TerminalTextIsToldByItsBytes) {
    struct Case {
        const char* what;
        Bytes bytes;
        bool terminal;
    };
    const Case cases[] = {
        {"UTF-8 beyond ASCII", B("\x1b[31m░▒\r\n"), true},
        {"ASCII without CR", B("ab\ncd\n"), true},
        {"ASCII with CR", B("ab\r\ncd\r\n"), false},
        {"code page 437 bytes are not UTF-8", B("\xB0\xB1\n"), false},
        {"UTF-8 with a record", WithSauce(B("░\n"), 80, true), false},
        // Valid UTF-8 is text only when every character beyond ASCII is one of the code page's.
        {"code page 437 bytes that happen to form UTF-8", B("\xdb\xb0\xdb\xb1\r\n"), false},
        {"UTF-8 of characters the code page lacks", B("\xe2\x9c\x93 \xe2\x82\xac\n"), false},
        {"the export for terminals", B(EncodeTerminalText(*test::FixedPicture(), kPalette, 3)),
         true},
        {"box characters and a byte-order mark", B("\xef\xbb\xbf╔═╗\r\n║é║\r\n"), true},
    };
    // AnsiData cuts the bytes where the art ends, using the record, before the check runs.
    for (const Case& c : cases) {
        const SauceInfo sauce = ReadSauce(c.bytes);
        EXPECT_EQ(IsTerminalText(AnsiData(c.bytes, sauce), sauce), c.terminal) << c.what;
        EXPECT_EQ(Read(c.bytes).report.terminalText, c.terminal) << c.what;
    }
    // The characters are the code page's glyphs.
    const AnsiArt art = Read(B("█░▒▓ \u00A0☺é"));
    const Look expected[] = {{7, 7, 0}, {0, 7, 1}, {0, 7, 2}, {0, 7, 3}, {0, 7, 0}, {0, 7, 0}};
    for (int x = 0; x < 6; ++x) EXPECT_EQ(LookOf(art.picture.at(x, 0)), expected[x]) << x;
    EXPECT_EQ(art.report.glyphsApproximated, 2);  // ☺ and é

    // Blue shades between full blocks, as a DOS file holds them: six Cells drawn exactly.
    const AnsiArt shades = Read(B("\x1b[1;34m\xdb\xb0\xdb\xb1\xdb\xb2\r\n"));
    const Look six[] = {{9, 9, 0}, {0, 9, 1}, {9, 9, 0}, {0, 9, 2}, {9, 9, 0}, {0, 9, 3}};
    for (int x = 0; x < 6; ++x) EXPECT_EQ(LookOf(shades.picture.at(x, 0)), six[x]) << x;
    EXPECT_EQ(shades.report.writtenRight, 5);
    EXPECT_EQ(shades.report.cellsApproximated, 0);
}

TEST(AnsiReader, WidthFromTheRecord) {
    // A narrower file wraps at its width.
    const AnsiArt narrow = Read(WithSauce(Repeat("\xB0", 41), 40, true));
    EXPECT_EQ(LookOf(narrow.picture.at(0, 1)), (Look{0, 7, 1}));
    EXPECT_EQ(narrow.picture.at(40, 0), Cell{});
    // 0 means 80.
    const AnsiArt eighty = Read(WithSauce(Repeat("\xB0", 81), 0, true));
    EXPECT_EQ(LookOf(eighty.picture.at(79, 0)), (Look{0, 7, 1}));
    EXPECT_EQ(LookOf(eighty.picture.at(0, 1)), (Look{0, 7, 1}));
    // A wider one wraps at its width; the Cells past column 80 are cut and counted.
    const AnsiArt wide = Read(WithSauce(Repeat("\xB0", 100) + B("\xB1"), 100, true));
    EXPECT_EQ(LookOf(wide.picture.at(79, 0)), (Look{0, 7, 1}));
    EXPECT_EQ(wide.picture.at(80, 0), Cell{});
    EXPECT_EQ(LookOf(wide.picture.at(0, 1)), (Look{0, 7, 2}));
    EXPECT_EQ(wide.report.cellsCutRight, 20);
    EXPECT_EQ(wide.report.rowsRead, 2);
}

TEST(AnsiReader, RowsPast1000AreCutAndCounted) {
    // 1003 lines fill rows 0-1002. The three past row 999 are cut, and the trailing B moves write
    // nothing and add no cut row.
    const AnsiArt art = Read(Repeat("\xB0\n", 1003) + B("\x1b[B\x1b[B"));
    EXPECT_EQ(art.report.rowsRead, 1000);
    EXPECT_EQ(art.report.rowsCut, 3);
    EXPECT_EQ(LookOf(art.picture.at(0, 999)), (Look{0, 7, 1}));
    EXPECT_EQ(art.picture.at(0, 1000), Cell{});
    // The height in the record (25 here) is only a hint.
    const Bytes hinted = WithSauce(Repeat("\xB0\r\n", 30), 80, true);
    EXPECT_EQ(Read(hinted).report.rowsRead, 30);
    // B stops at the picture's last row; line feeds past it are counted.
    EXPECT_EQ(Read(B("\x1b[5000B\xB0")).report.rowsRead, 1000);
    // Only the rows past 1000 that hold a glyph count, each once, however it was reached.
    const std::pair<Bytes, int> cut[] = {
        {B("\x1b[1200H\xB0"), 1},
        {B("\x1b[99999H\xB0"), 1},
        {Repeat("\n", 5000) + B("\xB0"), 1},
        {B("\x1b[1001H\xB0\x1b[1003H\xB0\x1b[1001H\xB0\xB0"), 2},
        {B("\x1b[1500H\x1b[K\x1b[5C\n\n"), 0},
    };
    for (const auto& [bytes, rows] : cut) {
        const AnsiReport report = Read(bytes).report;
        EXPECT_EQ(report.rowsCut, rows) << std::string(bytes.begin(), bytes.begin() + 12);
        // Each case writes only past row 999, so rowsRead is kVisibleRows when a glyph was cut and
        // 0 when none was.
        EXPECT_EQ(report.rowsRead, rows > 0 ? kVisibleRows : 0);
    }
}

TEST(AnsiReader, TheReportCountsWhatWasApproximated) {
    // The five approximated Cells are A, B, the half block, the shade in a truecolour green, and
    // the space on the 256-colour 100. The two colours are that green and colour 100, while 0;0;0
    // matches black exactly.
    const AnsiArt art =
        Read(B("AB\xDC\x1b[38;2;10;200;10m\xB0 \x1b[38;2;0;0;0m\xB0\x1b[48;5;100m \xDB"));
    // A, B, the half block; the green shade; the space on the cube colour 100.
    EXPECT_EQ(art.report.glyphsApproximated, 3);
    EXPECT_EQ(art.report.coloursApproximated, 2);
    EXPECT_EQ(art.report.cellsApproximated, 5);
    EXPECT_EQ(art.report.rowsRead, 1);
    // Without a record iCE is on; with one, as the record says.
    EXPECT_TRUE(art.report.ice);
    EXPECT_FALSE(Read(WithSauce(B("x"), 80, false)).report.ice);
    EXPECT_TRUE(Read(WithSauce(B("\x1b[?33hx"), 80, false)).report.ice);
}

TEST(AnsiReader, CellsTakeAStepOfTheRampWhereItExportsThem) {
    // With the starting Ramp, a Cell painted with it reads back as itself.
    Picture painted;
    for (int step = 0; step < kStepCount; ++step) {
        // Column s holds a Cell of Step s in the starting Ramp's four colours. Exporting one row
        // and reading it back must give the identical Cells.
        const auto& r = kStartingRamp.colours;
        painted.at(step, 0) =
            Cell{step, static_cast<std::int32_t>(r[0]), static_cast<std::int32_t>(r[1]),
                 static_cast<std::int32_t>(r[2]), static_cast<std::int32_t>(r[3])};
    }
    const AnsiArt art = Read(EncodeAnsi(painted, kPalette, 1));
    for (int x = 0; x < kVisibleColumns; ++x)
        EXPECT_EQ(art.picture.at(x, 0), painted.at(x, 0)) << x;

    struct Case {
        const char* what;
        Colour background, foreground;
        GlyphLook look;
        Ramp ramp;
        Cell cell;
    };
    // With colours {1, 1, 1, 9}, several Steps share one exported code, and the reader must pick
    // the lowest.
    const Ramp blues = ReadRamp({1, 1, 1, 9});
    const Ramp start = kStartingRamp;
    // Builds the Cell of one Step with all four of the Ramp's colours.
    const auto R = [](const Ramp& r, int step) {
        return Cell{
            step, static_cast<std::int32_t>(r.colours[0]), static_cast<std::int32_t>(r.colours[1]),
            static_cast<std::int32_t>(r.colours[2]), static_cast<std::int32_t>(r.colours[3])};
    };
    // Each case gives a file Cell's background, foreground and glyph look, the Ramp, and the Cell
    // ImportedCell must return. The cases go from a Step of the Ramp to a Cell with its own
    // colours.
    const Case cases[] = {
        {"Step 5: light shade of light grey over dark grey",
         kPalette[8],
         kPalette[7],
         {1},
         start,
         R(start, 5)},
        {"Step 8: blank on light grey, white foreground",
         kPalette[7],
         kPalette[15],
         {0},
         start,
         R(start, 8)},
        {"several Steps export it: the lowest", kPalette[1], kPalette[1], {1}, blues, R(blues, 1)},
        {"a ramp of its own: Level, background, then foreground",
         kPalette[1],
         kPalette[4],
         {2},
         start,
         Cell{2, C(1), C(4), C(4), C(4)}},
        {"a blank whose foreground differs from the Step's",
         kPalette[0],
         kPalette[7],
         {0},
         start,
         Cell{0, C(0), C(7), C(7), C(7)}},
        {"black on black: a new picture's Cell", kPalette[0], kPalette[0], {0}, start, Cell{}},
        {"the full block: Step 0, all four the foreground",
         kPalette[1],
         kPalette[14],
         {0, true},
         start,
         Cell{0, C(14), C(14), C(14), C(14)}},
        {"the full block where a Step is solid in it",
         kPalette[3],
         kPalette[1],
         {0, true},
         blues,
         R(blues, 0)},
    };
    for (const Case& c : cases) {
        const Cell cell = ImportedCell(c.background, c.foreground, c.look, c.ramp);
        EXPECT_EQ(cell, c.cell) << c.what;
        // Either way the export shows the colours and the glyph of the file's Cell.
        const StepColours pair = ColoursOfCell(cell);
        EXPECT_EQ(pair.first, c.look.solidForeground ? c.foreground : c.background) << c.what;
        EXPECT_EQ(pair.second, c.foreground) << c.what;
        // The table of one Ramp agrees with the rule.
        const ImportedCells cells(c.ramp, kPalette);
        const AnsiColourTable& table = cells.colours();
        const int back = AnsiNumber(table, c.background), fore = AnsiNumber(table, c.foreground);
        EXPECT_EQ(cells.cell(back, fore, c.look), cell) << c.what;
    }
}

TEST(AnsiReader, GlyphLooks) {
    struct Case {
        std::uint8_t byte;
        GlyphLook look;
    };
    // A GlyphLook is a Level, whether the glyph is solid foreground, and a third flag. Among these
    // cases that flag is true only for the blanks, the three shades and the full block.
    const Case cases[] = {
        {0x00, {0, false, true}},  {0x20, {0, false, true}},  {0xFF, {0, false, true}},
        {0xB0, {1, false, true}},  {0xB1, {2, false, true}},  {0xB2, {3, false, true}},
        {0xDB, {0, true, true}},   {0xDC, {2, false, false}},  // the lower half: 72 pixels
        {0xDF, {2, false, false}}, {'.', {0, false, false}},  {'A', {1, false, false}},
        {0x08, {3, false, false}},  // the inverse bullet, nearly full
    };
    for (const Case& c : cases) EXPECT_EQ(LookOfGlyph(c.byte), c.look) << int{c.byte};
    // The font's shades cover what the ShadeMasks do; blanks nothing, the full block all.
    for (int level = 1; level < kLevelCount; ++level) {
        int white = 0;
        for (int y = 0; y < kTileHeight; ++y)
            for (int x = 0; x < kTileWidth; ++x) white += ShadeMaskBit(level, x, y);
        EXPECT_EQ(kGlyphCoverage[static_cast<std::size_t>(0xAF + level)], white) << level;
    }
    EXPECT_EQ(kGlyphCoverage[0xDB], kGlyphCellPixels);
    EXPECT_EQ(kGlyphCoverage[0x00] + kGlyphCoverage[0x20] + kGlyphCoverage[0xFF], 0);
    // Halfway between two Levels goes to the lower one.
    const std::pair<int, int> nearest[] = {{0, 0},  {16, 0}, {17, 1}, {48, 1},
                                           {49, 2}, {80, 2}, {81, 3}, {128, 3}};
    for (const auto& [pixels, level] : nearest) EXPECT_EQ(NearestLevel(pixels), level) << pixels;

    struct CharacterCase {
        char32_t c;
        GlyphLook look;
    };
    // Unicode block characters take the Level nearest their coverage: ▂ gives 1, ▄ gives 2 and ▆
    // gives 3. ☺ looks like its code page byte, and €, which the code page lacks, looks like '?'.
    const CharacterCase characters[] = {
        {U'░', {1, false, true}},  {U'█', {0, true, true}},
        {U' ', {0, false, true}},  {U'▄', {2, false, false}},
        {U'▆', {3, false, false}}, {U'▂', {1, false, false}},
        {U'▏', {0, false, false}}, {U'▊', {3, false, false}},
        {U'▚', {2, false, false}}, {U'▟', {3, false, false}},
        {U'☺', LookOfGlyph(1)},    {U'€', {LookOfGlyph('?').level, false, false}},
    };
    for (const CharacterCase& c : characters)
        EXPECT_EQ(LookOfCharacter(c.c), c.look) << static_cast<int>(c.c);
}

TEST(AnsiReader, Cp437GlyphsByCharacter) {
    // Bytes 1 to 255 go to Unicode and back unchanged. Byte 0 is left out because it maps to a
    // space, which comes back as 0x20.
    for (int byte = 1; byte < 256; ++byte) {
        EXPECT_EQ(Cp437GlyphOf(Cp437ToUnicode(static_cast<std::uint8_t>(byte))), byte) << byte;
    }
    EXPECT_EQ(Cp437GlyphOf(U' '), 0x20);
    EXPECT_EQ(Cp437GlyphOf(U'€'), -1);
    EXPECT_EQ(Cp437GlyphOf(U'\t'), -1);
}

// Records what the parser finds, one line an event.
class Recorder final : public AnsiSink {
  public:
    // One line per event, so a whole parse compares as a vector of strings.
    std::vector<std::string> events;
    void glyph(std::uint8_t byte) override { events.push_back("glyph " + std::to_string(byte)); }
    void character(char32_t c) override {
        events.push_back("character " + std::to_string(static_cast<int>(c)));
    }
    void lineFeed() override { events.push_back("LF"); }
    void carriageReturn() override { events.push_back("CR"); }
    // Writes the private marker if there is one, then each parameter followed by ':' when the next
    // is its sub-parameter and ',' otherwise, then the final byte. 38:2::255:0:0;1m becomes
    // "38:2:0:255:0:0,1,m".
    void sequence(const AnsiSequence& s) override {
        std::string line = "sequence ";
        if (s.marker) line += static_cast<char>(s.marker);
        // A sub-parameter follows a colon, as it came.
        for (std::size_t i = 0; i < s.parameters.size(); ++i) {
            const bool subNext = i + 1 < s.subParameter.size() && s.subParameter[i + 1];
            line += std::to_string(s.parameters[i]) + (subNext ? ":" : ",");
        }
        events.push_back(line + static_cast<char>(s.final));
    }
};

// utf8 makes the parser decode characters. Otherwise every byte is a glyph.
std::vector<std::string> Parse(const Bytes& bytes, bool utf8 = false) {
    Recorder recorder;
    ParseAnsi(bytes, utf8, recorder);
    return recorder.events;
}

TEST(AnsiParser, SequencesAndWhatCutsThemShort) {
    using Events = std::vector<std::string>;
    struct Case {
        Bytes bytes;
        Events events;
    };
    // An empty parameter reads as 0. Fifty nines clamp to 99999. A sequence cut by the end, a
    // glyph, a line feed or a new ESC is dropped, and what cut it is still handled.
    const Case cases[] = {
        {B("\x1b[0; ;0;40;30m"), {"sequence 0,0,0,40,30,m"}},
        {B("\x1b[m\x1b[;m"), {"sequence m", "sequence 0,0,m"}},
        {B("\x1b[?33h"), {"sequence ?33,h"}},
        {B("\x1b[" + std::string(50, '9') + "C"), {"sequence 99999,C"}},
        {B("\x1b[1;3"), {}},                 // cut by the end
        {B("\x1b"), {}},                     // ESC at the end
        {B("\x1b[1;3\xB0"), {"glyph 176"}},  // cut by a glyph, which is kept
        {B("\x1b[1\n"), {"LF"}},
        {B("\x1b[1\x1b[2m"), {"sequence 2,m"}},  // cut by a new ESC
        {B("\x1b\x1b[2m"), {"sequence 2,m"}},
        {B("\x1b(B\x1b"
           "7x"),
         {"glyph 120"}},                            // two-byte and intermediate escapes
        {B("\x1b\x01"), {"glyph 1"}},               // ESC before a byte no escape takes
        {B("\x1b[1$p\x1b[0 q"), {"sequence 0,q"}},  // other intermediates: skipped
        {B("a\r\n\x00\x7f"), {"glyph 97", "CR", "LF", "glyph 0", "glyph 127"}},
        {B("\x1b[38:2::255:0:0;1m"), {"sequence 38:2:0:255:0:0,1,m"}},
        {B("\x1b[:5;4::3m"), {"sequence 0:5,4:0:3,m"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parse(c.bytes), c.events) << std::string(c.bytes.begin(), c.bytes.end());
    // Only the first parameters are kept, however many there are.
    const Events many = Parse(B("\x1b[") + Repeat("1;", 1000) + B("m"));
    ASSERT_EQ(many.size(), 1u);
    EXPECT_EQ(many[0].size(), std::string("sequence ").size() + 2 * kAnsiMaxParameters + 1);
    // UTF-8: characters, and U+FFFD for what is not one.
    EXPECT_EQ(Parse(B("░a\xE2\x96"), true),
              (Events{"character 9617", "glyph 97", "character 65533"}));
    EXPECT_EQ(Parse(B("\xC0\xAF"), true), (Events{"character 65533", "character 65533"}));
    EXPECT_EQ(Parse(B("\xB0"), false), (Events{"glyph 176"}));
}

TEST(AnsiParser, ValidUtf8) {
    const std::pair<Bytes, bool> cases[] = {
        {B(""), true},
        {B("plain"), true},
        {B("░▒▓█ é \xF0\x9F\x98\x80"), true},
        {B("\xEF\xBF\xBD"), true},       // U+FFFD itself
        {B("\xB0"), false},              // a stray continuation byte
        {B("\xE2\x96"), false},          // cut short
        {B("\xC0\xAF"), false},          // overlong
        {B("\xED\xA0\x80"), false},      // a surrogate
        {B("\xF4\x90\x80\x80"), false},  // past U+10FFFF
        {B("\xFF"), false},
    };
    for (const auto& [bytes, valid] : cases)
        EXPECT_EQ(IsValidUtf8(bytes), valid) << std::string(bytes.begin(), bytes.end());
}

TEST(Sauce, WhereTheArtEnds) {
    struct Case {
        const char* what;
        Bytes file;
        std::size_t dataBytes;
        SauceInfo info;
    };
    const Bytes art = B("\x1b[0m\xB0\xB1");
    // Builds the SauceInfo a case expects, always with a height of 25, the value WithSauce's
    // record carries.
    const auto info = [](int width, bool ice, int comments, int dataType = 1) {
        SauceInfo s;
        s.present = true;
        s.dataType = dataType;
        s.width = width;
        s.height = 25;
        s.iceColours = ice;
        s.comments = comments;
        return s;
    };
    // The art must end at the same byte whether it ends with an end-of-file byte, with nothing, or
    // with a record or comment block straight after it. A width of 0 reads back as 80.
    const Case cases[] = {
        {"no record: up to the first end-of-file byte", art + B("\x1a junk"), art.size(),
         SauceInfo{}},
        {"no record, no end-of-file byte", art, art.size(), SauceInfo{}},
        {"a record after an end-of-file byte", WithSauce(art, 80, true), art.size(),
         info(80, true, 0)},
        {"a record straight after the art", WithSauce(art, 40, false, 0, false), art.size(),
         info(40, false, 0)},
        {"comments straight after the art", WithSauce(art, 0, true, 2, false), art.size(),
         info(80, true, 2)},
    };
    for (const Case& c : cases) {
        const SauceInfo sauce = ReadSauce(c.file);
        EXPECT_EQ(sauce.present, c.info.present) << c.what;
        EXPECT_EQ(sauce.width, c.info.width) << c.what;
        EXPECT_EQ(sauce.iceColours, c.info.iceColours) << c.what;
        EXPECT_EQ(sauce.comments, c.info.comments) << c.what;
        if (sauce.present) {
            EXPECT_EQ(sauce.height, 25) << c.what;
        }
        EXPECT_EQ(AnsiData(c.file, sauce).size(), c.dataBytes) << c.what;
    }
    // A record with a comment count but no block ends the art at the record.
    Bytes broken = WithSauce(art, 80, true, 0, false);
    // The record claims three comment lines but no block is there, so the art still ends at the
    // record.
    broken[broken.size() - kSauceBytes + 104] = 3;
    EXPECT_EQ(AnsiData(broken, ReadSauce(broken)).size(), art.size());
    // Not a character file: the width is 80 whatever TInfo1 holds.
    Bytes binary = WithSauce(art, 160, true);
    // Byte 94 of the record is its DataType. Any value other than a character file makes the width
    // 80 whatever TInfo1 says.
    binary[binary.size() - kSauceBytes + 94] = 5;
    EXPECT_EQ(ReadSauce(binary).width, 80);
    // Too short for a record, or "SAUCE" of another version.
    EXPECT_FALSE(ReadSauce(B("SAUCE00")).present);
    Bytes other = WithSauce(art, 80, true);
    // Byte 6 is the second digit of the version after "SAUCE". Changing it makes the record
    // unrecognised.
    other[other.size() - kSauceBytes + 6] = '1';
    EXPECT_FALSE(ReadSauce(other).present);
}

// The colours and glyph every Cell of the first rows exports with.
void ExpectSameCodes(const Picture& read, const Picture& original, int rows) {
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < kVisibleColumns; ++x) {
            ASSERT_EQ(CodeOf(read.at(x, y)), CodeOf(original.at(x, y))) << x << ", " << y;
        }
    }
}

// A picture painted with the tools over several Ramps, every Step and colour pair among them.
const Picture& PaintedPicture() {
    // Built once and shared. A fixed seed makes it the same picture on every run, and every stroke
    // rebuilds the tiles for its own random Ramp before 2000 random tool actions.
    static const std::unique_ptr<Picture> painted = [] {
        auto state = std::make_unique<ShadingState>();
        std::mt19937 random(7);
        for (int stroke = 0; stroke < 40; ++stroke) {
            const Ramp ramp =
                ReadRamp({static_cast<int>(random() % 16), static_cast<int>(random() % 16),
                          static_cast<int>(random() % 16), static_cast<int>(random() % 16)});
            BuildStepTiles(ramp, state->masks, state->stepStrip, state->tileTable);
            for (int i = 0; i < 2000; ++i) {
                state->selectedStep = static_cast<int>(random() % kStepCount);
                const int tool = static_cast<int>(random() % 3);
                ApplyAction(*state, ramp, MouseButton::Left, tool,
                            static_cast<int>(random() % kCanvasWidth),
                            static_cast<int>(random() % kCanvasHeight));
            }
        }
        return std::make_unique<Picture>(state->picture);
    }();
    return *painted;
}

TEST(AnsiRoundTrip, AnExportReadsBackToTheSameExport) {
    const std::unique_ptr<Picture> fixed = test::FixedPicture();
    // Both pictures are read with a Ramp that is not the one they were painted with. Re-exporting
    // must still give the same bytes, with nothing cut or approximated.
    for (const Picture* picture : {&PaintedPicture(), static_cast<const Picture*>(fixed.get())}) {
        const Bytes exported = EncodeAnsi(*picture, kPalette);
        const AnsiArt art = Read(exported, ReadRamp({2, 5, 9, 14}));
        EXPECT_EQ(EncodeAnsi(art.picture, kPalette), exported);
        const AnsiReport& r = art.report;
        EXPECT_EQ(r.rowsRead, 1000);
        EXPECT_EQ(r.rowsCut + r.cellsCutRight + r.cellsApproximated, 0);
        EXPECT_TRUE(r.ice);
        EXPECT_FALSE(r.terminalText);
    }
}

TEST(AnsiRoundTrip, CroppedSauceAndUtf8ExportsKeepEveryRowTheyHold) {
    const Picture* picture = &PaintedPicture();
    test::TempDir dir;
    const SauceFields fields{"title", "author", "group", "20261217"};
    // Exports 37 rows with SAUCE fields. Reading it back must give exactly those rows, with row 37
    // empty.
    ASSERT_TRUE(ExportAnsi(dir.file("cropped.ans"), *picture, kPalette, {37, &fields}));
    const AnsiArt cropped = Read(test::ReadBytes(dir.path() / "cropped.ans"));
    ExpectSameCodes(cropped.picture, *picture, 37);
    EXPECT_EQ(cropped.picture.at(0, 37), Cell{});
    EXPECT_EQ(cropped.report.rowsRead, 37);
    EXPECT_TRUE(cropped.report.ice);

    // Terminal text of all rows and of 12 rows must read back to the same codes, with no Cell
    // approximated.
    for (const int rows : {kVisibleRows, 12}) {
        const std::string text = EncodeTerminalText(*picture, kPalette, rows);
        const AnsiArt art = Read(B(text));
        EXPECT_TRUE(art.report.terminalText);
        EXPECT_EQ(art.report.rowsRead, rows);
        EXPECT_EQ(art.report.cellsApproximated, 0);
        ExpectSameCodes(art.picture, *picture, rows);
    }
    // Colours outside the Palette are white in both flavours.
    Picture foreign;
    // Colours outside the Palette export as white in both flavours, so they must read back to the
    // same white code.
    foreign.at(0, 0) = Cell{5, 0x123456, 0x123456, 0x654321, 0};
    ExpectSameCodes(Read(B(EncodeTerminalText(foreign, kPalette, 1))).picture, foreign, 1);
}

TEST(AnsiReader, BadInputGivesAPicture) {
    struct Case {
        const char* what;
        Bytes bytes;
    };
    std::mt19937 random(3);
    // 200,000 random bytes and 200,000 random pieces of escape sequences, from a fixed seed.
    Bytes junk(200000);
    for (std::uint8_t& b : junk) b = static_cast<std::uint8_t>(random());
    Bytes escapes;
    const std::string_view pieces[] = {"\x1b[", "2J",   "K",         ";", "9999999", "m",
                                       "\n",    "\xB0", "\x1b[?33h", "H", "A"};
    for (int i = 0; i < 200000; ++i) {
        const std::string_view piece = pieces[random() % std::size(pieces)];
        escapes.insert(escapes.end(), piece.begin(), piece.end());
    }
    constexpr std::string_view kBusy = "\x1b[2J\x1b[K\x1b[41m\x1b[2K\x1b[999B\xB0\x1b[H";
    const Case cases[] = {
        {"a truncated sequence", B("\xB0\x1b[1;3")},
        {"parameters of 50 digits",
         B("\x1b[" + std::string(50, '7') + ";" + std::string(50, '9') + "H\xB0")},
        {"ESC at the end", B("\xB0\x1b")},
        {"binary junk", junk},
        {"escapes at random", escapes},
        {"UTF-8 text with no escapes", B("Grüße, ░▒▓ und ☃\nnoch eine Zeile\n")},
        {"10 MB of clears, moves and glyphs",
         Repeat(kBusy, static_cast<int>(10 * 1024 * 1024 / kBusy.size()))},
    };
    // Whatever the input, rowsRead stays within 0 to kVisibleRows. Every Cell has a Step in range
    // and Palette colours in colourA and colourD.
    for (const Case& c : cases) {
        const AnsiArt art = Read(c.bytes);
        EXPECT_GE(art.report.rowsRead, 0) << c.what;
        EXPECT_LE(art.report.rowsRead, kVisibleRows) << c.what;
        EXPECT_LE(art.report.cellsApproximated, kVisibleColumns * kVisibleRows) << c.what;
        // Whatever came in exports as 15 bytes a Cell with a glyph of its Level.
        for (const Cell& cell : art.picture.cells()) {
            ASSERT_GE(cell.step, 0) << c.what;
            ASSERT_LT(cell.step, kStepCount) << c.what;
            ASSERT_GE(IndexOf(static_cast<Colour>(cell.colourA)), 0) << c.what;
            ASSERT_GE(IndexOf(static_cast<Colour>(cell.colourD)), 0) << c.what;
        }
    }
    // A column of 50 digits clamps to the last column.
    EXPECT_EQ(Read(B("\x1b[1;" + std::string(50, '9') + "H\xB0")).picture.at(79, 0).step, 1);
}

TEST(AnsiReportText, PlainWords) {
    struct Case {
        std::string_view name;
        AnsiReport report;
        const char* text;
    };
    // A clean report gives empty text. Counts are grouped with commas and Cell or row is singular
    // for 1. An empty name gives no prefix, and a newline in the name is written as a backslash
    // and n.
    const Case cases[] = {
        {"sky.ans", {1000, 0, 0, 0, 0, 0, true, false}, ""},
        {"sky.ans",
         {1000, 40, 0, 1234, 1234, 0, true, false},
         "sky.ans: 1,234 Cells use a character KARVO does not draw and were given the nearest "
         "shade; 40 rows past row 1000 were left out."},
        {"a.ans",
         {3, 1, 1, 1, 0, 1, false, false},
         "a.ans: 1 Cell uses a colour outside the 16 of text mode and was given the nearest one; "
         "1 Cell past column 80 was left out; 1 row past row 1000 was left out."},
        {"",
         {20, 0, 1234567, 2, 1, 1, true, true},
         "1 Cell uses a character KARVO does not draw and was given the nearest shade; 1 Cell uses "
         "a colour outside the 16 of text mode and was given the nearest one; 1,234,567 Cells past "
         "column 80 were left out."},
        {"new\nline.ans",
         {1, 0, 5, 0, 0, 0, true, false},
         "new\\nline.ans: 5 Cells past column 80 were left out."},
    };
    for (const Case& c : cases) EXPECT_EQ(AnsiReportText(c.name, c.report), c.text) << c.text;
}

TEST(PictureFile, LooksLikeProjectByTheFirstCell) {
    // Takes only the first 20 bytes of a one-Cell project, so the check must decide from the first
    // Cell alone.
    const auto cell = [](std::int32_t step, std::int32_t colour) {
        Picture p;
        p.at(0, 0) = Cell{step, colour, colour, colour, colour};
        const Bytes bytes = EncodeProject(p);
        return Bytes(bytes.begin(), bytes.begin() + 20);
    };
    struct Case {
        const char* what;
        Bytes bytes;
        FileContent content;
    };
    // Steps -1 to 15 with colours packed in the low 24 bits pass as a project. Step 16, Step -2 or
    // a set top byte make the bytes ANSI art, and an empty file counts as a project.
    const Case cases[] = {
        {"an empty file", {}, FileContent::Project},
        {"a new picture", EncodeProject(Picture{}), FileContent::Project},
        {"Step -1", cell(-1, C(15)), FileContent::Project},
        {"Step 15", cell(15, C(9)), FileContent::Project},
        {"Step 16", cell(16, 0), FileContent::AnsiArt},
        {"Step -2", cell(-2, 0), FileContent::AnsiArt},
        {"a colour's top byte set", cell(3, 0x01000000), FileContent::AnsiArt},
        {"colours outside the Palette but packed", cell(3, 0x123456), FileContent::Project},
        {"one byte of a small Step", B("\x05"), FileContent::Project},
        {"an ANSI file", B("\x1b[0; ;0;40;30m"), FileContent::AnsiArt},
        {"text", B("hi\n"), FileContent::AnsiArt},
        {"a PNG image", B("\x89PNG\r\n\x1a\n\0\0\0\rIHDR"), FileContent::PngImage},
        {"a JPEG image", B("\xff\xd8\xff\xe0\0\x10JFIF"), FileContent::JpegImage},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ContentOf(c.bytes), c.content) << c.what;
        EXPECT_EQ(LooksLikeProject(c.bytes), c.content == FileContent::Project) << c.what;
    }
}

TEST(PictureFile, OpenTellsProjectsAnsiArtAndImagesApart) {
    test::TempDir dir;
    const Picture* painted = &PaintedPicture();
    // The names are swapped on purpose to the extension, so OpenPicture must go by what each file
    // holds.
    ASSERT_TRUE(SaveProject(dir.file("pic.ans"), *painted));  // a project, whatever its name
    ASSERT_TRUE(ExportAnsi(dir.file("pic.ast"), *painted, kPalette));
    test::WriteBytes(dir.path() / "pic.png", B("\x89PNG\r\n\x1a\n\0\0\0\rIHDR"));

    OpenedPicture project = OpenPicture(dir.file("pic.ans"), kStartingRamp);
    ASSERT_TRUE(project.outcome);
    EXPECT_EQ(project.content, FileContent::Project);
    EXPECT_EQ(*project.picture, *painted);

    OpenedPicture ansi = OpenPicture(dir.file("pic.ast"), kStartingRamp);
    ASSERT_TRUE(ansi.outcome);
    EXPECT_EQ(ansi.content, FileContent::AnsiArt);
    EXPECT_EQ(EncodeAnsi(*ansi.picture, kPalette), EncodeAnsi(*painted, kPalette));
    EXPECT_EQ(ansi.report.rowsRead, 1000);

    // A PNG is refused, with the reason naming the image, and gives no picture.
    const OpenedPicture png = OpenPicture(dir.file("pic.png"), kStartingRamp);
    EXPECT_FALSE(png.outcome);
    EXPECT_EQ(png.outcome.kind, FailureKind::NotAProject);
    EXPECT_EQ(png.outcome.reason, "is a PNG image, not a KARVO project");
    EXPECT_EQ(png.picture, nullptr);

    // ReadAnsiFile reads any file as ANSI art.
    const OpenedPicture forced = ReadAnsiFile(dir.file("pic.png"), kStartingRamp);
    ASSERT_TRUE(forced.outcome);
    EXPECT_EQ(forced.content, FileContent::AnsiArt);
    EXPECT_NE(forced.picture, nullptr);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"pic.ans", "pic.ast", "pic.png"}));
}

// Art pasted as code page 437 bytes, as UTF-8 text and as KARVO's own Cells is the block that
// "open" of the file gives: the Cells the file writes, where it writes them.
TEST(PictureFile, ArtPastedThreeWaysIsWhatOpenGives) {
    // Every byte past ASCII here is also part of valid UTF-8: shades after full blocks,
    // corners, a half block and a double bar.
    const std::string cp437 =
        "\x1b[0;1;34m\xdb\xb0\xdb\xb1\xdb\xb2\r\n\x1b[0;33;44m\xc9\xbb\xdf\xba\r\n"
        "\x1b[0;32m  \xc8\xbc\x1b[0m\xdb\xb1\r\n";
    // Bytes below 0x80 are kept, and each byte above becomes the UTF-8 of its code page character.
    std::string utf8;
    for (const char c : cp437) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte < 0x80) utf8 += c;
        if (byte >= 0x80) AppendUtf8(utf8, Cp437ToUnicode(byte));
    }
    test::TempDir dir;
    test::WriteBytes(dir.path() / "art.ans", B(cp437));
    test::WriteBytes(dir.path() / "art.utf8.ans", B(utf8));
    const OpenedPicture opened = OpenPicture(dir.file("art.ans"), kStartingRamp);
    ASSERT_TRUE(opened.outcome);
    ASSERT_EQ(opened.content, FileContent::AnsiArt);
    const AnsiReport& r = opened.report;
    // The written bounds from the report give a block 6 Cells wide and 3 rows high.
    const CellSpan span{r.writtenLeft, r.writtenTop, r.writtenRight, r.writtenBottom};
    ASSERT_EQ(WidthOf(span), 6);
    ASSERT_EQ(HeightOf(span), 3);
    const Block expected = CopyBlock(*opened.picture, span);
    EXPECT_EQ(LookOf(expected.at(1, 0)), (Look{0, 9, 1}));  // a blue shade, not a stray letter

    // The window's paste: the text's Cells where it writes them, or the Cells as copied; the
    // text's report counts what "open" counts.
    const auto pastedText = [&](const std::string& text) {
        const AnsiArt art = Read(B(text));
        const AnsiReport& t = art.report;
        EXPECT_EQ(t.glyphsApproximated, r.glyphsApproximated) << text;
        return CopyBlock(art.picture,
                         {t.writtenLeft, t.writtenTop, t.writtenRight, t.writtenBottom});
    };
    // Code page bytes, UTF-8 text and KARVO's own clipboard Cells must all give the same block as
    // the opened file.
    const std::pair<const char*, Block> ways[] = {
        {"code page 437 bytes", pastedText(cp437)},
        {"UTF-8 text", pastedText(utf8)},
        {"KARVO's own Cells", DecodeCellClipboard(EncodeCellClipboard(expected)).block},
    };
    for (const auto& [what, block] : ways) EXPECT_TRUE(test::SameBlock(block, expected)) << what;
    // The UTF-8 text opened as a file is the same picture.
    const OpenedPicture text = OpenPicture(dir.file("art.utf8.ans"), kStartingRamp);
    ASSERT_TRUE(text.outcome);
    EXPECT_TRUE(test::SamePicture(*text.picture, *opened.picture));
}

// The rule that keeps a project from being written over, by what the file holds: the rule
// "open" uses, with an empty file holding none.
TEST(PictureFile, FilesThatCannotBeReadGiveNoPicture) {
    test::TempDir dir;
    // Past 64 MB, refused before it is read; a sparse file takes no room.
    const std::string large = dir.file("large.ans");
    test::WriteBytes(large, B("\x1b[0m"));
    std::filesystem::resize_file(large, kMaxAnsiFileBytes + 1);
    const std::string limit = dir.file("limit.ans");
    // This file is exactly kMaxAnsiFileBytes long but its art ends at the 0x1A. It must still be
    // read, and its one shade lands at (0, 0).
    test::WriteBytes(limit, B("\x1b[0m\xB0\x1a"));  // the art ends at once, the read does not
    std::filesystem::resize_file(limit, kMaxAnsiFileBytes);
    std::filesystem::create_directory(dir.path() / "folder");

    struct Case {
        std::string path;
        FailureKind kind;
        const char* reason;
    };
    const Case cases[] = {
        {large, FailureKind::Other, "larger than 64 MB, too large for ANSI art"},
        {dir.file("missing.ans"), FailureKind::Missing, "No such file or directory"},
        {dir.file("folder"), FailureKind::NotRegular, "not a regular file"},
    };
    for (const Case& c : cases) {
        // OpenPicture and ReadAnsiFile must both give the same failure kind and reason, and no
        // picture, for each bad path.
        const OpenedPicture both[] = {OpenPicture(c.path, kStartingRamp),
                                      ReadAnsiFile(c.path, kStartingRamp)};
        for (const OpenedPicture& opened : both) {
            EXPECT_FALSE(opened.outcome) << c.path;
            EXPECT_EQ(opened.outcome.kind, c.kind) << c.path;
            EXPECT_EQ(opened.outcome.reason, c.reason) << c.path;
            EXPECT_EQ(opened.picture, nullptr) << c.path;
        }
    }
    // 64 MB exactly is read.
    const OpenedPicture read = ReadAnsiFile(limit, kStartingRamp);
    ASSERT_TRUE(read.outcome);
    EXPECT_EQ(LookOf(read.picture->at(0, 0)), (Look{0, 7, 1}));
}

}  // namespace
}  // namespace karvo
