#include "test_support.h"

#include <png.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <random>

#include "model/palette.h"

namespace karvo::test {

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

BuiltTiles TilesOf(const Ramp& ramp) {
    BuiltTiles built;
    BuildStepTiles(ramp, ShadeMaskImages(), built.strip, built.table);
    return built;
}

Image CellBlock(const Image& canvas, int cx, int cy) {
    Image block(8, 16);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 8; ++x) block.setPixel(x, y, canvas.pixel(8 * cx + x, 16 * cy + y));
    }
    return block;
}

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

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

std::unique_ptr<Picture> PictureA() {
    auto picture = std::make_unique<Picture>();
    for (Cell& c : picture->cells()) c.step = 3;
    return picture;
}

std::unique_ptr<Picture> PictureB() {
    auto picture = std::make_unique<Picture>();
    for (Cell& c : picture->cells()) c.colourD = 0xFFFFFF;
    return picture;
}

std::uint64_t Fingerprint(const std::vector<std::uint8_t>& bytes) {
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (std::uint8_t b : bytes) hash = (hash ^ b) * 1099511628211ull;
    return hash;
}

std::int32_t C(int index) {
    return static_cast<std::int32_t>(kPalette[static_cast<std::size_t>(index)]);
}

DecodedPng DecodePng(const std::filesystem::path& path) {
    DecodedPng decoded;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return decoded;
    decoded.alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = decoded.alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    decoded.bytes.resize(PNG_IMAGE_SIZE(image));
    decoded.ok = png_image_finish_read(&image, nullptr, decoded.bytes.data(), 0, nullptr) != 0;
    decoded.width = static_cast<int>(image.width);
    decoded.height = static_cast<int>(image.height);
    return decoded;
}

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

long ResidentKb(bool peak) {
    std::ifstream status("/proc/self/status");
    const std::string field = peak ? "VmHWM:" : "VmRSS:";
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(field.size()));
    }
    return -1;
}

InFreshFolder::InFreshFolder()
    : previous_(std::filesystem::current_path()),
      owned_(std::make_unique<TempDir>()),
      path_(owned_->path()) {
    std::filesystem::current_path(path_);
}

InFreshFolder::InFreshFolder(const std::filesystem::path& existing)
    : previous_(std::filesystem::current_path()), path_(existing) {
    std::filesystem::current_path(path_);
}

InFreshFolder::~InFreshFolder() {
    std::filesystem::current_path(previous_);
}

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
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> NamesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

SmallDisk::SmallDisk(std::size_t kilobytes) {
    if (geteuid() != 0) return;
    const std::string options = "size=" + std::to_string(kilobytes) + "k";
    mounted_ = mount("karvo-test", dir_.path().c_str(), "tmpfs", 0, options.c_str()) == 0;
}

bool SmallDisk::remountReadOnly() {
    const std::string where = dir_.path().string();
    return mount("karvo-test", where.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

void SmallDisk::fill(std::size_t leave) {
    const std::filesystem::space_info space = std::filesystem::space(dir_.path());
    if (space.available <= leave) return;
    std::ofstream out(dir_.path() / "filler", std::ios::binary);
    const std::vector<char> block(4096, 'f');
    for (std::size_t left = space.available - leave; left >= block.size(); left -= block.size())
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
}

SmallDisk::~SmallDisk() {
    if (mounted_) umount2(dir_.path().c_str(), MNT_DETACH);
}

}  // namespace karvo::test
