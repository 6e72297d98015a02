// Small PNG and JPEG files made by the tests themselves, through libpng and libjpeg.
#pragma once

#include <cstdint>
#include <vector>

namespace karvo::test {

// A PNG of the given colour type (libpng's PNG_COLOR_TYPE_*) and bit depth; pixels are the
// rows as PNG stores them (16-bit samples big-endian), palette RGB triples for a palette image.
std::vector<std::uint8_t> PngBytes(int width, int height, const std::vector<std::uint8_t>& pixels,
                                   int colourType, int depth = 8,
                                   const std::vector<std::uint8_t>& palette = {},
                                   bool interlaced = false);
// A baseline JPEG of RGB pixels (three bytes, red first); with an orientation 1..8 an Exif
// block that gives it, in the byte order asked for.
std::vector<std::uint8_t> JpegBytes(int width, int height, const std::vector<std::uint8_t>& rgb,
                                    int quality = 95, int orientation = 0, bool bigEndian = false);
// An Exif block ("Exif\0\0" and its TIFF data) with one orientation entry.
std::vector<std::uint8_t> ExifBlock(int orientation, bool bigEndian);

}  // namespace karvo::test
