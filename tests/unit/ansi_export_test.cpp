// The ANSI colour table, the 15 bytes of a Cell, the whole file and the extension rule.
#include "files/ansi_export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <sstream>

#include "files/cp437.h"
#include "files/file_names.h"
#include "files/sauce.h"
#include "test_support.h"

namespace karvo {
namespace {

using Bytes = std::vector<std::uint8_t>;

using test::C;

// Copies the code into a byte vector so EXPECT_EQ can compare it with a literal list and print
// both on failure. Each call builds a fresh table from kPalette.
Bytes Code(const Cell& cell) {
    const AnsiCellCode code = MakeAnsiCellCode(cell, MakeAnsiColourTable(kPalette));
    return {code.begin(), code.end()};
}

// MakeAnsiColourTable reorders kPalette into ANSI number order. AnsiNumber then searches that
// table for a colour and returns the slot it finds, or -1.
TEST(AnsiColourTable, SwapsRedAndBlueThenCyanAndBrown) {
    const AnsiColourTable table = MakeAnsiColourTable(kPalette);
    const AnsiColourTable expected = {0x000000, 0x0000AB, 0x00AB00, 0x0057AB, 0xAB0000, 0xAB00AB,
                                      0xABAB00, 0xABABAB, 0x575757, 0x5757FF, 0x57FF57, 0x57FFFF,
                                      0xFF5757, 0xFF57FF, 0xFFFF57, 0xFFFFFF};
    EXPECT_EQ(table, expected);
    // Palette index to ANSI number: brown 3, cyan 6, blue 4, red 1; unknown colours -1.
    const std::pair<int, int> numbers[] = {{6, 3}, {3, 6}, {1, 4}, {4, 1}, {14, 11}, {9, 12}};
    for (const auto& [index, number] : numbers)
        EXPECT_EQ(AnsiNumber(table, kPalette[static_cast<std::size_t>(index)]), number) << index;
    EXPECT_EQ(AnsiNumber(table, 0x123456), -1);
    // With a colour in two slots, AnsiNumber must return the higher slot. Here table[2] is also at
    // 9, so the answer is 9, not 2.
    AnsiColourTable twice = table;
    twice[9] = twice[2];
    EXPECT_EQ(AnsiNumber(twice, table[2]), 9);  // the last equal entry wins
}

// Each case is a Cell, given as a Step then four colours, and the exact 15 bytes MakeAnsiCellCode
// must give for it. On failure the Step printed names the case.
TEST(AnsiCellCode, WorkedExamples) {
    struct Case {
        Cell cell;
        Bytes bytes;
    };
    const Case cases[] = {
        {Cell{},
         {0x1B, 0x5B, 0x30, 0x3B, 0x20, 0x3B, 0x30, 0x3B, 0x34, 0x30, 0x3B, 0x33, 0x30, 0x6D,
          0x00}},
        {Cell{6, 0, C(1), C(14), 0},
         {0x1B, 0x5B, 0x30, 0x3B, 0x20, 0x3B, 0x31, 0x3B, 0x34, 0x34, 0x3B, 0x33, 0x33, 0x6D,
          0xB1}},
        {Cell{9, 0, 0, C(15), C(4)},
         {0x1B, 0x5B, 0x30, 0x3B, 0x30, 0x3B, 0x35, 0x3B, 0x34, 0x37, 0x3B, 0x33, 0x31, 0x6D,
          0xB0}},
        {Cell{3, C(8), C(15), 0, 0},
         {0x1B, 0x5B, 0x30, 0x3B, 0x35, 0x3B, 0x31, 0x3B, 0x34, 0x30, 0x3B, 0x33, 0x37, 0x6D,
          0xB2}},
        // Colours outside the Palette are bright 7, white, on both sides.
        {Cell{1, 0x010203, -5, 0, 0},
         {0x1B, 0x5B, 0x30, 0x3B, 0x35, 0x3B, 0x31, 0x3B, 0x34, 0x37, 0x3B, 0x33, 0x37, 0x6D,
          0xB0}},
        // Steps 12..15 and Steps outside the range take colourD for both.
        {Cell{14, C(1), C(2), C(3), C(4)},
         {0x1B, 0x5B, 0x30, 0x3B, 0x20, 0x3B, 0x30, 0x3B, 0x34, 0x31, 0x3B, 0x33, 0x31, 0x6D,
          0xB1}},
        {Cell{-1, C(1), C(2), C(3), C(12)},
         {0x1B, 0x5B, 0x30, 0x3B, 0x35, 0x3B, 0x31, 0x3B, 0x34, 0x31, 0x3B, 0x33, 0x31, 0x6D,
          0xB2}},
        {Cell{INT32_MIN, C(1), C(2), C(3), C(6)},
         {0x1B, 0x5B, 0x30, 0x3B, 0x20, 0x3B, 0x30, 0x3B, 0x34, 0x33, 0x3B, 0x33, 0x33, 0x6D,
          0x00}},
    };
    for (const Case& c : cases) EXPECT_EQ(Code(c.cell), c.bytes) << "step " << c.cell.step;
}

// The colour numbers a code stands for; -1, a colour not in the table, reads as 15.
std::pair<int, int> NumbersIn(const AnsiCellCode& code) {
    // Reads the fixed positions that ShownByAnsiCode also walks. Byte 4 is a space unless the
    // background is bright, byte 6 is '1' for a bright foreground, and bytes 9 and 12 hold the
    // base digits. So bright blue as a foreground is digit 4 plus 8, which is 12.
    const bool brightBack = code[4] != ' ', brightFore = code[6] == '1';
    return {code[9] - '0' + 8 * brightBack, code[12] - '0' + 8 * brightFore};
}

// The encoder finds a colour's number in slots of its own: for every pair of colours, in the
// table or not, its code stands for AnsiNumber's two numbers, on tables whose colours differ
// only in a few bits, repeat, or are random.
TEST(AnsiCellEncoder, GivesEachColourTheNumberOfTheTable) {
    // The tables to try are the Palette's own; the values 0..15; the same values shifted into the
    // top four bits, so they differ only above bit 24; a table with repeats; an all-zero table;
    // and 20 random tables.
    std::vector<AnsiColourTable> tables = {MakeAnsiColourTable(kPalette)};
    AnsiColourTable small{}, high{}, repeated = MakeAnsiColourTable(kPalette);
    for (std::size_t n = 0; n < 16; ++n) {
        small[n] = static_cast<Colour>(n);
        high[n] = static_cast<Colour>(n) << 28;
    }
    // These repeats make the encoder follow AnsiNumber's last-equal-wins rule. table[2] must
    // encode as 9 and table[0] as 15.
    repeated[9] = repeated[2];
    repeated[15] = repeated[0];
    tables.insert(tables.end(), {small, high, repeated, AnsiColourTable{}});
    std::mt19937 random(17);
    for (int t = 0; t < 20; ++t) {
        AnsiColourTable table;
        // Odd t keeps only the low 24 bits and even t keeps all 32, so half the random tables have
        // colours with a set top byte.
        for (Colour& c : table) c = static_cast<Colour>(random()) & (t % 2 ? 0xFFFFFFu : ~0u);
        tables.push_back(table);
    }
    for (const AnsiColourTable& table : tables) {
        const AnsiCellEncoder encoder(table);
        std::vector<Colour> colours(table.begin(), table.end());
        // Each table colour is tried with its lowest bit flipped and with its top byte raised by
        // one. Each of these near misses must get AnsiNumber's answer, which is -1 unless another
        // slot holds it.
        for (const Colour c : table) colours.insert(colours.end(), {c ^ 1, c + (1u << 24)});
        // These three colours are absent from most tables, so they test the -1 path. 0xFFFFFFFF
        // and 0x80000000 have top bits set.
        colours.insert(colours.end(), {0x123456, 0xFFFFFFFF, 0x80000000});
        for (const Colour back : colours) {
            for (const Colour fore : colours) {
                // At Step 0 the test expects colourA as the background number and colourB as the
                // foreground number.
                const Cell cell{0, static_cast<std::int32_t>(back), static_cast<std::int32_t>(fore),
                                0, 0};
                // AnsiNumber's -1 masked with 15 gives 15, the bright white NumbersIn reads from
                // an unknown colour. The message prints the two colours in hex and the table's
                // position in the list.
                ASSERT_EQ(NumbersIn(encoder.code(cell)),
                          std::pair(AnsiNumber(table, back) & 15, AnsiNumber(table, fore) & 15))
                    << std::hex << back << " " << fore << " in table " << std::dec
                    << (&table - tables.data());
            }
        }
    }
}

// 80 columns by 1000 rows of 15 bytes each gives 1,200,000 bytes. The rows follow each other with
// no CR or LF between them.
TEST(AnsiExport, WholeFileRowByRowWithoutSeparators) {
    test::TempDir dir;
    auto picture = std::make_unique<Picture>();
    picture->at(1, 0) = Cell{6, 0, C(1), C(14), 0};
    picture->at(0, 1) = Cell{3, C(8), C(15), 0, 0};
    // Column 80 is past the visible columns, so this Cell must not appear anywhere in the file.
    picture->at(80, 0) = Cell{9, C(9), C(9), C(9), C(9)};  // never exported
    // Row 1000 is past the last exported row, so this Cell is also left out. That keeps the zero
    // count at exactly 80000 - 2.
    picture->at(0, 1000) = Cell{9, C(9), C(9), C(9), C(9)};
    ASSERT_TRUE(ExportAnsi(dir.file("pic.ans"), *picture, kPalette));
    const Bytes bytes = test::ReadBytes(dir.path() / "pic.ans");
    ASSERT_EQ(bytes.size(), 1200000u);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0x0D), 0);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0x0A), 0);
    // Cell (1, 0) is the second code in the file, bytes 15 to 29.
    EXPECT_EQ(Bytes(bytes.begin() + 15, bytes.begin() + 30), Code(picture->at(1, 0)));
    // Row 1 starts after 80 codes of row 0, at byte 1200.
    EXPECT_EQ(Bytes(bytes.begin() + 80 * 15, bytes.begin() + 81 * 15), Code(picture->at(0, 1)));
    // All other Cells are the starting black code.
    const Bytes zero = Code(Cell{});
    int zeros = 0;
    // Compares every 15-byte slice with the code of an empty Cell. Only the two Cells written
    // inside the exported area differ.
    for (std::size_t i = 0; i < bytes.size(); i += 15)
        zeros += Bytes(bytes.begin() + static_cast<long>(i),
                       bytes.begin() + static_cast<long>(i) + 15) == zero;
    EXPECT_EQ(zeros, 80000 - 2);
    // Only the exported file is in the folder, with nothing left beside it.
    EXPECT_EQ(dir.names(), std::vector<std::string>{"pic.ans"});
}

// The disk is sized so the first export fits but a second copy written beside it does not. The
// second export must fail and leave the first file whole.
TEST(AnsiExport, AFailedWriteKeepsTheOldFile) {
    test::SmallDisk disk(1600);  // room for one export, not for a second beside it
    if (!disk.mounted()) GTEST_SKIP() << "mounting a small tmpfs needs root";
    const std::string path = (disk.path() / "pic.ans").string();
    auto picture = std::make_unique<Picture>();
    // The first export must succeed so there are old bytes to keep.
    ASSERT_TRUE(ExportAnsi(path, *picture, kPalette));
    const Bytes old = test::ReadBytes(path);
    // Changing one Step makes the second export's bytes differ from the old file's.
    picture->at(0, 0).step = 3;
    const FileOutcome outcome = ExportAnsi(path, *picture, kPalette);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(test::ReadBytes(path), old);
    // Exactly one entry remains, so the failed write left no partial file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(disk.path()),
                            std::filesystem::directory_iterator()),
              1);
    // A path inside a folder that does not exist also fails.
    EXPECT_FALSE(ExportAnsi((disk.path() / "missing" / "x.ans").string(), *picture, kPalette));
}

TEST(Sauce, DatesAndCodePage437) {
    // Noon UTC, the same date in every time zone from UTC-11 to UTC+11.
    EXPECT_EQ(SauceDate(1797422400), "20261216");
    // Plain ASCII passes through as itself. Tab, a character outside code page 437 and 0x7F each
    // give nullopt rather than a substitute byte.
    EXPECT_EQ(ToCp437(U"Dawn 2"), "Dawn 2");
    EXPECT_EQ(ToCp437(U"Café ░▒▓█ ²"), "Caf\x82 \xB0\xB1\xB2\xDB \xFD");
    EXPECT_EQ(ToCp437(U"tab\there"), std::nullopt);
    EXPECT_EQ(ToCp437(U"snow ☃"), std::nullopt);
    EXPECT_EQ(ToCp437(U"\u007F"), std::nullopt);
}

// The extension is added unless the answer already ends in it, compared case-sensitively. So
// "pic.ANS" becomes "pic.ANS.ans", "ab" (shorter than the extension) gains it, and a bare ".ast"
// or a full path already ending in it is kept.
TEST(WithExtension, LastFourCharactersByteForByte) {
    struct Case {
        const char* answer;
        std::string_view extension;
        const char* result;
    };
    const Case cases[] = {
        {"pic", kAnsiExtension, "pic.ans"},
        {"pic.ans", kAnsiExtension, "pic.ans"},
        {"pic.ANS", kAnsiExtension, "pic.ANS.ans"},
        {"ab", kAnsiExtension, "ab.ans"},
        {"pic", kProjectExtension, "pic.ast"},
        {"pic.ast", kProjectExtension, "pic.ast"},
        {"pic.AST", kProjectExtension, "pic.AST.ast"},
        {".ast", kProjectExtension, ".ast"},
        {"pic.PNG", kPngExtension, "pic.PNG.png"},
        {"/d/pic.png", kPngExtension, "/d/pic.png"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WithExtension(c.answer, c.extension), c.result) << c.answer;
}

// What a viewer with iCE colours shows for the code of one Cell: bold brightens the
// foreground, blink the background; a blank parameter does nothing.
struct Shown {
    // The defaults are what a viewer shows after a reset: colour 7 on 0.
    int foreground = 7;
    int background = 0;
    char32_t glyph = 0;
    bool operator==(const Shown&) const = default;
};

// Skips ESC and '[' at positions 0 and 1, then gathers characters into a parameter until ';' or
// 'm' and applies it. A parameter that matches no branch, such as the export's blank space,
// changes nothing.
Shown ShownByAnsiCode(const Bytes& code) {
    Shown s;
    bool bold = false, blink = false;
    std::string parameter;
    for (std::size_t i = 2; i < code.size(); ++i) {
        const char c = static_cast<char>(code[i]);
        if (c != ';' && c != 'm') {
            parameter += c;
            continue;
        }
        // "0" resets colours and both flags. Parameters after it in the same code still apply.
        if (parameter == "0") {
            s = Shown{};
            bold = blink = false;
        } else if (parameter == "1") {
            bold = true;
        } else if (parameter == "5") {
            blink = true;
        } else if (parameter.size() == 2 && parameter[0] == '3') {
            s.foreground = parameter[1] - '0';
        } else if (parameter.size() == 2 && parameter[0] == '4') {
            s.background = parameter[1] - '0';
        }
        parameter.clear();
        // The byte after 'm' is the glyph. at() throws for any byte outside these four, which
        // fails the test, so only NUL and the three shades are accepted.
        if (c == 'm') {
            const std::map<std::uint8_t, char32_t> glyphs = {
                {0x00, U' '}, {0xB0, U'░'}, {0xB1, U'▒'}, {0xB2, U'▓'}};
            s.glyph = glyphs.at(code[i + 1]);
            break;
        }
    }
    // Bold adds 8 to the foreground and blink adds 8 to the background, the way iCE colours read
    // blink.
    s.foreground += bold ? 8 : 0;
    s.background += blink ? 8 : 0;
    return s;
}

// What a terminal shows for a row of the UTF-8 text, from the standard SGR parameters only
// (anything else fails the test), and how many colour sequences it took.
std::vector<Shown> ShownByTerminal(const std::string& row, int& sequences) {
    // Parses one row with its trailing reset already removed. The pen carries across sequences and
    // gives its colours to each character that follows.
    std::vector<Shown> cells;
    Shown pen;
    sequences = 0;
    for (std::size_t i = 0; i < row.size();) {
        if (row[i] == '\x1b') {
            // The escape must open a CSI. Everything up to the next 'm' is taken as a list of
            // parameters split on ';'.
            EXPECT_EQ(row[i + 1], '[');
            const std::size_t end = row.find('m', i);
            std::stringstream parameters(row.substr(i + 2, end - i - 2));
            std::string p;
            while (std::getline(parameters, p, ';')) {
                const int n = std::stoi(p);
                // The round trip through to_string rejects a parameter with leading spaces,
                // leading zeros or trailing text. An empty one makes stoi throw, which also fails
                // the test.
                EXPECT_EQ(std::to_string(n), p) << "an empty or odd parameter";
                if (n == 0) {
                    pen = Shown{};
                } else if (n >= 30 && n <= 37) {
                    pen.foreground = n - 30;
                } else if (n >= 90 && n <= 97) {
                    pen.foreground = n - 90 + 8;
                } else if (n >= 40 && n <= 47) {
                    pen.background = n - 40;
                } else if (n >= 100 && n <= 107) {
                    pen.background = n - 100 + 8;
                } else {
                    ADD_FAILURE() << "not a standard parameter: " << n;
                }
            }
            // Counts colour sequences so the test can check the encoder writes one only where the
            // colours change.
            ++sequences;
            i = end + 1;
            continue;
        }
        // One UTF-8 character.
        const auto lead = static_cast<unsigned char>(row[i]);
        // The lead byte gives the sequence length: below 0x80 one byte, below 0xE0 two, below 0xF0
        // three, else four. No validation is done, since the text comes from the encoder.
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for lengths 2 to 4. For E2 96
        // 91, 2 << 6 | 0x16 is 150, then 150 << 6 | 0x11 is 9617, which is U+2591.
        char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (int k = 1; k < length; ++k)
            c = c << 6 | (static_cast<unsigned char>(row[i + k]) & 0x3F);
        Shown cell = pen;
        cell.glyph = c;
        cells.push_back(cell);
        i += static_cast<std::size_t>(length);
    }
    return cells;
}

// Row 0 cycles through eight Cells so every Cell differs from its neighbour and needs a sequence,
// 80 in all. Row 1 is two runs of 40 and needs 2. Row 2 is left empty and needs 1.
TEST(TerminalText, EveryCellShowsWhatItsAnsiCodeShows) {
    const Cell cells[] = {
        Cell{},                             // black on black, an empty glyph
        Cell{6, 0, C(1), C(14), 0},         // bright foreground only
        Cell{9, 0, 0, C(15), C(4)},         // bright background only
        Cell{3, C(8), C(15), 0, 0},         // both bright
        Cell{2, C(1), C(4), 0, 0},          // neither
        Cell{1, 0x010203, -5, 0, 0},        // colours outside the Palette
        Cell{30, C(1), C(2), C(3), C(12)},  // a strange Step
        Cell{INT32_MIN, C(1), C(2), C(3), C(6)},
    };
    auto picture = std::make_unique<Picture>();
    for (int x = 0; x < kVisibleColumns; ++x) {
        // Column x takes case x % 8.
        picture->at(x, 0) = cells[static_cast<std::size_t>(x) % std::size(cells)];
        // x / 40 % 2 + 1 gives case 1 for columns 0-39 and case 2 for columns 40-79.
        picture->at(x, 1) = cells[(static_cast<std::size_t>(x) / 40) % 2 + 1];  // two runs
    }
    picture->at(80, 0) = Cell{3, C(15), C(15), 0, 0};  // never shown
    // Asks for three rows, so the text must hold exactly three lines, each ending in a newline.
    const std::string text = EncodeTerminalText(*picture, kPalette, 3);
    std::stringstream lines(text);
    std::vector<std::string> rows;
    for (std::string row; std::getline(lines, row);) rows.push_back(row);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(text.back(), '\n');
    const int expectedSequences[] = {80, 2, 1};
    for (int y = 0; y < 3; ++y) {
        std::string& row = rows[static_cast<std::size_t>(y)];
        ASSERT_GE(row.size(), 4u);
        // Each row must end with the reset ESC [0m. It is cut off before parsing so that
        // ShownByTerminal sees only the Cells.
        EXPECT_EQ(row.substr(row.size() - 4), "\x1b[0m") << y;
        row.resize(row.size() - 4);
        int sequences = 0;
        const std::vector<Shown> shown = ShownByTerminal(row, sequences);
        ASSERT_EQ(shown.size(), 80u) << y;
        EXPECT_EQ(sequences, expectedSequences[y]) << y;
        for (int x = 0; x < kVisibleColumns; ++x) {
            // For every Cell the terminal text must show what an iCE viewer shows for the Cell's
            // 15-byte code. This ties the two export flavours together.
            EXPECT_EQ(shown[static_cast<std::size_t>(x)], ShownByAnsiCode(Code(picture->at(x, y))))
                << x << "," << y;
        }
    }
    // The same picture always gives the same text.
    EXPECT_EQ(EncodeTerminalText(*picture, kPalette, 3), text);
}

// Byte 0x00 maps to a space, and control bytes map to their glyphs (0x01 to ☺, 0x7F to ⌂).
TEST(TerminalText, CodePage437AsUnicode) {
    const std::pair<std::uint8_t, char32_t> cases[] = {
        {0x00, U' '}, {0xB0, U'░'}, {0xB1, U'▒'}, {0xB2, U'▓'}, {0xDB, U'█'},
        {0x41, U'A'}, {0x01, U'☺'}, {0x7F, U'⌂'}, {0x80, U'Ç'}, {0xFE, U'■'}};
    for (const auto& [byte, unicode] : cases) {
        EXPECT_EQ(Cp437ToUnicode(byte), unicode) << int{byte};
        // The printable ones, as a SAUCE field takes them, come back.
        if (byte >= 0x20 && byte != 0x7F) {
            EXPECT_EQ(UnicodeToCp437(unicode), byte) << int{byte};
        }
    }
    // U+2591 takes three UTF-8 bytes.
    std::string utf8;
    AppendUtf8(utf8, U'░');
    EXPECT_EQ(utf8, "\xE2\x96\x91");
}

}  // namespace
}  // namespace karvo
