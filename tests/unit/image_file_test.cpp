// The PNG and JPEG decoder: every kind of PNG to 8-bit RGB, a photograph's orientation, the
// rows decoded on demand, and the files it refuses with a reason.
#include "files/image_file.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstring>

#include "image_writer.h"
#include "test_support.h"

namespace karvo {
namespace {

using test::InFreshFolder;
using test::JpegBytes;
using test::PngBytes;
using test::WriteBytes;

struct Decoded {
    std::string failure;
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
};

Decoded Decode(const std::vector<std::uint8_t>& bytes, int rows = -1,
               ImagePixels pixels = ImagePixels::Rgb) {
    Decoded d;
    ImageFile file;
    d.failure = file.openBytes(bytes);
    if (!d.failure.empty()) return d;
    d.width = file.width();
    d.height = file.height();
    if (rows < 0) rows = d.height;
    const int bytesPerPixel = pixels == ImagePixels::Rgb ? 3 : 4;
    d.rgb.assign(static_cast<std::size_t>(d.width) * bytesPerPixel * rows, 0);
    d.failure = file.decode(rows, d.rgb.data(), std::ptrdiff_t{d.width} * bytesPerPixel, pixels);
    return d;
}

// Noise that deflate and JPEG cannot shrink much, so a file's bytes follow its rows.
std::vector<std::uint8_t> Noise(int width, int height) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    std::uint32_t x = 12345;
    for (auto& b : rgb) {
        x = x * 1103515245 + 12345;
        b = static_cast<std::uint8_t>(x >> 16);
    }
    return rgb;
}

// Each kind of PNG comes out as the 8-bit RGB it shows, alpha over black, as 3-byte pixels
// and as QImage's 32-bit words.
TEST(ImageFile, EveryKindOfPngBecomesRgb) {
    const std::vector<std::uint8_t> rgb = {255, 0, 0, 0, 128, 255};
    const struct {
        const char* name;
        int colourType, depth;
        std::vector<std::uint8_t> pixels, palette;
        bool interlaced;
    } cases[] = {
        {"rgb", PNG_COLOR_TYPE_RGB, 8, rgb, {}, false},
        {"rgb interlaced", PNG_COLOR_TYPE_RGB, 8, rgb, {}, true},
        {"rgb 16-bit",
         PNG_COLOR_TYPE_RGB,
         16,
         {255, 255, 0, 0, 0, 0, 0, 0, 128, 0, 255, 255},
         {},
         false},
        {"rgba, half of the second transparent",
         PNG_COLOR_TYPE_RGB_ALPHA,
         8,
         {255, 0, 0, 255, 0, 255, 255, 128},
         {},
         false},
        {"palette", PNG_COLOR_TYPE_PALETTE, 8, {1, 0}, {9, 9, 9, 255, 0, 0}, false},
    };
    const std::vector<std::vector<std::uint8_t>> expected = {
        rgb, rgb, rgb, {255, 0, 0, 0, 128, 128}, {255, 0, 0, 9, 9, 9}};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const std::vector<std::uint8_t> png =
            PngBytes(2, 1, c.pixels, c.colourType, c.depth, c.palette, c.interlaced);
        const Decoded d = Decode(png);
        ASSERT_EQ(d.failure, "") << c.name;
        EXPECT_EQ(d.rgb, expected[i]) << c.name;
        const Decoded words = Decode(png, -1, ImagePixels::Xrgb);
        for (int x = 0; x < 2; ++x) {
            std::uint32_t word = 0;
            std::memcpy(&word, words.rgb.data() + 4 * x, 4);
            const std::uint8_t* e = &expected[i][3 * static_cast<std::size_t>(x)];
            EXPECT_EQ(word, 0xFF000000u | e[0] << 16 | e[1] << 8 | e[2]) << c.name << " " << x;
        }
    }
    // Grey of 2 bits and grey with alpha come out as grey RGB.
    EXPECT_EQ(Decode(PngBytes(4, 1, {0x1B}, PNG_COLOR_TYPE_GRAY, 2)).rgb,
              (std::vector<std::uint8_t>{0, 0, 0, 85, 85, 85, 170, 170, 170, 255, 255, 255}));
    EXPECT_EQ(Decode(PngBytes(1, 1, {200, 0}, PNG_COLOR_TYPE_GRAY_ALPHA)).rgb,
              (std::vector<std::uint8_t>{0, 0, 0}));
}

// A photograph turned by its Exif orientation: which corner of the stored image shows at the
// top left and the top right, and the sides swapped for the turned ones (5 to 8).
TEST(ImageFile, JpegOrientation) {
    constexpr int w = 48, h = 32;
    std::vector<std::uint8_t> rgb(w * h * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
            p[0] = x < w / 2 ? 0 : 255;
            p[1] = y < h / 2 ? 0 : 255;
            p[2] = 128;
        }
    }
    const Decoded stored = Decode(JpegBytes(w, h, rgb));
    ASSERT_EQ(stored.failure, "");
    const auto storedAt = [&](int x, int y) {
        const std::uint8_t* p = &stored.rgb[(static_cast<std::size_t>(y) * w + x) * 3];
        return std::vector<std::uint8_t>(p, p + 3);
    };
    constexpr int L = 0, R = w - 1, T = 0, B = h - 1;
    const struct {
        int orientation;
        int topLeft[2], topRight[2];
    } cases[] = {{1, {L, T}, {R, T}}, {2, {R, T}, {L, T}}, {3, {R, B}, {L, B}},
                 {4, {L, B}, {R, B}}, {5, {L, T}, {L, B}}, {6, {L, B}, {L, T}},
                 {7, {R, B}, {R, T}}, {8, {R, T}, {R, B}}};
    for (const bool bigEndian : {false, true}) {
        for (const auto& c : cases) {
            const Decoded d = Decode(JpegBytes(w, h, rgb, 95, c.orientation, bigEndian));
            ASSERT_EQ(d.failure, "") << c.orientation;
            const bool turned = c.orientation >= 5;
            ASSERT_EQ(d.width, turned ? h : w) << c.orientation;
            ASSERT_EQ(d.height, turned ? w : h) << c.orientation;
            const std::vector<std::uint8_t> topLeft(d.rgb.begin(), d.rgb.begin() + 3);
            const auto right = d.rgb.begin() + (d.width - 1) * 3;
            const std::vector<std::uint8_t> topRight(right, right + 3);
            EXPECT_EQ(topLeft, storedAt(c.topLeft[0], c.topLeft[1])) << c.orientation;
            EXPECT_EQ(topRight, storedAt(c.topRight[0], c.topRight[1])) << c.orientation;
        }
    }
}

// The Exif reader stays inside the block: every cut of a good block, and blocks whose
// counts and offsets point past their end, give orientation 1.
TEST(ImageFile, ExifIsReadWithinItsBounds) {
    for (const bool bigEndian : {false, true}) {
        const std::vector<std::uint8_t> exif = test::ExifBlock(6, bigEndian);
        ASSERT_EQ(ExifOrientation(exif), 6);
        for (std::size_t n = 0; n < exif.size() - 4; ++n) {
            // The entry's value ends 4 bytes before the block does.
            const std::vector<std::uint8_t> cut(exif.begin(), exif.begin() + n);
            EXPECT_EQ(ExifOrientation(cut), 1) << n;
        }
    }
    std::vector<std::uint8_t> exif = test::ExifBlock(6, false);
    std::vector<std::uint8_t> many = exif;
    many[14] = 0xFF, many[15] = 0xFF;  // 65535 entries
    std::vector<std::uint8_t> far = exif;
    far[10] = 0xF0, far[13] = 0x7F;  // the first directory past the end
    std::vector<std::uint8_t> wrongType = exif;
    wrongType[30] = 4;  // a long, not a short
    std::vector<std::uint8_t> outOfRange = test::ExifBlock(9, false);
    for (const auto* bad : {&many, &far, &wrongType, &outOfRange}) {
        EXPECT_EQ(ExifOrientation(*bad), 1);
    }
}

// Only the rows asked for are decoded: a file cut in its second half still gives its first
// rows, the same as the whole file's, and fails only when all of them are asked for.
TEST(ImageFile, RowsAreDecodedOnDemand) {
    constexpr int w = 64, h = 256;
    const std::vector<std::uint8_t> rgb = Noise(w, h);
    for (const auto& whole : {PngBytes(w, h, rgb, PNG_COLOR_TYPE_RGB), JpegBytes(w, h, rgb)}) {
        const Decoded all = Decode(whole);
        ASSERT_EQ(all.failure, "");
        const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + whole.size() * 6 / 10);
        const Decoded first = Decode(cut, 16);
        ASSERT_EQ(first.failure, "");
        EXPECT_TRUE(std::equal(first.rgb.begin(), first.rgb.end(), all.rgb.begin()));
        const Decoded cutAll = Decode(cut);
        EXPECT_NE(cutAll.failure.find("the file ends early"), std::string::npos) << cutAll.failure;
    }
}

// An interlaced PNG, whose passes gather its rows in the destination where its pixels fit
// there, gives the same pixels as the same image stored row by row: each colour type (its
// rows narrower, as wide as or wider than the destination's), as both pixel layouts, whole
// and its first rows only.
TEST(ImageFile, InterlacedPngGivesTheSamePixels) {
    constexpr int w = 37, h = 29;  // not a multiple of the passes' 8 x 8 blocks
    const std::vector<std::uint8_t> noise = Noise(w, h * 3);
    const auto samples = [&](std::size_t count) {
        return std::vector<std::uint8_t>(noise.begin(), noise.begin() + count);
    };
    const std::size_t pixels = static_cast<std::size_t>(w) * h;
    const struct {
        const char* name;
        int colourType, depth;
        std::vector<std::uint8_t> pixels;
    } cases[] = {
        {"rgb", PNG_COLOR_TYPE_RGB, 8, samples(pixels * 3)},
        {"rgba", PNG_COLOR_TYPE_RGB_ALPHA, 8, samples(pixels * 4)},
        {"rgb 16-bit", PNG_COLOR_TYPE_RGB, 16, samples(pixels * 6)},
        {"rgba 16-bit", PNG_COLOR_TYPE_RGB_ALPHA, 16, samples(pixels * 8)},
        {"grey with alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, samples(pixels * 2)},
    };
    for (const auto& c : cases) {
        const auto png = [&](bool interlaced) {
            return PngBytes(w, h, c.pixels, c.colourType, c.depth, {}, interlaced);
        };
        for (const ImagePixels layout : {ImagePixels::Rgb, ImagePixels::Xrgb}) {
            for (const int rows : {h, 5}) {
                const Decoded stored = Decode(png(false), rows, layout);
                const Decoded interlaced = Decode(png(true), rows, layout);
                ASSERT_EQ(stored.failure, "") << c.name;
                ASSERT_EQ(interlaced.failure, "") << c.name;
                EXPECT_EQ(interlaced.rgb, stored.rgb)
                    << c.name << (layout == ImagePixels::Rgb ? ", rgb, " : ", words, ") << rows;
            }
        }
    }
}

// Rows handed over one at a time are the rows the whole decode gives, in order, for the
// files whose rows come in order; the others say so and are decoded whole.
TEST(ImageFile, RowsHandedOverInTurnAreTheWholeDecodesRows) {
    constexpr int w = 40, h = 24;
    const std::vector<std::uint8_t> noise = Noise(w, h * 3);
    const std::vector<std::uint8_t> rgba(noise.begin(), noise.begin() + w * h * 4);
    const std::vector<std::uint8_t> rgb(noise.begin(), noise.begin() + w * h * 3);
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool inOrder;
    } cases[] = {
        {"png", PngBytes(w, h, rgb, PNG_COLOR_TYPE_RGB), true},
        {"rgba png", PngBytes(w, h, rgba, PNG_COLOR_TYPE_RGB_ALPHA), true},
        {"jpeg", JpegBytes(w, h, rgb), true},
        {"mirrored jpeg", JpegBytes(w, h, rgb, 95, 2), true},
        {"jpeg upside down", JpegBytes(w, h, rgb, 95, 3), false},
        {"turned jpeg", JpegBytes(w, h, rgb, 95, 6), false},
        {"interlaced png", PngBytes(w, h, rgb, PNG_COLOR_TYPE_RGB, 8, {}, true), false},
    };
    for (const auto& c : cases) {
        for (const int rows : {h, 7}) {
            const Decoded whole = Decode(c.bytes, rows);
            ASSERT_EQ(whole.failure, "") << c.name;
            ImageFile file;
            ASSERT_EQ(file.openBytes(c.bytes), "") << c.name;
            EXPECT_EQ(file.givesRowsInOrder(), c.inOrder) << c.name;
            std::vector<std::uint8_t> row(static_cast<std::size_t>(file.width()) * 3);
            std::vector<std::uint8_t> gathered;
            int next = 0;
            const std::string why = file.decodeRows(rows, row.data(), [&](int y) {
                EXPECT_EQ(y, next++) << c.name;
                gathered.insert(gathered.end(), row.begin(), row.end());
            });
            if (!c.inOrder) {
                EXPECT_NE(why, "") << c.name;
                EXPECT_EQ(next, 0) << c.name;
                continue;
            }
            ASSERT_EQ(why, "") << c.name;
            EXPECT_EQ(next, rows) << c.name;
            EXPECT_EQ(gathered, whole.rgb) << c.name << ", " << rows << " rows";
        }
    }
    // A file that ends early fails as the whole decode does, after the rows it had.
    constexpr int tall = 256;
    const std::vector<std::uint8_t> png = PngBytes(w, tall, Noise(w, tall), PNG_COLOR_TYPE_RGB);
    const std::vector<std::uint8_t> cut(png.begin(), png.begin() + png.size() / 2);
    ImageFile file;
    ASSERT_EQ(file.openBytes(cut), "");
    std::vector<std::uint8_t> row(static_cast<std::size_t>(w) * 3);
    int handed = 0;
    const std::string why = file.decodeRows(tall, row.data(), [&](int) { ++handed; });
    EXPECT_NE(why.find("the file ends early"), std::string::npos) << why;
    EXPECT_GT(handed, 0);
    EXPECT_LT(handed, tall);
}

// Damaged files and bombs fail with one line each, the sizes before anything is decoded.
TEST(ImageFile, BadFilesAreRefusedWithAReason) {
    const std::vector<std::uint8_t> rgb = Noise(32, 32);
    const std::vector<std::uint8_t> png = PngBytes(32, 32, rgb, PNG_COLOR_TYPE_RGB);
    const std::vector<std::uint8_t> jpeg = JpegBytes(32, 32, rgb);
    // A header claiming w x h: PNG's IHDR, JPEG's frame header.
    const auto pngOf = [&](std::uint32_t width, std::uint32_t height) {
        std::vector<std::uint8_t> b = png;
        for (int i = 0; i < 4; ++i) {
            b[16 + i] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
            b[20 + i] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
        }
        return b;
    };
    std::vector<std::uint8_t> hugeJpeg = jpeg;
    for (std::size_t i = 2; i + 8 < hugeJpeg.size(); ++i) {
        if (hugeJpeg[i] == 0xFF && hugeJpeg[i + 1] == 0xC0) {
            hugeJpeg[i + 5] = 0xFD, hugeJpeg[i + 6] = 0xE8;  // 65000 high
            hugeJpeg[i + 7] = 0xFD, hugeJpeg[i + 8] = 0xE8;  // 65000 wide
            break;
        }
    }
    std::vector<std::uint8_t> scrambled(jpeg.begin(), jpeg.begin() + 2);
    const std::vector<std::uint8_t> noise = Noise(40, 1);
    scrambled.push_back(0xFF);
    scrambled.insert(scrambled.end(), noise.begin(), noise.end());
    const std::vector<std::uint8_t> cutPng(png.begin(), png.begin() + png.size() / 2);
    const std::vector<std::uint8_t> cutJpeg(jpeg.begin(), jpeg.begin() + jpeg.size() / 2);
    std::vector<std::uint8_t> noEnd(jpeg.begin(), jpeg.end() - 2);  // no end marker
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* because;
    } cases[] = {
        {"empty", {}, "it is not a PNG or JPEG image"},
        {"text", {'h', 'i', '\n'}, "it is not a PNG or JPEG image"},
        {"png 100000 x 100000", pngOf(100000, 100000),
         "it is 100000 x 100000 pixels, more than the 64 megapixels (8192 x 8192)"},
        {"png 8193 x 8192", pngOf(8193, 8192), "it is 8193 x 8192 pixels, more than"},
        {"png as large as its header can say", pngOf(0xFFFFFFFF, 0xFFFFFFFF),
         "it is 4294967295 x 4294967295 pixels, more than"},
        {"png 2000000 x 1", pngOf(2000000, 1),
         "it is 2000000 x 1 pixels, and PNG images are read only up to 1000000 pixels"},
        {"jpeg 65000 x 65000", hugeJpeg, "it is 65000 x 65000 pixels, more than"},
        {"random bytes after the marker", scrambled, "it could not be read: "},
        {"png cut", cutPng, "it could not be read: the file ends early"},
        {"jpeg cut", cutJpeg, "it could not be read: "},
        {"jpeg without its end", noEnd, "it could not be read: "},
    };
    for (const auto& c : cases) {
        const Decoded d = Decode(c.bytes);
        EXPECT_EQ(d.failure.rfind(c.because, 0), 0u) << c.name << ": " << d.failure;
        EXPECT_EQ(d.failure.find('\n'), std::string::npos) << c.name;
    }
}

// A file by its name: only a regular file is read, and what it holds decides.
TEST(ImageFile, OpensFilesByName) {
    InFreshFolder folder;
    const std::vector<std::uint8_t> rgb = {1, 2, 3, 4, 5, 6};
    WriteBytes("a.jpg.png", PngBytes(2, 1, rgb, PNG_COLOR_TYPE_RGB));
    ImageFile file;
    ASSERT_EQ(file.open("a.jpg.png"), "");
    EXPECT_FALSE(file.isJpeg());
    std::vector<std::uint8_t> out(6);
    ASSERT_EQ(file.decode(1, out.data(), 6, ImagePixels::Rgb), "");
    EXPECT_EQ(out, rgb);
    EXPECT_EQ(file.open("missing.png"), "there is no such file");
    EXPECT_EQ(file.open("."), "it is not a regular file");
}

}  // namespace
}  // namespace karvo
