/*
 * Shared test helpers: gtest printers that summarise Cells, Pictures, Blocks and Images instead of
 * dumping every value, and assertions that compare Cells, pixel rows, bytes and named sets of
 * files, reporting how many differ and where the first one is. The printers and the assertions
 * share Hex, Counted and CellText, so a printed value and a failure message read alike.
 * DrawnFromThePicture redraws a state's picture into a reused scratch Canvas and checks that the
 * state shows the same pixels. Builders make fixed pictures, tile sets, PNG byte layouts and
 * temporary working folders.
 */
#include "test_support.h"

#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <ostream>
#include <random>
#include <sstream>

#include "engine/render.h"
#include "model/palette.h"

namespace karvo {
namespace {

// A value as the file stores it, in hex: a foreign one shows all its bits.
std::string Hex(std::uint32_t value, int digits) {
    // setw is only a minimum width, so a value wider than `digits` prints in full; for example,
    // Hex(0xAB, 6) gives "0000AB".
    std::ostringstream out;
    out << std::hex << std::uppercase << std::setfill('0') << std::setw(digits) << value;
    return out.str();
}

// Each colour is cast to uint32 before printing, so a negative one shows all eight hex digits. A
// space goes before every colour except the first, which is found by the text still ending in '['.
std::string CellText(const Cell& c) {
    std::string text = "Step " + std::to_string(c.step) + " [";
    for (const std::int32_t colour : {c.colourA, c.colourB, c.colourC, c.colourD}) {
        if (text.back() != '[') text += ' ';
        text += Hex(static_cast<std::uint32_t>(colour), 6);
    }
    return text + "]";
}

// "1 Cell", "2 Cells".
std::string Counted(long count, const std::string& what) {
    // Only a count of exactly 1 drops the "s", so 0 gives "0 Cells".
    return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

// Hashes the raw bytes; the printers keep only the low 32 bits, while Fingerprint keeps all 64.
std::uint64_t HashOf(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

// How many Cells are not zero, the first few with their (x, y), and a hash of them all.
void PrintCells(std::span<const Cell> cells, int width, std::ostream* os) {
    // A Cell's (x, y) comes from its index: with width 10, index 23 is (3, 2). The hash covers
    // every Cell, zero ones included, so two pictures that agree in their first few non-zero Cells
    // can still be told apart.
    constexpr int kShown = 3;
    int count = 0;
    std::string first;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (cells[i] == Cell{}) continue;
        if (count++ < kShown) {
            first += ", (" + std::to_string(i % static_cast<std::size_t>(width)) + ", " +
                     std::to_string(i / static_cast<std::size_t>(width)) + ") " +
                     CellText(cells[i]);
        }
    }
    *os << Counted(count, "Cell") << " not zero" << first << (count > kShown ? ", ..." : "")
        << "; hash "
        << Hex(static_cast<std::uint32_t>(HashOf(cells.data(), cells.size_bytes())), 8);
}

}  // namespace

// gtest finds these PrintTo overloads by argument lookup in namespace karvo and uses them in its
// failure messages.
void PrintTo(const Cell& cell, std::ostream* os) {
    *os << CellText(cell);
}

void PrintTo(const Picture& picture, std::ostream* os) {
    *os << "{picture: ";
    PrintCells(picture.cells(), kPictureColumns, os);
    *os << "}";
}

void PrintTo(const Block& block, std::ostream* os) {
    *os << "{" << block.width << " x " << block.height << " block: ";
    // The width is clamped to 1 so that a zero-wide block does not divide by zero when PrintCells
    // works out positions.
    PrintCells(block.cells, std::max(block.width, 1), os);
    *os << "}";
}

// Counts every non-black pixel and reports the first one in row-major order. The hash covers width
// times height Colours from the start of pixels().
void PrintTo(const Image& image, std::ostream* os) {
    long notBlack = 0;
    int firstX = -1, firstY = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == kBlack) continue;
            // The comma expression sets both coordinates, only when the first non-black pixel is
            // met.
            if (notBlack++ == 0) firstX = x, firstY = y;
        }
    }
    *os << "{" << image.width() << " x " << image.height()
        << " image: " << Counted(notBlack, "pixel") << " not black";
    if (notBlack > 0) {
        *os << ", the first (" << firstX << ", " << firstY << ") "
            << Hex(image.pixel(firstX, firstY), 6);
    }
    const std::size_t size = static_cast<std::size_t>(image.width()) *
                             static_cast<std::size_t>(image.height()) * sizeof(Colour);
    *os << "; hash " << Hex(static_cast<std::uint32_t>(HashOf(image.pixels().data(), size)), 8)
        << "}";
}

}  // namespace karvo

namespace karvo::test {

namespace {

// How many of the first `common` values are not the same, and the index of the first.
struct Differences {
    // Left at zero when nothing differs, so `first` means something only when count is above zero.
    long count = 0;
    std::size_t first = 0;
};
template <typename T>
Differences DifferencesOf(std::span<const T> a, std::span<const T> b) {
    Differences d;
    for (std::size_t i = 0, common = std::min(a.size(), b.size()); i < common; ++i) {
        if (a[i] != b[i] && d.count++ == 0) d.first = i;
    }
    return d;
}

// The pixel rows top..bottom of two images of one size.
testing::AssertionResult SameRows(const Image& a, const Image& b, int top, int bottom) {
    // Both images are read at the same offsets using a's width, so b must have that width and at
    // least bottom + 1 rows. For example, with width 8, top 2 and a first difference at 13, the
    // pixel is (5, 3).
    const std::size_t width = static_cast<std::size_t>(a.width());
    const std::size_t begin = static_cast<std::size_t>(top) * width;
    const std::size_t size = static_cast<std::size_t>(bottom - top + 1) * width;
    const Differences d = DifferencesOf(std::span<const Colour>(a.pixels().data() + begin, size),
                                        std::span<const Colour>(b.pixels().data() + begin, size));
    if (d.count == 0) return testing::AssertionSuccess();
    const int firstX = static_cast<int>(d.first % width);
    const int firstY = top + static_cast<int>(d.first / width);
    testing::AssertionResult failure = testing::AssertionFailure();
    failure << Counted(d.count, "pixel") << " not the same, the first at (" << firstX << ", "
            << firstY << ")";
    // Only a Canvas-wide image is laid out in Cells, so only then is the Cell of the pixel named.
    if (a.width() == kCanvasWidth) {
        failure << " in Cell (" << firstX / kTileWidth << ", " << firstY / kTileHeight << ")";
    }
    return failure << ": " << Hex(a.pixel(firstX, firstY), 6) << " vs "
                   << Hex(b.pixel(firstX, firstY), 6);
}

}  // namespace

// A size mismatch is reported before any Cell is compared. The width only turns an index into (x,
// y) and is clamped to 1.
testing::AssertionResult SameCells(std::span<const Cell> a, std::span<const Cell> b, int width) {
    if (a.size() != b.size()) {
        return testing::AssertionFailure()
               << Counted(static_cast<long>(a.size()), "Cell") << " vs " << b.size();
    }
    const auto [count, first] = DifferencesOf(a, b);
    if (count == 0) return testing::AssertionSuccess();
    const std::size_t w = static_cast<std::size_t>(std::max(width, 1));
    return testing::AssertionFailure()
           << Counted(count, "Cell") << " not the same, the first at (" << first % w << ", "
           << first / w << "): " << CellText(a[first]) << " vs " << CellText(b[first]);
}

testing::AssertionResult SamePicture(const Picture& a, const Picture& b) {
    return SameCells(a.cells(), b.cells(), kPictureColumns);
}

testing::AssertionResult SameBlock(const Block& a, const Block& b) {
    // The dimensions are checked first, so Cells are only compared between blocks of the same
    // shape.
    if (a.width != b.width || a.height != b.height) {
        return testing::AssertionFailure() << "a " << a.width << " x " << a.height << " block vs "
                                           << b.width << " x " << b.height;
    }
    return SameCells(a.cells, b.cells, a.width);
}

testing::AssertionResult SameImage(const Image& a, const Image& b) {
    // Checks the size first, then compares every row through SameRows.
    if (a.width() != b.width() || a.height() != b.height()) {
        return testing::AssertionFailure() << "a " << a.width() << " x " << a.height()
                                           << " image vs " << b.width() << " x " << b.height();
    }
    return SameRows(a, b, 0, a.height() - 1);
}

// Passes only when no common byte differs and the lengths match; if the shorter one is a prefix of
// the longer, the message says so instead of naming an offset.
testing::AssertionResult SameBytes(std::span<const std::uint8_t> a,
                                   std::span<const std::uint8_t> b) {
    const std::size_t common = std::min(a.size(), b.size());
    const auto [count, first] = DifferencesOf(a, b);
    if (count == 0 && a.size() == b.size()) return testing::AssertionSuccess();
    testing::AssertionResult failure = testing::AssertionFailure();
    failure << Counted(static_cast<long>(a.size()), "byte") << " vs " << b.size();
    if (count == 0) return failure << ", the same up to the shorter one's end";
    return failure << "; " << count << " not the same in the first " << common
                   << ", the first at offset " << first << ": 0x" << Hex(a[first], 2) << " vs 0x"
                   << Hex(b[first], 2);
}

// Names are the union of both maps, sorted so the failure reported is the alphabetically first bad
// name. It stops at the first name that is missing or different.
testing::AssertionResult SameFiles(const std::map<std::string, std::vector<std::uint8_t>>& a,
                                   const std::map<std::string, std::vector<std::uint8_t>>& b) {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : a) names.push_back(name);
    for (const auto& [name, bytes] : b) {
        if (!a.contains(name)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const auto ia = a.find(name), ib = b.find(name);
        if (ia == a.end() || ib == b.end()) {
            return testing::AssertionFailure()
                   << name << " only in the " << (ia == a.end() ? "second" : "first");
        }
        if (testing::AssertionResult same = SameBytes(ia->second, ib->second); !same) {
            return testing::AssertionFailure() << name << ": " << same.message();
        }
    }
    return testing::AssertionSuccess();
}

// Redraws the whole picture at once; the preview is thrown away and only the Canvas is kept, on
// the heap.
std::unique_ptr<Image> CanvasOf(const Picture& picture) {
    auto canvas = std::make_unique<Image>(kCanvasWidth, kCanvasHeight);
    Image preview(kPreviewWidth, kPreviewHeight);
    RedrawPictureNow(picture, *canvas, preview);
    return canvas;
}

testing::AssertionResult DrawnFromThePicture(const ShadingState& state, int top, int bottom) {
    // One scratch Canvas for every check: a fresh 40 MB one costs its pages each time.
    static Image* const canvas = new Image(kCanvasWidth, kCanvasHeight);
    Image preview(kPreviewWidth, kPreviewHeight);
    RedrawPictureNow(state.picture, *canvas, preview);
    if (testing::AssertionResult same = SameImage(state.preview, preview); !same) {
        return testing::AssertionFailure() << "the Preview: " << same.message();
    }
    const int firstPixel = top * kTileHeight, lastPixel = (bottom + 1) * kTileHeight - 1;
    const Image& drawn = state.canvas.drawn(firstPixel, lastPixel);
    if (testing::AssertionResult same = SameRows(drawn, *canvas, firstPixel, lastPixel); !same) {
        return testing::AssertionFailure()
               << "the Canvas, Cell rows " << top << " to " << bottom << ": " << same.message();
    }
    return testing::AssertionSuccess();
}

// Gives one string per pixel row, left to right. A colour missing from the key becomes '?', so an
// unexpected colour shows in the expected-versus-actual rows.
std::vector<std::string> Grid(const Image& image, int x, int y, int w, int h,
                              const std::map<Colour, char>& key) {
    std::vector<std::string> rows;
    for (int r = 0; r < h; ++r) {
        std::string row;
        for (int c = 0; c < w; ++c) {
            const auto it = key.find(image.pixel(x + c, y + r));
            row += it == key.end() ? '?' : it->second;
        }
        rows.push_back(row);
    }
    return rows;
}

// Builds with freshly made masks, returned by value for comparison.
BuiltTiles TilesOf(const Ramp& ramp) {
    BuiltTiles built;
    BuildStepTiles(ramp, ShadeMaskImages(), built.strip, built.table);
    return built;
}

// Copies the 8 by 16 pixels of Cell (cx, cy); for example, Cell (2, 1) starts at Canvas pixel (16,
// 16).
Image CellBlock(const Image& canvas, int cx, int cy) {
    Image block(8, 16);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 8; ++x) block.setPixel(x, y, canvas.pixel(8 * cx + x, 16 * cy + y));
    }
    return block;
}

// Binary mode keeps every byte as it is in the file, with no newline translation.
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces any existing file with exactly these bytes.
void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// The seed is fixed, so every call and every run gives the same picture. The Step is taken modulo
// 12, giving 0 to 11, and each colour takes a different shift of the same seed modulo 16 to pick a
// palette entry.
std::unique_ptr<Picture> FixedPicture() {
    auto picture = std::make_unique<Picture>();
    std::uint32_t seed = 12345;
    for (Cell& c : picture->cells()) {
        seed = seed * 1103515245u + 12345u;
        c.step = static_cast<std::int32_t>((seed >> 16) % 12);
        c.colourA = static_cast<std::int32_t>(kPalette[(seed >> 8) % 16]);
        c.colourB = static_cast<std::int32_t>(kPalette[(seed >> 12) % 16]);
        c.colourC = static_cast<std::int32_t>(kPalette[(seed >> 20) % 16]);
        c.colourD = static_cast<std::int32_t>(kPalette[(seed >> 24) % 16]);
    }
    return picture;
}

// Every Cell gets Step 3; the colours keep their default values.
std::unique_ptr<Picture> PictureA() {
    auto picture = std::make_unique<Picture>();
    for (Cell& c : picture->cells()) c.step = 3;
    return picture;
}

// Only colourD is set, to white, in every Cell; the Steps stay at their default.
std::unique_ptr<Picture> PictureB() {
    auto picture = std::make_unique<Picture>();
    for (Cell& c : picture->cells()) c.colourD = 0xFFFFFF;
    return picture;
}

// The full 64-bit hash of the bytes, unlike the printers, which keep 32 bits.
std::uint64_t Fingerprint(const std::vector<std::uint8_t>& bytes) {
    return HashOf(bytes.data(), bytes.size());
}

// A palette entry as the int32 that the Cell colour fields hold.
std::int32_t C(int index) {
    return static_cast<std::int32_t>(kPalette[static_cast<std::size_t>(index)]);
}

// Uses libpng's simplified reading API. It asks for 8-bit RGB or RGBA according to the file's own
// alpha flag, with stride 0 for packed rows. The width and height are filled in even when the
// final read fails, so callers should check ok.
DecodedPng DecodePng(const std::filesystem::path& path) {
    DecodedPng decoded;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.string().c_str())) return decoded;
    decoded.alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = decoded.alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    decoded.bytes.resize(PNG_IMAGE_SIZE(image));
    decoded.ok = png_image_finish_read(&image, nullptr, decoded.bytes.data(), 0, nullptr) != 0;
    decoded.width = static_cast<int>(image.width);
    decoded.height = static_cast<int>(image.height);
    return decoded;
}

// Lays out the first `rows` rows as DecodePng returns them, RGB with an opaque alpha of 255 when
// asked, so a decoded file can be compared with an Image byte for byte.
std::vector<std::uint8_t> PngBytesOf(const Image& image, bool alpha, int rows) {
    std::vector<std::uint8_t> bytes;
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const Colour c = image.pixel(x, y);
            bytes.push_back(static_cast<std::uint8_t>(RedOf(c)));
            bytes.push_back(static_cast<std::uint8_t>(GreenOf(c)));
            bytes.push_back(static_cast<std::uint8_t>(BlueOf(c)));
            if (alpha) bytes.push_back(255);
        }
    }
    return bytes;
}

// The previous folder is taken before the change, so the destructor can go back to it.
InFreshFolder::InFreshFolder()
    : previous_(std::filesystem::current_path()),
      owned_(std::make_unique<TempDir>()),
      path_(owned_->path()) {
    std::filesystem::current_path(path_);
}

// Owns no TempDir, so the existing folder is left in place afterwards.
InFreshFolder::InFreshFolder(const std::filesystem::path& existing)
    : previous_(std::filesystem::current_path()), path_(existing) {
    std::filesystem::current_path(path_);
}

InFreshFolder::~InFreshFolder() {
    // The destructor body runs before the members are destroyed, so the working folder is restored
    // before the owned TempDir removes its folder.
    std::filesystem::current_path(previous_);
}

// The process id, a per-process counter and a random number together keep folders apart across
// parallel processes and repeated uses in one process.
TempDir::TempDir() {
    static std::atomic<int> counter{0};
    std::random_device seed;
    path_ = std::filesystem::temp_directory_path() /
            ("karvo-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" +
             std::to_string(seed()));
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ignored);
}

// Returns bare file names from this folder only, not from subfolders. They are sorted because
// directory_iterator gives no fixed order.
std::vector<std::string> NamesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace karvo::test
