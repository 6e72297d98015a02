// The PNG file: its chunks, its header, a filter byte 0 on every row, and its pixels.
#include "files/png_export.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <filesystem>

#include "engine/render.h"
#include "model/palette.h"
#include "test_support.h"

namespace karvo {
namespace {

using Bytes = std::vector<std::uint8_t>;

// PNG stores lengths and header fields big-endian.
std::uint32_t BigEndian(const Bytes& b, std::size_t at) {
    return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 |
           std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// Chunk types in file order with runs of one type merged, the header's data, and every IDAT's data
// joined in order.
struct Parsed {
    std::vector<std::string> chunks;
    Bytes ihdr;
    Bytes idat;
};

// Walks chunks after the 8-byte signature. Each is 4 bytes of length, 4 of type, the data and a
// 4-byte CRC, so it spans 12 + length bytes. CRCs are not checked, and a tail shorter than 12
// bytes ends the walk.
Parsed Parse(const Bytes& file) {
    Parsed p;
    const Bytes signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 8), signature);
    for (std::size_t at = 8; at + 12 <= file.size();) {
        const std::uint32_t length = BigEndian(file, at);
        const std::string type(file.begin() + static_cast<long>(at) + 4,
                               file.begin() + static_cast<long>(at) + 8);
        const auto data = file.begin() + static_cast<long>(at) + 8;
        // Only a change of type is recorded, so the expected list holds however the writer split
        // its IDAT data.
        if (p.chunks.empty() || p.chunks.back() != type) p.chunks.push_back(type);
        if (type == "IHDR") p.ihdr.assign(data, data + length);
        if (type == "IDAT") p.idat.insert(p.idat.end(), data, data + length);
        at += 12 + length;
    }
    return p;
}

// uncompress fails unless the data fits the given size; a shorter result is trimmed to its real
// length.
Bytes Inflate(const Bytes& z, std::size_t size) {
    Bytes out(size);
    uLongf got = size;
    EXPECT_EQ(uncompress(out.data(), &got, z.data(), z.size()), Z_OK);
    out.resize(got);
    return out;
}

TEST(PngExport, UntouchedAndPaintedCanvasInBothPixelFormats) {
    test::TempDir dir;
    Image canvas(kCanvasWidth, kCanvasHeight);
    // A solid brown Cell at (3, 999), and a marker pixel in the very first row.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x) canvas.setPixel(24 + x, 15984 + y, kPalette[6]);
    // The marker at (0, 0) lies apart from the brown Cell at x 24 = 3*8 and y 15984 = 999*16, so
    // rows written out of order or from the wrong start would show.
    canvas.setPixel(0, 0, kPalette[9]);
    struct Case {
        PngPixels pixels;
        int colourType, channels;
    };
    // Colour type 2 is RGB at three bytes a pixel; type 6 is RGBA at four.
    for (const Case c : {Case{PngPixels::Rgb, 2, 3}, Case{PngPixels::Rgba, 6, 4}}) {
        const std::string path = dir.file("pic.png");
        ASSERT_TRUE(ExportPng(path, canvas, c.pixels));
        const Parsed p = Parse(test::ReadBytes(path));
        EXPECT_EQ(p.chunks, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
        ASSERT_EQ(p.ihdr.size(), 13u);
        EXPECT_EQ(BigEndian(p.ihdr, 0), 640u);
        EXPECT_EQ(BigEndian(p.ihdr, 4), 16000u);
        // After width and height come bit depth 8, the colour type, then zero for compression,
        // filter method and interlace.
        EXPECT_EQ(Bytes(p.ihdr.begin() + 8, p.ihdr.end()),
                  (Bytes{8, static_cast<std::uint8_t>(c.colourType), 0, 0, 0}));
        // Each row is one filter byte then its pixels: 1 + 640*3 = 1921 bytes for RGB, 2561 for
        // RGBA.
        const std::size_t stride = 1 + 640 * static_cast<std::size_t>(c.channels);
        const Bytes raw = Inflate(p.idat, stride * 16000);
        ASSERT_EQ(raw.size(), stride * 16000);
        for (int y = 0; y < 16000; ++y) {
            const std::uint8_t* row = &raw[static_cast<std::size_t>(y) * stride];
            ASSERT_EQ(row[0], 0) << "filter of row " << y;
            for (int x = 0; x < 640; ++x) {
                const Colour want = canvas.pixel(x, y);
                const std::uint8_t* px = row + 1 + x * c.channels;
                ASSERT_EQ(PackColour(px[0], px[1], px[2]), want) << x << "," << y;
                if (c.channels == 4) {
                    ASSERT_EQ(px[3], 255);
                }
            }
        }
        // Only the exported file remains in the folder.
        EXPECT_EQ(dir.names(), std::vector<std::string>{"pic.png"});
    }
}

TEST(PngExport, FailuresLeaveNoFileAndKeepTheOldOne) {
    test::TempDir dir;
    Image canvas(kCanvasWidth, kCanvasHeight);
    const FileOutcome missing = ExportPng(dir.file("none/pic.png"), canvas, PngPixels::Rgb);
    EXPECT_FALSE(missing.ok);
    EXPECT_FALSE(missing.reason.empty());
    EXPECT_TRUE(dir.names().empty());

    test::SmallDisk disk(64);
    if (!disk.mounted()) GTEST_SKIP() << "mounting a small tmpfs needs root";
    const std::string path = (disk.path() / "pic.png").string();
    test::WriteBytes(path, {1, 2, 3});
    for (std::size_t i = 0; i < canvas.pixels().size(); ++i)
        canvas.pixels()[i] = static_cast<Colour>(i * 2654435761u) & 0xFFFFFF;  // incompressible
    EXPECT_FALSE(ExportPng(path, canvas, PngPixels::Rgb).ok);
    // The failed export leaves the old three bytes in place, and the directory still holds just
    // that one entry.
    EXPECT_EQ(test::ReadBytes(path), (Bytes{1, 2, 3}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(disk.path()),
                            std::filesystem::directory_iterator()),
              1);
}

// Pictures for the writer drawn from the Picture: palette colours, every Step, colours
// outside the Palette and colours with a high byte set.
std::vector<std::pair<std::string, std::unique_ptr<Picture>>> Pictures() {
    std::vector<std::pair<std::string, std::unique_ptr<Picture>>> pictures;
    pictures.emplace_back("untouched", std::make_unique<Picture>());
    pictures.emplace_back("fixed", test::FixedPicture());
    pictures.emplace_back("A", test::PictureA());
    auto high = test::FixedPicture();
    for (int x = 0; x < kVisibleColumns; ++x)
        high->at(x, 3) = Cell{x % 12, static_cast<std::int32_t>(0x7F000000u | kPalette[9]),
                              test::C(2), static_cast<std::int32_t>(0x01000000u | kPalette[14]), 0};
    pictures.emplace_back("high bytes", std::move(high));
    auto foreign = test::FixedPicture();
    foreign->at(79, 0) = Cell{1, 0x123456, test::C(4), 0, 0};
    pictures.emplace_back("a colour outside the Palette", std::move(foreign));
    return pictures;
}

// Each picture in both pixel formats, at the whole height (what the window and karvo-export
// write without a crop) and cropped.
struct Variant {
    PngPixels pixels;
    int rows;
};
// Full height in both formats, plus crops of 1 and 37 rows to check the written height.
constexpr Variant kVariants[] = {{PngPixels::Rgb, kVisibleRows},
                                 {PngPixels::Rgba, kVisibleRows},
                                 {PngPixels::Rgb, 1},
                                 {PngPixels::Rgba, 37}};

std::string Describe(const std::string& what, Variant v) {
    return what + ", " + std::to_string(v.rows) + " rows, alpha " +
           std::to_string(v.pixels == PngPixels::Rgba);
}

TEST(PicturePng, WritesTheBytesOfTheDrawnCanvas) {
    test::TempDir dir;
    for (const auto& [what, picture] : Pictures()) {
        const auto canvas = test::CanvasOf(*picture);
        for (const Variant v : kVariants) {
            // A busy picture's whole height takes seconds at level 9: one of them is enough.
            const bool full =
                what == "untouched" || (what == "fixed" && v.pixels == PngPixels::Rgb);
            // Whole-height variants run only for the untouched picture and for the fixed one as
            // RGB; the crops run for every picture.
            if (v.rows == kVisibleRows && !full) continue;
            ASSERT_TRUE(ExportPng(dir.file("canvas.png"), *canvas, v.pixels,
                                  WriteTarget::ReplaceRegular, v.rows * kTileHeight));
            // ExportPicturePng must match, byte for byte, what ExportPng writes from the drawn
            // canvas cut to rows times kTileHeight.
            ASSERT_TRUE(ExportPicturePng(dir.file("picture.png"), *picture, {v.pixels, v.rows}));
            EXPECT_TRUE(test::SameBytes(test::ReadBytes(dir.file("picture.png")),
                                        test::ReadBytes(dir.file("canvas.png"))))
                << Describe(what, v);
        }
    }
}

TEST(PicturePng, CompactIsIndexedWhenItCanBeAndDecodesToTheSamePixels) {
    test::TempDir dir;
    const std::string path = dir.file("pic.png");
    for (const auto& [what, picture] : Pictures()) {
        const bool palette = what != "a colour outside the Palette";
        const auto canvas = test::CanvasOf(*picture);
        for (const Variant v : kVariants) {
            SCOPED_TRACE(Describe(what, v));
            ASSERT_TRUE(ExportPicturePng(path, *picture, {v.pixels, v.rows, true}));
            const Parsed p = Parse(test::ReadBytes(path));
            ASSERT_EQ(p.ihdr.size(), 13u);
            EXPECT_EQ(BigEndian(p.ihdr, 4), static_cast<std::uint32_t>(v.rows * kTileHeight));
            const std::uint8_t truecolour = v.pixels == PngPixels::Rgba ? 6 : 2;
            // Indexed output is colour type 3 at 4 bits; otherwise it is truecolour at 8 bits,
            // with alpha only when Rgba was asked for.
            EXPECT_EQ(p.ihdr[8], palette ? 4 : 8);
            EXPECT_EQ(p.ihdr[9], palette ? 3 : truecolour);
            const bool alpha = !palette && v.pixels == PngPixels::Rgba;
            const test::DecodedPng decoded = test::DecodePng(path);
            ASSERT_TRUE(decoded.ok);
            EXPECT_EQ(decoded.width, kCanvasWidth);
            EXPECT_EQ(decoded.alpha, alpha);
            // Pixels are compared after decoding, since an indexed file's bytes differ from a
            // truecolour export of the same canvas.
            EXPECT_TRUE(test::SameBytes(decoded.bytes,
                                        test::PngBytesOf(*canvas, alpha, v.rows * kTileHeight)));
        }
    }
    EXPECT_EQ(dir.names(), std::vector<std::string>{"pic.png"});
}

}  // namespace
}  // namespace karvo
