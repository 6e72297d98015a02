// The PNG image of the Canvas: IHDR, IDAT and IEND only, 8 bits a channel, no interlace, filter
// None on every row, zlib level 9; or in its compact form indexed (with PLTE) and level 6.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "engine/image.h"
#include "files/atomic_file.h"
#include "files/file_outcome.h"
#include "model/cell.h"

namespace karvo {

enum class PngPixels {
    Rgb,   // colour type 2
    Rgba,  // colour type 6, every pixel opaque
};

// The window layouts by name, compact first, and the pixels of each one's PNG: the wide
// window writes the alpha of its surface, which is opaque.
struct LayoutPixels {
    std::string_view layout;
    PngPixels pixels;
};
inline constexpr std::array<LayoutPixels, 2> kLayoutPixels = {
    {{"compact", PngPixels::Rgb}, {"wide", PngPixels::Rgba}}};

// Encodes the image's first rows (all of them unless height says fewer), top row first, into
// a file that replaces path only when complete.
FileOutcome ExportPng(const std::string& path, const Image& snapshot, PngPixels pixels,
                      WriteTarget target = WriteTarget::ReplaceRegular, int height = -1);

struct PngOptions {
    PngPixels pixels = PngPixels::Rgb;
    int rows = kVisibleRows;  // Cell rows from the top
    // The smallest quick form: indexed, 4 bits a pixel, when every colour shown is one of the
    // 16, and a faster zlib level. The same pixels once decoded.
    bool compact = false;
    WriteTarget target = WriteTarget::ReplaceRegular;
};

// The picture's first rows as the Canvas shows them, drawn one Cell row at a time as the
// encoder takes them; without compact, the very bytes ExportPng writes of the drawn Canvas.
FileOutcome ExportPicturePng(const std::string& path, const Picture& picture,
                             const PngOptions& options);

}  // namespace karvo
