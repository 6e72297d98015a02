#include "files/png_export.h"

#include <png.h>

#include <cstring>
#include <vector>

#include "files/atomic_file.h"

namespace karvo {
namespace {

struct PngSink {
    AtomicFile* file;
    char error[200];
};

void OnError(png_structp png, png_const_charp message) {
    auto* sink = static_cast<PngSink*>(png_get_error_ptr(png));
    std::strncpy(sink->error, message, sizeof sink->error - 1);
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void OnWrite(png_structp png, png_bytep data, png_size_t length) {
    static_cast<PngSink*>(png_get_io_ptr(png))->file->write({data, length});
}

void OnFlush(png_structp) {}

// Turns one row of packed colours (R, G, B, X in memory) into the file's channels.
void PackRow(const Colour* in, int width, bool alpha, png_bytep out) {
    for (int x = 0; x < width; ++x) {
        const Colour c = in[x];
        *out++ = static_cast<png_byte>(c);
        *out++ = static_cast<png_byte>(c >> 8);
        *out++ = static_cast<png_byte>(c >> 16);
        if (alpha) *out++ = 255;
    }
}

// Everything libpng may longjmp out of lives here, with nothing that has a destructor.
bool WriteRows(png_structp png, png_infop info, const Image* image, int height, bool alpha,
               png_bytep row) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image->width()),
                 static_cast<png_uint_32>(height), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        PackRow(image->row(y), image->width(), alpha, row);
        png_write_row(png, row);
    }
    png_write_end(png, info);
    return true;
}

}  // namespace

FileOutcome ExportPng(const std::string& path, const Image& snapshot, PngPixels pixels,
                      WriteTarget target, int height) {
    if (height < 0 || height > snapshot.height()) height = snapshot.height();
    AtomicFile file(path, target);
    PngSink sink{&file, {}};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, OnError, OnWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return FileOutcome::Failure("the PNG encoder could not start");
    }
    png_set_write_fn(png, &sink, OnWrite, OnFlush);
    const bool alpha = pixels == PngPixels::Rgba;
    std::vector<png_byte> row(static_cast<std::size_t>(snapshot.width()) * (alpha ? 4 : 3));
    const bool encoded = WriteRows(png, info, &snapshot, height, alpha, row.data());
    png_destroy_write_struct(&png, &info);
    if (!encoded) return FileOutcome::Failure(sink.error);  // the temporary goes with file
    return file.commit();
}

}  // namespace karvo
