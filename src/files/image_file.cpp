// The PNG and JPEG decoder. libpng and libjpeg report errors by longjmp: the functions that call
// setjmp (PngStart, PngRows, JpegStart, JpegRows) and the callbacks that may jump hold no C++
// object with a destructor, so a jump never skips one; what they need is made before, in State.
#include "files/image_file.h"

#include <png.h>
// jpeglib.h needs FILE and size_t declared before it.
#include <cstdio>
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstring>
#include <new>
#include <vector>

#include "files/read_file.h"

namespace karvo {

static_assert(PNG_USER_WIDTH_MAX == kLargestPngSide && PNG_USER_HEIGHT_MAX == kLargestPngSide);

namespace {

constexpr std::size_t kInputBytes = 64 * 1024;
// A progressive JPEG of endless scans would be decoded for ever; real ones have a dozen.
constexpr int kMostJpegScans = 1000;
constexpr std::size_t kMessageBytes = 256;

struct JpegErrors {
    jpeg_error_mgr manager;
    ImageFile::State* state;
};

}  // namespace

struct ImageFile::State {
    // Where the bytes come from: an open file, or bytes in memory.
    ReadableFile file;
    bool fromFile = false;
    std::span<const std::uint8_t> bytes;
    std::size_t bytesRead = 0;
    bool readFailed = false;

    bool isPng = false;
    int sourceWidth = 0, sourceHeight = 0;
    int orientation = 1;
    int width = 0, height = 0;
    bool decoded = false;
    // Called after each shown row is placed, when the rows are handed over one at a time.
    const std::function<void(int)>* rowDone = nullptr;

    png_structp png = nullptr;
    png_infop info = nullptr;
    bool pngInterlaced = false;
    int pngPasses = 1;
    int pngChannels = 3;
    std::size_t pngRowBytes = 0;

    bool jpegMade = false;
    jpeg_decompress_struct jpeg{};
    JpegErrors jpegErrors{};
    jpeg_source_mgr jpegSource{};
    jpeg_progress_mgr jpegProgress{};

    std::vector<std::uint8_t> input;  // JPEG's input buffer
    std::vector<std::uint8_t> row;    // one decoded row
    // An interlaced PNG's rows, which every pass revisits, where dest's rows cannot hold them.
    std::vector<std::uint8_t> whole;

    std::jmp_buf jump;
    char message[kMessageBytes] = {};

    ~State() {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        if (jpegMade) jpeg_destroy_decompress(&jpeg);
    }
};

namespace {

using State = ImageFile::State;

void SetMessage(State& s, const char* text) {
    if (text != s.message) std::snprintf(s.message, sizeof s.message, "%s", text);
}

// Up to n bytes of the source into to: the count, short at the end or on a failure (which the
// message then says).
std::size_t Fill(State& s, std::uint8_t* to, std::size_t n) {
    if (!s.fromFile) {
        const std::size_t count = std::min(n, s.bytes.size() - s.bytesRead);
        std::copy_n(s.bytes.data() + s.bytesRead, count, to);
        s.bytesRead += count;
        return count;
    }
    ReadError error;
    const std::size_t count = ReadInto(s.file, {to, n}, error);
    if (error) {
        s.readFailed = true;
        SetMessage(s, error.reason.c_str());
    }
    return count;
}

const char* EndedMessage(State& s) {
    return s.readFailed ? s.message : "the file ends early";
}

// Composited over black, into dest's layout.
void Put(std::uint8_t* at, ImagePixels pixels, unsigned r, unsigned g, unsigned b) {
    if (pixels == ImagePixels::Rgb) {
        at[0] = static_cast<std::uint8_t>(r);
        at[1] = static_cast<std::uint8_t>(g);
        at[2] = static_cast<std::uint8_t>(b);
        return;
    }
    const std::uint32_t word = 0xFF000000u | r << 16 | g << 8 | b;
    std::memcpy(at, &word, sizeof word);
}

// One decoded source row (RGB or RGBA) into the shown rows 0..rows-1, by the orientation.
void PlaceRow(const State& s, const std::uint8_t* src, int channels, int sy, int rows,
              std::uint8_t* dest, std::ptrdiff_t stride, ImagePixels pixels) {
    const int w = s.sourceWidth, h = s.sourceHeight;
    const std::ptrdiff_t bytes = pixels == ImagePixels::Rgb ? 3 : 4;
    const int o = s.orientation;
    if (o == 1 && channels == 3 && pixels == ImagePixels::Rgb) {
        // Most files: the row as it is, at one copy instead of a turn per pixel (a 1280 x
        // 1280 JPEG's rows took 4 ms that way).
        if (sy < rows) std::memcpy(dest + stride * sy, src, static_cast<std::size_t>(w) * 3);
        return;
    }
    for (int sx = 0; sx < w; ++sx, src += channels) {
        int ox = sx, oy = sy;
        switch (o) {
            case 2:
                ox = w - 1 - sx;
                break;
            case 3:
                ox = w - 1 - sx, oy = h - 1 - sy;
                break;
            case 4:
                oy = h - 1 - sy;
                break;
            case 5:
                ox = sy, oy = sx;
                break;
            case 6:
                ox = h - 1 - sy, oy = sx;
                break;
            case 7:
                ox = h - 1 - sy, oy = w - 1 - sx;
                break;
            case 8:
                ox = sy, oy = w - 1 - sx;
                break;
            default:
                break;
        }
        if (oy >= rows) {
            if (o <= 4) return;  // the whole row lies below the rows kept
            continue;
        }
        unsigned r = src[0], g = src[1], b = src[2];
        if (channels == 4) {
            const unsigned a = src[3];
            r = (r * a + 127) / 255, g = (g * a + 127) / 255, b = (b * a + 127) / 255;
        }
        Put(dest + stride * oy + bytes * ox, pixels, r, g, b);
    }
}

// libpng's rows (RGB or RGBA) decoded into dest itself, each made dest's pixels where it lies:
// from the right, so that a pixel widened from 3 bytes to 4 never covers one still to be read.
void PlaceRowsInPlace(const State& s, int channels, int rows, std::uint8_t* dest,
                      std::ptrdiff_t stride, ImagePixels pixels) {
    const std::ptrdiff_t bytes = pixels == ImagePixels::Rgb ? 3 : 4;
    if (channels == bytes && pixels == ImagePixels::Rgb) return;  // already dest's pixels
    for (int y = 0; y < rows; ++y) {
        std::uint8_t* row = dest + stride * y;
        for (int x = s.sourceWidth - 1; x >= 0; --x) {
            const std::uint8_t* src = row + std::ptrdiff_t{channels} * x;
            unsigned r = src[0], g = src[1], b = src[2];
            if (channels == 4) {
                const unsigned a = src[3];
                r = (r * a + 127) / 255, g = (g * a + 127) / 255, b = (b * a + 127) / 255;
            }
            Put(row + bytes * x, pixels, r, g, b);
        }
    }
}

// Whether an interlaced PNG's passes can gather its rows in dest: a dest pixel holds one of
// libpng's, and the image is not turned (a PNG never is).
bool InterlacedInPlace(const State& s, ImagePixels pixels) {
    const int bytes = pixels == ImagePixels::Rgb ? 3 : 4;
    return s.orientation == 1 && s.pngChannels <= bytes;
}

// libpng's side.

[[noreturn]] void PngError(png_structp png, png_const_charp text) {
    State& s = *static_cast<State*>(png_get_error_ptr(png));
    SetMessage(s, text);
    std::longjmp(s.jump, 1);
}

// Image data that ends early is a damaged file, not a warning.
void PngWarning(png_structp png, png_const_charp text) {
    if (std::strstr(text, "Not enough image data") || std::strstr(text, "runcated")) {
        PngError(png, text);
    }
}

void PngRead(png_structp png, png_bytep data, std::size_t length) {
    State& s = *static_cast<State*>(png_get_io_ptr(png));
    if (Fill(s, data, length) != length) png_error(png, EndedMessage(s));
}

bool PngStart(State* s) {
    if (setjmp(s->jump)) return false;
    png_set_user_limits(s->png, kLargestPngSide, kLargestPngSide);
    png_set_read_fn(s->png, s, PngRead);
    png_read_info(s->png, s->info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colour = 0, interlace = 0;
    png_get_IHDR(s->png, s->info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
    // Every kind of PNG to 8-bit RGB or RGBA.
    png_set_scale_16(s->png);
    if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(s->png);
    if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(s->png);
    if (png_get_valid(s->png, s->info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(s->png);
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_gray_to_rgb(s->png);
    }
    s->pngInterlaced = interlace != PNG_INTERLACE_NONE;
    if (s->pngInterlaced) s->pngPasses = png_set_interlace_handling(s->png);
    png_read_update_info(s->png, s->info);
    s->pngChannels = png_get_channels(s->png, s->info);
    s->pngRowBytes = png_get_rowbytes(s->png, s->info);
    s->sourceWidth = static_cast<int>(width);
    s->sourceHeight = static_cast<int>(height);
    return s->pngChannels == 3 || s->pngChannels == 4;
}

bool PngRows(State* s, int rows, std::uint8_t* dest, std::ptrdiff_t stride, ImagePixels pixels) {
    if (setjmp(s->jump)) return false;
    const int h = s->sourceHeight;
    if (s->pngInterlaced) {
        // Every pass goes over every row; the rows past those kept go through one scratch row.
        // The kept rows gather in dest itself where they fit, so that the image is held once.
        const bool inPlace = InterlacedInPlace(*s, pixels);
        for (int pass = 0; pass < s->pngPasses; ++pass) {
            for (int y = 0; y < h; ++y) {
                std::uint8_t* row =
                    y >= rows ? s->row.data()
                    : inPlace ? dest + stride * y
                              : s->whole.data() + s->pngRowBytes * static_cast<std::size_t>(y);
                png_read_row(s->png, row, nullptr);
            }
        }
        if (inPlace) {
            PlaceRowsInPlace(*s, s->pngChannels, rows, dest, stride, pixels);
        } else {
            for (int y = 0; y < rows; ++y) {
                PlaceRow(*s, s->whole.data() + s->pngRowBytes * static_cast<std::size_t>(y),
                         s->pngChannels, y, rows, dest, stride, pixels);
            }
        }
    } else {
        for (int y = 0; y < rows; ++y) {
            png_read_row(s->png, s->row.data(), nullptr);
            PlaceRow(*s, s->row.data(), s->pngChannels, y, rows, dest, stride, pixels);
            if (s->rowDone) (*s->rowDone)(y);
        }
    }
    // A whole image is read to its end, so that a file cut after its last row fails too.
    if (rows == h) png_read_end(s->png, nullptr);
    return true;
}

// libjpeg's side.

[[noreturn]] void JpegFail(State& s, const char* text) {
    SetMessage(s, text);
    std::longjmp(s.jump, 1);
}

[[noreturn]] void JpegErrorExit(j_common_ptr c) {
    State& s = *reinterpret_cast<JpegErrors*>(c->err)->state;
    char text[JMSG_LENGTH_MAX];
    (*c->err->format_message)(c, text);
    JpegFail(s, text);
}

// A warning is of damaged data (a file that ends early, bytes where a marker should be):
// the image is not what it claims, so it fails. Two only say what the decoder does not know.
void JpegMessage(j_common_ptr c, int level) {
    if (level >= 0) return;
    const int code = c->err->msg_code;
    if (code == JWRN_JFIF_MAJOR || code == JWRN_ADOBE_XFORM) return;
    JpegErrorExit(c);
}

void JpegProgress(j_common_ptr c) {
    const auto* d = reinterpret_cast<j_decompress_ptr>(c);
    if (d->input_scan_number > kMostJpegScans) {
        JpegFail(*reinterpret_cast<JpegErrors*>(c->err)->state, "it has too many scans");
    }
}

void JpegInit(j_decompress_ptr) {}
void JpegTerm(j_decompress_ptr) {}

State& StateOf(j_decompress_ptr d) {
    return *reinterpret_cast<JpegErrors*>(d->err)->state;
}

boolean JpegFill(j_decompress_ptr d) {
    State& s = StateOf(d);
    const std::size_t n = Fill(s, s.input.data(), s.input.size());
    if (n == 0) JpegFail(s, EndedMessage(s));
    d->src->next_input_byte = s.input.data();
    d->src->bytes_in_buffer = n;
    return TRUE;
}

void JpegSkip(j_decompress_ptr d, long count) {
    if (count <= 0) return;
    auto left = static_cast<std::size_t>(count);
    while (left > d->src->bytes_in_buffer) {
        left -= d->src->bytes_in_buffer;
        d->src->bytes_in_buffer = 0;
        JpegFill(d);
    }
    d->src->next_input_byte += left;
    d->src->bytes_in_buffer -= left;
}

bool JpegStart(State* s) {
    if (setjmp(s->jump)) return false;
    s->jpeg.err = jpeg_std_error(&s->jpegErrors.manager);
    s->jpegErrors.manager.error_exit = JpegErrorExit;
    s->jpegErrors.manager.emit_message = JpegMessage;
    s->jpegErrors.state = s;
    s->jpegMade = true;
    jpeg_create_decompress(&s->jpeg);
    s->jpegSource.init_source = JpegInit;
    s->jpegSource.fill_input_buffer = JpegFill;
    s->jpegSource.skip_input_data = JpegSkip;
    s->jpegSource.resync_to_restart = jpeg_resync_to_restart;
    s->jpegSource.term_source = JpegTerm;
    s->jpeg.src = &s->jpegSource;
    s->jpegProgress.progress_monitor = JpegProgress;
    s->jpeg.progress = &s->jpegProgress;
    // Only the Exif block is kept, for its orientation; a marker holds at most 64 KB.
    jpeg_save_markers(&s->jpeg, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&s->jpeg, TRUE);
    s->jpeg.out_color_space = JCS_RGB;
    // The exact integer transform, whose SIMD forms give the C code's bytes on every machine.
    s->jpeg.dct_method = JDCT_ISLOW;
    s->sourceWidth = static_cast<int>(s->jpeg.image_width);
    s->sourceHeight = static_cast<int>(s->jpeg.image_height);
    for (jpeg_saved_marker_ptr m = s->jpeg.marker_list; m; m = m->next) {
        if (m->marker != JPEG_APP0 + 1) continue;
        const int o = ExifOrientation({m->data, m->data_length});
        if (o != 1) s->orientation = o;
    }
    return true;
}

bool JpegRows(State* s, int rows, std::uint8_t* dest, std::ptrdiff_t stride, ImagePixels pixels) {
    if (setjmp(s->jump)) return false;
    jpeg_start_decompress(&s->jpeg);
    if (s->jpeg.output_components != 3 ||
        static_cast<int>(s->jpeg.output_width) != s->sourceWidth) {
        JpegFail(*s, "its colours cannot be read as RGB");
    }
    const int h = s->sourceHeight;
    // Shown rows from the top are source rows from the top for orientations 1 and 2 only.
    const int needed = s->orientation <= 2 ? rows : h;
    JSAMPROW row = s->row.data();
    for (int y = 0; y < needed; ++y) {
        if (jpeg_read_scanlines(&s->jpeg, &row, 1) != 1) JpegFail(*s, "the file ends early");
        PlaceRow(*s, row, 3, y, rows, dest, stride, pixels);
        if (s->rowDone && y < rows) (*s->rowDone)(y);
    }
    if (needed == h) {
        jpeg_finish_decompress(&s->jpeg);
    } else {
        jpeg_abort_decompress(&s->jpeg);
    }
    return true;
}

std::string PixelsOf(std::int64_t width, std::int64_t height) {
    return std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

std::string RefusedSize(std::int64_t width, std::int64_t height) {
    // Unsigned: two sides a header may claim (up to 2^32 - 1 each) overflow a signed product.
    if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) >
        static_cast<std::uint64_t>(kLargestImagePixels)) {
        return "it is " + PixelsOf(width, height) +
               ", more than the 64 megapixels (8192 x 8192) an image may have";
    }
    return {};
}

// The start of the IHDR chunk, which PNG puts right after its signature.
constexpr std::size_t kPngSignatureBytes = 8;
constexpr std::uint8_t kIhdrStart[] = {0, 0, 0, 13, 'I', 'H', 'D', 'R'};
constexpr std::size_t kPngSizeAt = kPngSignatureBytes + sizeof kIhdrStart;
constexpr std::size_t kPngSizeEnd = kPngSizeAt + 8;  // width and height, big-endian

std::uint32_t BigEndian32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 |
           std::uint32_t{p[3]};
}

// Why a PNG of this header is refused before libpng reads it, or nothing.
std::string RefusedPngHeader(std::span<const std::uint8_t> head) {
    if (head.size() < kPngSizeEnd || !std::equal(std::begin(kIhdrStart), std::end(kIhdrStart),
                                                 head.data() + kPngSignatureBytes)) {
        return {};  // libpng says what is wrong
    }
    const std::int64_t width = BigEndian32(head.data() + kPngSizeAt);
    const std::int64_t height = BigEndian32(head.data() + kPngSizeAt + 4);
    if (width == 0 || height == 0) return {};
    if (std::string why = RefusedSize(width, height); !why.empty()) return why;
    if (width > kLargestPngSide || height > kLargestPngSide) {
        return "it is " + PixelsOf(width, height) + ", and PNG images are read only up to " +
               std::to_string(kLargestPngSide) + " pixels wide and high";
    }
    return {};
}

}  // namespace

bool StartsAsJpeg(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

int ExifOrientation(std::span<const std::uint8_t> exif) {
    constexpr std::uint8_t kExif[] = {'E', 'x', 'i', 'f', 0, 0};
    if (exif.size() < sizeof kExif || !std::equal(std::begin(kExif), std::end(kExif), exif.data()))
        return 1;
    const std::span<const std::uint8_t> tiff = exif.subspan(sizeof kExif);
    if (tiff.size() < 8) return 1;
    const bool little = tiff[0] == 'I' && tiff[1] == 'I';
    if (!little && !(tiff[0] == 'M' && tiff[1] == 'M')) return 1;
    const auto u16 = [&](std::size_t at) -> std::uint32_t {
        return little ? tiff[at] | tiff[at + 1] << 8 : tiff[at] << 8 | tiff[at + 1];
    };
    const auto u32 = [&](std::size_t at) -> std::uint32_t {
        return little ? u16(at) | u16(at + 2) << 16 : u16(at) << 16 | u16(at + 2);
    };
    if (u16(2) != 42) return 1;
    const std::size_t ifd = u32(4);
    if (ifd > tiff.size() || tiff.size() - ifd < 2) return 1;
    const std::size_t entries = u16(ifd);
    constexpr std::size_t kEntryBytes = 12;
    if ((tiff.size() - ifd - 2) / kEntryBytes < entries) return 1;
    constexpr std::uint32_t kOrientationTag = 0x0112, kShort = 3;
    for (std::size_t i = 0; i < entries; ++i) {
        const std::size_t at = ifd + 2 + i * kEntryBytes;
        if (u16(at) != kOrientationTag) continue;
        if (u16(at + 2) != kShort || u32(at + 4) != 1) return 1;
        const std::uint32_t value = u16(at + 8);
        return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
    }
    return 1;
}

ImageFile::ImageFile() : state_(std::make_unique<State>()) {}
ImageFile::~ImageFile() = default;

std::string ImageFile::open(const std::string& path) {
    state_ = std::make_unique<State>();
    if (const ReadError error = OpenForReading(path, state_->file)) {
        if (error.kind == ReadFailure::Missing) return "there is no such file";
        if (error.kind == ReadFailure::NotRegular) return "it is not a regular file";
        return error.reason;
    }
    state_->fromFile = true;
    return start();
}

std::string ImageFile::openBytes(std::span<const std::uint8_t> bytes) {
    state_ = std::make_unique<State>();
    state_->bytes = bytes;
    return start();
}

std::string ImageFile::start() {
    State& s = *state_;
    std::uint8_t head[kPngSizeEnd] = {};
    std::size_t got = 0;
    if (s.fromFile) {
        ReadError error;
        got = ReadStart(s.file, head, error);
        if (error) return error.reason;
    } else {
        got = std::min(s.bytes.size(), sizeof head);
        std::copy_n(s.bytes.data(), got, head);
    }
    const std::span<const std::uint8_t> start(head, got);
    if (StartsAsPng(start)) {
        s.isPng = true;
        if (std::string why = RefusedPngHeader(start); !why.empty()) return why;
        s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &s, PngError, PngWarning);
        if (s.png) s.info = png_create_info_struct(s.png);
        if (!s.png || !s.info) return "there is not enough memory for it";
        if (!PngStart(&s)) return std::string("it could not be read: ") + s.message;
    } else if (StartsAsJpeg(start)) {
        s.input.resize(kInputBytes);
        if (!JpegStart(&s)) return std::string("it could not be read: ") + s.message;
    } else {
        return "it is not a PNG or JPEG image";
    }
    const bool turned = s.orientation >= 5;
    s.width = turned ? s.sourceHeight : s.sourceWidth;
    s.height = turned ? s.sourceWidth : s.sourceHeight;
    if (s.width < 1 || s.height < 1) return "it is not a PNG or JPEG image";
    return RefusedSize(s.width, s.height);
}

bool ImageFile::isJpeg() const {
    return !state_->isPng;
}

int ImageFile::width() const {
    return state_->width;
}

int ImageFile::height() const {
    return state_->height;
}

std::string ImageFile::decode(int rows, std::uint8_t* dest, std::ptrdiff_t stride,
                              ImagePixels pixels) {
    State& s = *state_;
    if (s.decoded || (!s.png && !s.jpegMade) || s.width < 1) return "it has been decoded already";
    s.decoded = true;
    rows = std::clamp(rows, 1, s.height);
    bool ok = false;
    try {
        if (s.png) {
            s.row.resize(s.pngRowBytes);
            if (s.pngInterlaced && !InterlacedInPlace(s, pixels)) {
                s.whole.resize(s.pngRowBytes * static_cast<std::size_t>(rows));
            }
        } else {
            s.row.resize(static_cast<std::size_t>(s.sourceWidth) * 3);
        }
        ok = s.png ? PngRows(&s, rows, dest, stride, pixels)
                   : JpegRows(&s, rows, dest, stride, pixels);
    } catch (const std::bad_alloc&) {
        return "there is not enough memory for it";  // the buffers, or rowDone's
    }
    if (!ok) return std::string("it could not be read: ") + s.message;
    return {};
}

bool ImageFile::givesRowsInOrder() const {
    const State& s = *state_;
    return s.png ? !s.pngInterlaced : s.orientation <= 2;
}

std::string ImageFile::decodeRows(int rows, std::uint8_t* row,
                                  const std::function<void(int)>& rowDone) {
    if (!givesRowsInOrder()) return "its rows do not come in order";
    // Every shown row lands on the same one: a stride of 0.
    state_->rowDone = &rowDone;
    std::string why = decode(rows, row, 0, ImagePixels::Rgb);
    state_->rowDone = nullptr;
    return why;
}

}  // namespace karvo
