// The clipboard's forms of a block: its Cells byte for byte, what broken bytes give, a block
// too large for the picture, and the glyphs as plain text.
#include "files/cell_clipboard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <set>
#include <string>

#include "files/ansi_export.h"
#include "files/picture_file.h"
#include "files/project_file.h"
#include "model/step.h"
#include "test_support.h"

namespace karvo {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The two sizes as the clipboard holds them, then fill zero bytes.
Bytes Header(std::uint32_t width, std::uint32_t height, std::size_t fill = 0) {
    Bytes bytes;
    for (const std::uint32_t v : {width, height}) {
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(std::uint8_t(v >> shift));
    }
    bytes.resize(bytes.size() + fill);
    return bytes;
}

TEST(CellClipboard, SizesThenCellsAsTheProjectFileWritesThem) {
    Block block(2, 1);
    block.at(0, 0) = Cell{1, test::C(4), test::C(15), -1, 0x12345678};
    block.at(1, 0) = Cell{-2, 0, 0, 0, 0x7FFFFFFF};
    // clang-format off
    const Bytes expected = {
        0x02, 0x00, 0x00, 0x00,  0x01, 0x00, 0x00, 0x00,
        0x01, 0x00, 0x00, 0x00,  0xAB, 0x00, 0x00, 0x00,  0xFF, 0xFF, 0xFF, 0x00,
        0xFF, 0xFF, 0xFF, 0xFF,  0x78, 0x56, 0x34, 0x12,
        0xFE, 0xFF, 0xFF, 0xFF,  0x00, 0x00, 0x00, 0x00,  0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00,  0xFF, 0xFF, 0xFF, 0x7F,
    };
    // clang-format on
    EXPECT_EQ(EncodeCellClipboard(block), expected);

    // Each Cell's bytes are those of the same Cell in a project file.
    auto picture = test::FixedPicture();
    picture->at(7, 3) = Cell{-9, 0x123456, -1, 0, 99};
    const CellSpan span{5, 2, 12, 6};
    const Bytes clipboard = EncodeCellClipboard(CopyBlock(*picture, span));
    const Bytes project = EncodeProject(*picture);
    ASSERT_EQ(clipboard.size(), kClipboardHeaderBytes + 8 * 5 * kBytesPerCell);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 8; ++x) {
            const auto* got =
                clipboard.data() + kClipboardHeaderBytes + (y * 8 + x) * kBytesPerCell;
            const auto* want =
                project.data() + ((span.top + y) * kPictureColumns + span.left + x) * kBytesPerCell;
            EXPECT_EQ(std::memcmp(got, want, kBytesPerCell), 0) << x << "," << y;
        }
    }
}

// Every Cell a picture of the program holds comes back as it went; the edges of the rule that
// tells a project by its content (Steps -1 and 15, a colour of 24 bits) are kept too.
TEST(CellClipboard, ARoundTripKeepsEveryCellAProjectMayHold) {
    auto picture = test::FixedPicture();
    picture->at(0, 0) = Cell{-1, 0xFFFFFF, 0, 0x123456, 1};
    picture->at(79, 999) = Cell{15, 0xFFFFFF, 1, 2, 3};
    for (const CellSpan span : {CellSpan{0, 0, 0, 0}, CellSpan{0, 0, 79, 999},
                                CellSpan{79, 0, 79, 999}, CellSpan{0, 999, 79, 999}}) {
        const Block block = CopyBlock(*picture, span);
        const ClipboardBlock decoded = DecodeCellClipboard(EncodeCellClipboard(block));
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded.block, block);
        EXPECT_FALSE(decoded.cut);
        EXPECT_EQ(decoded.changed, 0);
        EXPECT_EQ(decoded.width, block.width);
        EXPECT_EQ(decoded.height, block.height);
    }
}

// A Cell that no project could start with is brought to the nearest that one could: the Step
// into -1..15, each colour to its 24 bits, so that it shows as it did; each such Cell counted.
TEST(CellClipboard, ForeignCellsComeInAsTheNearestAProjectMayHold) {
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    struct Case {
        Cell in, out;
    };
    const Case cases[] = {
        {{99999, -1, 0x12345678, kMin, kMax}, {15, 0xFFFFFF, 0x345678, 0, 0xFFFFFF}},
        {{kMin, 0, 0, 0, 0}, {-1, 0, 0, 0, 0}},
        {{-2, 1, 2, 3, 4}, {-1, 1, 2, 3, 4}},
        {{16, 1, 2, 3, 4}, {15, 1, 2, 3, 4}},
        {{kMax, 0x01000000, 0, 0, 0}, {15, 0, 0, 0, 0}},
        {{5, 0, 0, 0, -7}, {5, 0, 0, 0, 0xFFFFF9}},
        {{11, 0xAA, 0xAA00, 0xAA0000, 0x555555}, {11, 0xAA, 0xAA00, 0xAA0000, 0x555555}},
    };
    Block block(10, 10);
    for (Cell& cell : block.cells) cell = cases[0].in;
    for (std::size_t i = 0; i < std::size(cases); ++i)
        block.at(static_cast<int>(i), 9) = cases[i].in;
    const ClipboardBlock decoded = DecodeCellClipboard(EncodeCellClipboard(block));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded.changed, 100 - 1);  // all but the last case
    // The top byte of a colour is never shown.
    const auto shown = [](const Cell& cell) {
        const StepColours pair = ColoursOfCell(cell);
        return std::pair(pair.first & 0xFFFFFF, pair.second & 0xFFFFFF);
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Cell got = decoded.block.at(static_cast<int>(i), 9);
        EXPECT_EQ(got, cases[i].out) << i;
        EXPECT_EQ(shown(got), shown(cases[i].in)) << i;
    }
    // Laid anywhere, even first, the picture still reads back as a project.
    for (const Cell& cell : decoded.block.cells) {
        Picture picture;
        picture.at(0, 0) = cell;
        EXPECT_TRUE(LooksLikeProject(EncodeProject(picture)));
    }
}

TEST(CellClipboard, BrokenBytesAreRefusedWithTheirFault) {
    const Bytes good = EncodeCellClipboard(Block(2, 3));
    const auto without = [&](std::size_t bytesOff) {
        return Bytes(good.begin(), good.end() - static_cast<std::ptrdiff_t>(bytesOff));
    };
    Bytes longer = good;
    longer.push_back(0);
    struct Case {
        const char* what;
        Bytes bytes;
        ClipboardFault fault;
    };
    const Case cases[] = {
        {"nothing", {}, ClipboardFault::TooShort},
        {"half the sizes", {2, 0, 0, 0}, ClipboardFault::TooShort},
        {"one byte short of the sizes", Bytes(good.begin(), good.begin() + 7),
         ClipboardFault::TooShort},
        {"the sizes alone", Header(2, 3), ClipboardFault::WrongLength},
        {"one byte short", without(1), ClipboardFault::WrongLength},
        {"one Cell short", without(kBytesPerCell), ClipboardFault::WrongLength},
        {"one byte more", longer, ClipboardFault::WrongLength},
        {"sizes swapped in meaning", Header(3, 1, 6 * kBytesPerCell), ClipboardFault::WrongLength},
        {"no columns", Header(0, 3), ClipboardFault::NoCells},
        {"no rows", Header(2, 0), ClipboardFault::NoCells},
        {"no Cells at all", Header(0, 0), ClipboardFault::NoCells},
        {"a negative width", Header(0xFFFFFFFF, 3, 3 * kBytesPerCell), ClipboardFault::NoCells},
        {"the most negative height", Header(2, 0x80000000), ClipboardFault::NoCells},
        {"the largest width", Header(0x7FFFFFFF, 1, kBytesPerCell), ClipboardFault::TooLarge},
        {"one past the largest side", Header(kClipboardLargestSide + 1, 1),
         ClipboardFault::TooLarge},
        // 65536 x 65536 Cells are 2^32: in 32 bits that would be none, and match 8 bytes.
        {"a product past 32 bits", Header(65536, 65536), ClipboardFault::WrongLength},
        {"the largest sides", Header(kClipboardLargestSide, kClipboardLargestSide, 20),
         ClipboardFault::WrongLength},
    };
    std::set<std::string_view> texts;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ClipboardBlock decoded = DecodeCellClipboard(c.bytes);
        EXPECT_FALSE(decoded);
        EXPECT_EQ(decoded.fault, c.fault);
        EXPECT_TRUE(decoded.block.empty());
        EXPECT_FALSE(ClipboardFaultText(decoded.fault).empty());
        texts.insert(ClipboardFaultText(decoded.fault));
    }
    EXPECT_EQ(texts.size(), 4u);  // one text a fault
    EXPECT_TRUE(DecodeCellClipboard(good));
}

TEST(CellClipboard, ABlockLargerThanThePictureKeepsItsTopLeftAndSaysSo) {
    struct Case {
        int width, height;
    };
    for (const Case c : {Case{81, 2}, Case{3, 1001}, Case{200, 1500}, Case{80, 1000}}) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        Block block(c.width, c.height);
        // Each Cell told apart by its colour A (fewer than 2^24 of them).
        for (std::size_t i = 0; i < block.cells.size(); ++i)
            block.cells[i] =
                Cell{static_cast<std::int32_t>(i % 12), static_cast<std::int32_t>(i), 2, 3, 4};
        const ClipboardBlock decoded = DecodeCellClipboard(EncodeCellClipboard(block));
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded.width, c.width);
        EXPECT_EQ(decoded.height, c.height);
        EXPECT_EQ(decoded.cut, c.width > 80 || c.height > 1000);
        ASSERT_EQ(decoded.block.width, std::min(c.width, 80));
        ASSERT_EQ(decoded.block.height, std::min(c.height, 1000));
        for (int y = 0; y < decoded.block.height; ++y) {
            for (int x = 0; x < decoded.block.width; ++x)
                EXPECT_EQ(decoded.block.at(x, y), block.at(x, y));
        }
    }
}

TEST(BlockText, TheExportsGlyphsOneLineARowWithoutColour) {
    Block block(4, 3);
    const std::int32_t steps[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 11, -1, 12};
    for (std::size_t i = 0; i < block.cells.size(); ++i)
        block.cells[i] = Cell{steps[i], test::C(1), test::C(9), test::C(14), 0x123456};
    EXPECT_EQ(BlockText(block), " ░▒▓\n ░▒▓\n ▓▓ \n");
    EXPECT_EQ(BlockText(Block{}), "");

    // A whole picture gives the UTF-8 export's glyphs, its colour sequences left out.
    auto picture = test::FixedPicture();
    picture->at(40, 500).step = -1;
    picture->at(41, 500).step = 99;
    std::string glyphs;
    const std::string exported = EncodeTerminalText(*picture, kPalette);
    for (std::size_t i = 0; i < exported.size(); ++i) {
        if (exported[i] == '\x1b') {
            i = exported.find('m', i);
        } else {
            glyphs += exported[i];
        }
    }
    EXPECT_EQ(BlockText(CopyBlock(*picture, {0, 0, 79, 999})), glyphs);
}

}  // namespace
}  // namespace karvo
