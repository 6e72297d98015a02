#include "files/png_export.h"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/render.h"
#include "files/atomic_file.h"
#include "model/palette.h"
#include "model/step.h"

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

// The palette's channels are 0, 0x57, 0xAB and 0xFF, two bits each once shifted down by 6:
// six bits tell a palette colour's index, once the colour is known to be one.
int PaletteKey(Colour c) {
    return static_cast<int>((c >> 6 & 3) | (c >> 12 & 0xC) | (c >> 18 & 0x30));
}

using PaletteIndexes = std::array<png_byte, 64>;

constexpr bool InPalette(Colour c) {
    return std::find(kPalette.begin(), kPalette.end(), c & 0xFFFFFF) != kPalette.end();
}

PaletteIndexes MakePaletteIndexes() {
    PaletteIndexes indexes{};
    for (int i = 0; i < kPaletteSize; ++i)
        indexes[static_cast<std::size_t>(PaletteKey(kPalette[static_cast<std::size_t>(i)]))] =
            static_cast<png_byte>(i);
    return indexes;
}

// Two pixels a byte, the left one in the high half.
void PackIndexedRow(const Colour* in, int width, const PaletteIndexes& indexes, png_bytep out) {
    for (int x = 0; x < width; x += 2) {
        *out++ = static_cast<png_byte>(indexes[static_cast<std::size_t>(PaletteKey(in[x]))] << 4 |
                                       indexes[static_cast<std::size_t>(PaletteKey(in[x + 1]))]);
    }
}

struct Header {
    int width;
    int height;
    int colourType;
    int bitDepth;
    int level;
};

// The encoder's rows, top first: row(context, y) is the file's bytes of pixel row y.
struct RowSource {
    png_const_bytep (*row)(void* context, int y);
    void* context;
};

// Everything libpng may longjmp out of lives here, with nothing that has a destructor.
bool WriteRows(png_structp png, png_infop info, const Header* header, const RowSource* rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, header->level);
    png_set_IHDR(png, info, static_cast<png_uint_32>(header->width),
                 static_cast<png_uint_32>(header->height), header->bitDepth, header->colourType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    if (header->colourType == PNG_COLOR_TYPE_PALETTE) {
        png_color palette[kPaletteSize];
        for (int i = 0; i < kPaletteSize; ++i) {
            const Colour c = kPalette[static_cast<std::size_t>(i)];
            palette[i] = {static_cast<png_byte>(c), static_cast<png_byte>(c >> 8),
                          static_cast<png_byte>(c >> 16)};
        }
        png_set_PLTE(png, info, palette, kPaletteSize);
    }
    png_write_info(png, info);
    for (int y = 0; y < header->height; ++y) png_write_row(png, rows->row(rows->context, y));
    png_write_end(png, info);
    return true;
}

FileOutcome Encode(const std::string& path, WriteTarget target, const Header& header,
                   const RowSource& rows) {
    AtomicFile file(path, target);
    PngSink sink{&file, {}};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, OnError, OnWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return FileOutcome::Failure("the PNG encoder could not start");
    }
    png_set_write_fn(png, &sink, OnWrite, OnFlush);
    const bool encoded = WriteRows(png, info, &header, &rows);
    png_destroy_write_struct(&png, &info);
    if (!encoded) return FileOutcome::Failure(sink.error);  // the temporary goes with file
    return file.commit();
}

struct ImageRows {
    const Image* image;
    bool alpha;
    std::vector<png_byte> bytes;

    static png_const_bytep Row(void* context, int y) {
        auto* self = static_cast<ImageRows*>(context);
        PackRow(self->image->row(y), self->image->width(), self->alpha, self->bytes.data());
        return self->bytes.data();
    }
};

// A Cell row is drawn, and its two distinct pixel rows packed, when its first pixel row is
// asked for; its other 15 rows are those two again.
struct PictureRows {
    const Picture* picture;
    bool alpha;
    bool indexed;
    PaletteIndexes indexes = MakePaletteIndexes();
    CellRowPixels pixels;
    std::vector<png_byte> bytes[2];
    int cellRow = -1;

    static png_const_bytep Row(void* context, int y) {
        auto* self = static_cast<PictureRows*>(context);
        if (y / kTileHeight != self->cellRow) {
            self->cellRow = y / kTileHeight;
            DrawCellRowPixels(*self->picture, self->cellRow, self->pixels);
            for (int r = 0; r < 2; ++r) {
                if (self->indexed) {
                    PackIndexedRow(self->pixels[r].data(), kCanvasWidth, self->indexes,
                                   self->bytes[r].data());
                } else {
                    PackRow(self->pixels[r].data(), kCanvasWidth, self->alpha,
                            self->bytes[r].data());
                }
            }
        }
        return self->bytes[y % 2].data();
    }
};

// Every pixel is one of its Cell's two colours.
bool OnlyPaletteColours(const Picture& picture, int rows) {
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < kVisibleColumns; ++x) {
            const StepColours pair = ColoursOfCell(picture.at(x, y));
            if (!InPalette(pair.first) || !InPalette(pair.second)) return false;
        }
    }
    return true;
}

}  // namespace

FileOutcome ExportPng(const std::string& path, const Image& snapshot, PngPixels pixels,
                      WriteTarget target, int height) {
    if (height < 0 || height > snapshot.height()) height = snapshot.height();
    const bool alpha = pixels == PngPixels::Rgba;
    ImageRows rows{
        &snapshot, alpha,
        std::vector<png_byte>(static_cast<std::size_t>(snapshot.width()) * (alpha ? 4 : 3))};
    const Header header{snapshot.width(), height,
                        alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, 8, 9};
    return Encode(path, target, header, {ImageRows::Row, &rows});
}

FileOutcome ExportPicturePng(const std::string& path, const Picture& picture,
                             const PngOptions& options) {
    const int rows = std::clamp(options.rows, 1, kVisibleRows);
    const bool alpha = options.pixels == PngPixels::Rgba;
    const bool indexed = options.compact && OnlyPaletteColours(picture, rows);
    const std::size_t rowBytes =
        indexed ? kCanvasWidth / 2 : static_cast<std::size_t>(kCanvasWidth) * (alpha ? 4 : 3);
    PictureRows source{&picture, alpha, indexed, MakePaletteIndexes(), {}, {}};
    for (auto& bytes : source.bytes) bytes.resize(rowBytes);
    // Level 6 leaves these rows about an eighth larger than level 9 does, in a third of its time.
    const int level = options.compact ? 6 : 9;
    Header header{kCanvasWidth, rows * kTileHeight,
                  alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, 8, level};
    if (indexed) header = {kCanvasWidth, rows * kTileHeight, PNG_COLOR_TYPE_PALETTE, 4, level};
    return Encode(path, options.target, header, {PictureRows::Row, &source});
}

}  // namespace karvo
