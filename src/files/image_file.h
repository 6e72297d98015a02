// Reading a PNG or JPEG image: its size from the header, then its first rows as 8-bit RGB, as
// the photograph is meant to be seen (its EXIF orientation applied), alpha over black. One
// decoder for karvo-export and the window's reference image; libpng and libjpeg underneath.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace karvo {

// 8192 x 8192: 64 megapixels. A larger image is refused from its header, before it is decoded.
constexpr std::int64_t kLargestImagePixels = std::int64_t{8192} * 8192;
// libpng takes no PNG wider or higher than this.
constexpr std::int64_t kLargestPngSide = 1000000;

// How a decoded pixel is stored.
enum class ImagePixels {
    Rgb,   // three bytes, red first
    Xrgb,  // one 32-bit word 0xFFRRGGBB in the machine's byte order (QImage's RGB32)
};

bool StartsAsJpeg(std::span<const std::uint8_t> bytes);

// One image file, opened and its header read, then decoded once.
class ImageFile {
  public:
    ImageFile();
    ~ImageFile();
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;

    // Opens the file (a regular file only, never waiting) and reads its header. Empty when it
    // is an image that may be decoded, else why not in a line ("it is not a PNG or JPEG
    // image", "it is 9000 x 9000 pixels, more than ...").
    std::string open(const std::string& path);
    // The same for bytes in memory, which must outlive the ImageFile.
    std::string openBytes(std::span<const std::uint8_t> bytes);

    bool isJpeg() const;
    // The size as shown, its orientation applied.
    int width() const;
    int height() const;

    // Decodes the first rows rows (1..height()) into dest, stride bytes from one row to the
    // next; only as much of the file as they need is decoded when the orientation allows.
    // Empty on success, else why it failed: a file that ends early or is damaged fails, and
    // dest then holds what was decoded, not all of it in dest's layout. Once only.
    std::string decode(int rows, std::uint8_t* dest, std::ptrdiff_t stride, ImagePixels pixels);

    // Whether decodeRows can hand the shown rows over one at a time from the top: a PNG that
    // is not interlaced, a JPEG shown as it is stored or mirrored.
    bool givesRowsInOrder() const;
    // As decode, for RGB, with every shown row decoded into row (width() pixels) in turn and
    // rowDone(y) called once row y is there; so the image is never held whole. Only when
    // givesRowsInOrder(), else it fails.
    std::string decodeRows(int rows, std::uint8_t* row, const std::function<void(int)>& rowDone);

    struct State;

  private:
    std::string start();
    std::unique_ptr<State> state_;
};

// The orientation (1..8) an EXIF block gives ("Exif\0\0" and its TIFF data, as JPEG's APP1
// holds it), 1 when it gives none or a wrong one.
int ExifOrientation(std::span<const std::uint8_t> exif);

}  // namespace karvo
