/*
 * Builds small PNG and JPEG files in memory for tests, through libpng and libjpeg. PngBytes has
 * libpng append its output to a vector through a write callback. JpegBytes uses libjpeg's memory
 * destination and copies that buffer out before freeing it. ExifBlock assembles a TIFF-structured
 * Exif payload in either byte order, and JpegBytes writes it as an APP1 marker when given a
 * positive orientation.
 */
#include "image_writer.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
// clang-format off
#include <jpeglib.h>
// clang-format on

namespace karvo::test {
namespace {

// The io pointer is the vector given to png_set_write_fn, so the file grows in the order libpng
// writes it.
void Append(png_structp png, png_bytep data, std::size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void Flush(png_structp) {}

}  // namespace

std::vector<std::uint8_t> PngBytes(int width, int height, const std::vector<std::uint8_t>& pixels,
                                   int colourType, int depth,
                                   const std::vector<std::uint8_t>& palette, bool interlaced) {
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, Append, Flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                 depth, colourType, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        std::vector<png_color> colours;
        // Palette bytes are taken as RGB triples; one or two trailing bytes that make no whole
        // triple are ignored, so 7 bytes give two colours.
        for (std::size_t i = 0; i + 2 < palette.size(); i += 3) {
            colours.push_back({palette[i], palette[i + 1], palette[i + 2]});
        }
        png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
    }
    png_write_info(png, info);
    // Row size comes from the header just written, so it allows for depth and channels: width 3 at
    // 4-bit palette gives 2 bytes, RGB at 8 bits gives 9. Pixels must hold height times this many
    // bytes.
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    std::vector<png_bytep> rows;
    for (int y = 0; y < height; ++y) {
        rows.push_back(
            const_cast<png_bytep>(pixels.data() + rowBytes * static_cast<std::size_t>(y)));
    }
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// The result is 44 bytes: the 6-byte prefix, an 8-byte TIFF header whose IFD offset of 8 counts
// from the byte-order mark, a 2-byte entry count, two 12-byte entries and a 4-byte zero that ends
// the IFD chain.
std::vector<std::uint8_t> ExifBlock(int orientation, bool bigEndian) {
    const auto u16 = [&](std::vector<std::uint8_t>& v, unsigned x) {
        if (bigEndian) {
            v.push_back(static_cast<std::uint8_t>(x >> 8));
            v.push_back(static_cast<std::uint8_t>(x));
        } else {
            v.push_back(static_cast<std::uint8_t>(x));
            v.push_back(static_cast<std::uint8_t>(x >> 8));
        }
    };
    // A 32-bit value is two 16-bit halves, high half first only in big-endian, so 8 becomes 00 00
    // 00 08 for MM and 08 00 00 00 for II.
    const auto u32 = [&](std::vector<std::uint8_t>& v, unsigned x) {
        if (bigEndian) {
            u16(v, x >> 16);
            u16(v, x & 0xFFFF);
        } else {
            u16(v, x & 0xFFFF);
            u16(v, x >> 16);
        }
    };
    std::vector<std::uint8_t> v = {'E', 'x', 'i', 'f', 0, 0};
    v.push_back(bigEndian ? 'M' : 'I');
    v.push_back(bigEndian ? 'M' : 'I');
    u16(v, 42);
    u32(v, 8);
    u16(v, 2);  // two entries: another tag first, then the orientation
    // The first entry is ASCII (type 2) with count 4, so its value sits inline as four zero bytes.
    u16(v, 0x010F);
    u16(v, 2);
    u32(v, 4);
    u32(v, 0);
    u16(v, 0x0112);
    u16(v, 3);
    u32(v, 1);
    // A SHORT (type 3) of count 1 fills the first two bytes of the value field; the next u16 pads
    // it to four.
    u16(v, static_cast<unsigned>(orientation));
    u16(v, 0);
    u32(v, 0);
    return v;
}

std::vector<std::uint8_t> JpegBytes(int width, int height, const std::vector<std::uint8_t>& rgb,
                                    int quality, int orientation, bool bigEndian) {
    jpeg_compress_struct c{};
    jpeg_error_mgr errors{};
    c.err = jpeg_std_error(&errors);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = static_cast<JDIMENSION>(width);
    c.image_height = static_cast<JDIMENSION>(height);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    jpeg_start_compress(&c, TRUE);
    // An orientation of 0 or less writes no Exif. libjpeg takes markers only after
    // jpeg_start_compress and before the first scanline.
    if (orientation > 0) {
        const std::vector<std::uint8_t> exif = ExifBlock(orientation, bigEndian);
        jpeg_write_marker(&c, JPEG_APP0 + 1, exif.data(), static_cast<unsigned>(exif.size()));
    }
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb.data() + static_cast<std::size_t>(c.next_scanline) *
                                                             static_cast<std::size_t>(width) * 3);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    // buffer and size are final only after jpeg_finish_compress; the bytes are copied out, then
    // the library's buffer is released with free.
    std::vector<std::uint8_t> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

}  // namespace karvo::test
