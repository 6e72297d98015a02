// The PNG image of the whole Canvas: IHDR, IDAT and IEND only, 8 bits a channel, no
// interlace, filter None on every row, zlib level 9.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "engine/image.h"
#include "files/atomic_file.h"
#include "files/file_outcome.h"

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

}  // namespace karvo
