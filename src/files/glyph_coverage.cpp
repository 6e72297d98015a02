// The coverage table of the VGA font, as data.
#include "files/glyph_coverage.h"

namespace karvo {

// Made once from default8x16.psf.gz of Debian's console-data package (2:1.12-9), the IBM VGA
// font in code page 437 order (its Unicode table agrees with cp437.cpp for every byte but 0,
// the empty glyph): for each of the 256 glyphs, the set bits of its 16 rows of 8 pixels.
// The shades give 32, 64 and 96, the full block 128, the half blocks 72 (lower) and 56
// (upper), since the font draws the lower one from row 7.
// clang-format off
const std::array<std::uint8_t, 256> kGlyphCoverage = {
      0,  36,  68,  41,  25,  36,  42,  12, 116,  20, 108,  37,  36,  34,  52,  34,  // 0x00
     37,  37,  30,  36,  51,  44,  28,  36,  26,  26,  15,  15,  13,  20,  31,  31,  // 0x10
      0,  24,  14,  42,  43,  22,  41,   8,  20,  20,  24,  14,   8,   6,   4,  14,  // 0x20
     48,  27,  32,  32,  34,  34,  36,  27,  43,  35,   8,  10,  18,  12,  18,  25,  // 0x30
     47,  39,  45,  30,  42,  40,  34,  37,  43,  24,  30,  42,  30,  52,  49,  42,  // 0x40
     35,  50,  44,  35,  34,  41,  38,  48,  36,  32,  38,  24,  21,  24,  12,   8,  // 0x50
      6,  28,  36,  24,  36,  29,  28,  40,  37,  21,  31,  36,  23,  43,  29,  30,  // 0x60
     38,  38,  24,  25,  26,  29,  26,  36,  26,  39,  28,  23,  18,  23,  10,  27,  // 0x70
     37,  33,  35,  36,  32,  34,  38,  28,  37,  33,  35,  21,  27,  23,  39,  44,  // 0x80
     39,  35,  45,  38,  34,  36,  39,  35,  42,  42,  41,  34,  35,  38,  50,  36,  // 0x90
     34,  23,  36,  35,  39,  55,  23,  19,  25,  15,  15,  40,  41,  24,  20,  20,  // 0xA0
     32,  64,  96,  32,  35,  38,  66,  39,  28,  66,  64,  47,  35,  35,  22,  21,  // 0xB0
     19,  22,  24,  35,   8,  38,  38,  65,  33,  45,  35,  47,  64,  16,  66,  26,  // 0xC0
     36,  32,  40,  34,  22,  28,  38,  68,  44,  19,  21, 128,  72,  64,  64,  56,  // 0xD0
     32,  40,  29,  35,  32,  29,  31,  22,  36,  37,  41,  35,  30,  38,  25,  37,  // 0xE0
     21,  22,  20,  20,  35,  31,  14,  20,  14,   4,   2,  34,  24,  19,  35,   0,  // 0xF0
};
// clang-format on

}  // namespace karvo
