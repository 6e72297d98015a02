/*
 * Checks one input against the image decoder and against the conversion to Steps. Bytes that fail
 * to open are dropped, and opened images over kLargestDecoded pixels only have their size checked.
 * The rest are decoded twice: once into opaque 32-bit words, and once into a Picture through
 * PictureFromImage, with the dither and Ramp taken from the last byte. WriteImageSeeds builds
 * small PNG and JPEG seed files with the test image writers.
 */
#include "image_harness.h"

#include <png.h>

#include <cstring>
#include <fstream>
#include <span>
#include <vector>

#include "engine/image_steps.h"
#include "files/image_file.h"
#include "files/picture_file.h"
#include "image_writer.h"
#include "model/step.h"
#include "require.h"

namespace karvo {
namespace {

// Larger images are only opened: decoding them would spend the fuzzer's time on one input.
constexpr std::int64_t kLargestDecoded = std::int64_t{1} << 20;

// The last byte picks the options, so they come from the fuzz input itself. The byte mod 3 is the
// Dither, and if bit 2 is set the Ramp is replaced by one whose first Step is the high nibble. For
// example, 0x35 gives Dither 2 and the Ramp {3, 8, 7, 15}. An empty input counts as 0, giving
// Dither 0 and the default Ramp.
ImageStepsOptions OptionsFrom(std::span<const std::uint8_t> bytes) {
    ImageStepsOptions options;
    const std::uint8_t last = bytes.empty() ? 0 : bytes.back();
    options.dither = static_cast<Dither>(last % 3);
    if (last & 4) options.ramp = std::array<int, 4>{last >> 4, 8, 7, 15};
    return options;
}

}  // namespace

void CheckImageBytes(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    ImageFile image;
    // A non-empty string means the open failed, which random bytes may rightly do, so the input
    // ends here.
    if (!image.openBytes(bytes).empty()) return;
    const std::int64_t w = image.width(), h = image.height();
    Require(w >= 1 && h >= 1 && w * h <= kLargestImagePixels, "an opened image's size in range");
    // With kLargestDecoded at 2^20, a 1024 by 1024 image is decoded, but a 1025 by 1024 one is
    // only opened.
    if (w * h > kLargestDecoded) return;

    // As 32-bit words: every pixel opaque, whatever the file held, or the decode fails.
    {
        // A second ImageFile opened from the same bytes does this decode, so image stays as opened
        // for PictureFromImage below.
        ImageFile again;
        Require(again.openBytes(bytes).empty(), "the same bytes open again");
        // The words start at zero, so an opaque top byte must have been written by the decoder.
        // Each row is w words, which is 4 bytes per pixel.
        std::vector<std::uint32_t> words(static_cast<std::size_t>(w * h), 0);
        const std::string why =
            again.decode(static_cast<int>(h), reinterpret_cast<std::uint8_t*>(words.data()),
                         static_cast<std::ptrdiff_t>(w) * 4, ImagePixels::Xrgb);
        Require(why.find('\n') == std::string::npos, "a failure is one line");
        if (why.empty()) {
            for (const std::uint32_t word : words) Require(word >> 24 == 0xFF, "opaque pixels");
        }
    }

    // As karvo-export: the kept rows Steps of the looks, the rest of the picture zero.
    const ImageFit fit = FitImage(static_cast<int>(w), static_cast<int>(h));
    const ImageStepsOptions options = OptionsFrom(bytes);
    Picture picture;
    int rowsCut = -1;
    if (!PictureFromImage(image, options, picture, rowsCut).empty()) return;
    // rowsCut starts at -1, so this check also catches PictureFromImage leaving it unset.
    Require(rowsCut == fit.rowsCut, "the rows cut as FitImage says");
    for (int y = 0; y < kPictureRows; ++y) {
        for (int x = 0; x < kPictureColumns; ++x) {
            const Cell& c = picture.at(x, y);
            if (y >= fit.rows || x >= kVisibleColumns) {
                Require(c == Cell{}, "past the image, zero Cells");
                continue;
            }
            Require(c.step >= 0 && c.step < kStepCount, "a Step of a Ramp");
            if (!options.ramp) Require(c.step >= 4 && c.step <= 7, "a look is Step 4 to 7");
        }
    }
}

void WriteImageSeeds(const std::string& folder) {
    auto write = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
        std::ofstream out(folder + "/" + name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    };
    // The bytes follow i * 37 mod 256, so neighbouring channels differ.
    std::vector<std::uint8_t> rgb(16 * 12 * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(i * 37);
    write("rgb.png", test::PngBytes(16, 12, rgb, PNG_COLOR_TYPE_RGB));
    write("interlaced.png", test::PngBytes(16, 12, rgb, PNG_COLOR_TYPE_RGB, 8, {}, true));
    std::vector<std::uint8_t> rgba(8 * 6 * 4);
    for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(i * 53);
    write("rgba.png", test::PngBytes(8, 6, rgba, PNG_COLOR_TYPE_RGB_ALPHA));
    write("rgb16.png", test::PngBytes(4, 12, rgb, PNG_COLOR_TYPE_RGB, 16));
    write("grey2.png",
          test::PngBytes(16, 4, std::vector<std::uint8_t>(16, 0x1B), PNG_COLOR_TYPE_GRAY, 2));
    // All 16 indices are 1, which selects the second palette entry, {200, 30, 90}.
    write("palette.png", test::PngBytes(4, 4, std::vector<std::uint8_t>(16, 1),
                                        PNG_COLOR_TYPE_PALETTE, 8, {0, 0, 0, 200, 30, 90}));
    write("tall.png",
          test::PngBytes(1, 40, std::vector<std::uint8_t>(120, 99), PNG_COLOR_TYPE_RGB));
    write("photo.jpg", test::JpegBytes(16, 12, rgb));
    write("turned.jpg", test::JpegBytes(16, 12, rgb, 80, 6, true));
    write("mirrored.jpg", test::JpegBytes(16, 12, rgb, 60, 2, false));
}

}  // namespace karvo
