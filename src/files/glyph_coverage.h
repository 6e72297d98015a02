// How much of its 8 x 16 cell each code page 437 glyph covers in the standard VGA font: the
// share of the foreground a glyph shows, for reading art into Levels.
#pragma once

#include <array>
#include <cstdint>

namespace karvo {

constexpr int kGlyphCellPixels = 8 * 16;  // 128

// The pixels of the foreground in each glyph, by byte.
extern const std::array<std::uint8_t, 256> kGlyphCoverage;

}  // namespace karvo
