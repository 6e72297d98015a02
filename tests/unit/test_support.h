// Helpers shared by every test program: short printing and comparisons of pictures, images
// and bytes, images as character grids, temporary folders, and a small tmpfs for full-disk
// cases.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/blocks.h"
#include "engine/image.h"
#include "engine/shading_state.h"
#include "engine/step_tiles.h"
#include "model/cell.h"

namespace karvo {

// What gtest prints of these in a failure, in place of their bytes: a Cell as its Step and
// four colours, the larger ones as a count of what is not zero, the first few, and a hash.
void PrintTo(const Cell& cell, std::ostream* os);
void PrintTo(const Picture& picture, std::ostream* os);
void PrintTo(const Block& block, std::ostream* os);
void PrintTo(const Image& image, std::ostream* os);

}  // namespace karvo

namespace karvo::test {

// Comparisons whose failure names the first difference, both values there, and how many
// differ: EXPECT_TRUE(test::SamePicture(a, b)).
testing::AssertionResult SamePicture(const Picture& a, const Picture& b);
testing::AssertionResult SameBlock(const Block& a, const Block& b);
// Cells row by row, width to a row, so that a difference is named by its (x, y).
testing::AssertionResult SameCells(std::span<const Cell> a, std::span<const Cell> b, int width);
testing::AssertionResult SameImage(const Image& a, const Image& b);
testing::AssertionResult SameBytes(std::span<const std::uint8_t> a,
                                   std::span<const std::uint8_t> b);
// Files by name, as a folder's names and bytes.
testing::AssertionResult SameFiles(const std::map<std::string, std::vector<std::uint8_t>>& a,
                                   const std::map<std::string, std::vector<std::uint8_t>>& b);

// The Canvas a fresh drawing of the picture gives, every pixel drawn.
std::unique_ptr<Image> CanvasOf(const Picture& picture);
// The state's Preview, and its Canvas over Cell rows top..bottom, are what a fresh drawing of
// its Picture gives.
testing::AssertionResult DrawnFromThePicture(const ShadingState& state, int top = 0,
                                             int bottom = kVisibleRows - 1);

// Rows of the image region, one character per pixel, from a colour-to-character key;
// colours missing from the key show as '?'.
std::vector<std::string> Grid(const Image& image, int x, int y, int w, int h,
                              const std::map<Colour, char>& key);

// The tiles and the strip that a Ramp builds, as the program builds them: what a test
// expects to see after the Ramp changed.
struct BuiltTiles {
    TileTable table;
    Image strip{kStripWidth, kStripHeight};
};
BuiltTiles TilesOf(const Ramp& ramp);

// The 8 x 16 block of Cell (cx, cy) on a Canvas.
Image CellBlock(const Image& canvas, int cx, int cy);

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// A fixed picture of Steps 0..11 and Palette colours, the same in every build and run, and
// a fingerprint of file bytes: together they pin the bytes that every writer must give.
std::unique_ptr<Picture> FixedPicture();
std::uint64_t Fingerprint(const std::vector<std::uint8_t>& bytes);
constexpr std::uint64_t kFixedProjectFingerprint = 8314224540194353562ull;
constexpr std::uint64_t kFixedAnsiFingerprint = 3395813852086349423ull;

// A Palette entry as a Cell holds it, for tables of Cells: C(6) is brown.
std::int32_t C(int index);

// A PNG file as libpng reads it: its size, whether it has an alpha channel, and its pixels
// as R, G, B (and A) bytes in the file's own format. ok is false when it could not be read.
struct DecodedPng {
    bool ok = false;
    int width = 0;
    int height = 0;
    bool alpha = false;
    std::vector<std::uint8_t> bytes;
};
DecodedPng DecodePng(const std::filesystem::path& path);
// The bytes DecodePng gives for the image's first rows: R, G, B, and an opaque A.
std::vector<std::uint8_t> PngBytesOf(const Image& image, bool alpha, int rows);

// Two whole pictures that differ in every Cell, for tests that tell which one a file holds:
// A has Step 3 everywhere, B colour D white everywhere.
std::unique_ptr<Picture> PictureA();
std::unique_ptr<Picture> PictureB();

// What a folder holds, sorted.
std::vector<std::string> NamesIn(const std::filesystem::path& folder);

// A fresh folder under the system's temporary folder, removed at the end of the test.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    std::vector<std::string> names() const { return NamesIn(path_); }

  private:
    std::filesystem::path path_;
};

// A fresh folder (or the given one, left in place) that is the current directory for the
// object's lifetime.
class InFreshFolder {
  public:
    InFreshFolder();
    explicit InFreshFolder(const std::filesystem::path& existing);
    ~InFreshFolder();
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path previous_;
    std::unique_ptr<TempDir> owned_;
    std::filesystem::path path_;
};

// The process's resident memory (VmRSS), or its peak (VmHWM), in kilobytes; -1 when unknown.
long ResidentKb(bool peak = false);

// A tmpfs of a few kilobytes mounted for the test; only root can mount one.
class SmallDisk {
  public:
    explicit SmallDisk(std::size_t kilobytes);
    ~SmallDisk();
    bool mounted() const { return mounted_; }
    const std::filesystem::path& path() const { return dir_.path(); }
    bool remountReadOnly();
    // Fills the disk with one file until about `leave` bytes are free.
    void fill(std::size_t leave);

  private:
    TempDir dir_;
    bool mounted_ = false;
};

}  // namespace karvo::test
