// Looks of glyphs and the Cells they make.
#include "files/imported_cell.h"

#include "files/cp437.h"
#include "files/glyph_coverage.h"

namespace karvo {
namespace {

// With the 128-pixel cell this makes each Level a step of 32 foreground pixels, and NearestLevel
// and BlockElementPixels both measure shares in these units.
constexpr int kLevelPixels = kGlyphCellPixels / 4;  // 32: one quarter of the cell

// Every byte first gets the Level nearest its VGA coverage, marked not exact. The blanks, the
// three shades and the full block are overwritten afterwards as exact, so those assignments must
// stay after the loop.
std::array<GlyphLook, 256> MakeGlyphLooks() {
    std::array<GlyphLook, 256> looks{};
    for (std::size_t byte = 0; byte < looks.size(); ++byte) {
        looks[byte] = {NearestLevel(kGlyphCoverage[byte]), false, false};
    }
    for (const std::uint8_t blank : {0x00, 0x20, 0xFF}) looks[blank] = {0, false, true};
    looks[0xB0] = {1, false, true};
    looks[0xB1] = {2, false, true};
    looks[0xB2] = {3, false, true};
    // The full block keeps level 0 but sets solidForeground, so ImportedCell shows the foreground
    // alone instead of a 4/4 share.
    looks[0xDB] = {0, true, true};
    return looks;
}

// The pixels of the block elements that code page 437 has no glyph for, drawn as their names
// say: eighths of the cell from the bottom or the left, and quadrants.
int BlockElementPixels(char32_t c) {
    constexpr int kEighth = kGlyphCellPixels / 8;
    // The lower eighths: the distance from the upper half block counts the eighths. For example,
    // the lower three eighths gives 3 * 16 = 48 pixels, and NearestLevel(48) = (48 + 15) / 32 = 1.
    if (c >= U'▁' && c <= U'▇') return static_cast<int>(c - U'▀') * kEighth;
    // The left eighths run downwards from seven eighths, so the count is taken back from the right
    // half block. The left seven eighths gives 7 * 16 = 112 pixels, which is Level 3.
    if (c >= U'▉' && c <= U'▏') return static_cast<int>(U'▐' - c) * kEighth;
    switch (c) {
        case U'▔':
        case U'▕':
            return kEighth;
        // One quadrant is 32 pixels, Level 1; two diagonal quadrants are 64, Level 2; three are
        // 96, and (96 + 15) / 32 gives Level 3.
        case U'▖':
        case U'▗':
        case U'▘':
        case U'▝':
            return kLevelPixels;
        case U'▚':
        case U'▞':
            return 2 * kLevelPixels;
        case U'▙':
        case U'▛':
        case U'▜':
        case U'▟':
            return 3 * kLevelPixels;
        default:
            // -1 tells LookOfCharacter that the character is none of these block elements.
            return -1;
    }
}

}  // namespace

int NearestLevel(int pixels) {
    // Adding 15 before dividing by 32 rounds to the nearest Level, with ties going down: 16 gives
    // 0 and 17 gives 1. 128 gives 4, which the clamp brings back to 3.
    const int level = (pixels + kLevelPixels / 2 - 1) / kLevelPixels;
    return level < 0 ? 0 : (level > kLevelCount - 1 ? kLevelCount - 1 : level);
}

GlyphLook LookOfGlyph(std::uint8_t byte) {
    // The table is built once, on the first call, and then shared by every call.
    static const std::array<GlyphLook, 256> kLooks = MakeGlyphLooks();
    return kLooks[byte];
}

GlyphLook LookOfCharacter(char32_t c) {
    // The code page glyph is tried first, then the block elements. Anything else keeps only the
    // Level of '?' and is marked not exact.
    if (const int byte = Cp437GlyphOf(c); byte >= 0)
        return LookOfGlyph(static_cast<std::uint8_t>(byte));
    if (const int pixels = BlockElementPixels(c); pixels >= 0)
        return {NearestLevel(pixels), false, false};
    return {LookOfGlyph('?').level, false, false};
}

Cell ImportedCell(Colour background, Colour foreground, const GlyphLook& look, const Ramp& ramp) {
    // The full block is a blank in its foreground.
    const Colour first = look.solidForeground ? foreground : background;
    // With solidForeground both colours are the foreground, so Level 0 already shows it in full.
    const int level = look.solidForeground ? 0 : look.level;
    const StepColours wanted{first, foreground};
    // The Steps tried are level, level + kLevelCount, and so on below kStepCount. The first whose
    // colours under the Ramp equal the wanted pair is used, with the Ramp's four colours.
    for (int step = level; step < kStepCount; step += kLevelCount) {
        if (ColoursOfStep(step, ramp) == wanted) {
            const auto& c = ramp.colours;
            return {step, static_cast<std::int32_t>(c[0]), static_cast<std::int32_t>(c[1]),
                    static_cast<std::int32_t>(c[2]), static_cast<std::int32_t>(c[3])};
        }
    }
    // When no Step of the Ramp matches, the Cell keeps the Level as its Step and carries its own
    // colours: A is the first colour, and B, C and D are the foreground.
    const auto b = static_cast<std::int32_t>(foreground);
    return {level, static_cast<std::int32_t>(first), b, b, b};
}

// All 16 x 16 x 5 Cells are made once, so cell() only indexes. For background 1, foreground 2 and
// Level 3 the index is (1 * 16 + 2) * 5 + 3 = 93.
ImportedCells::ImportedCells(const Ramp& ramp, const Palette& palette)
    : colours_(MakeAnsiColourTable(palette)) {
    for (int background = 0; background < 16; ++background) {
        for (int foreground = 0; foreground < 16; ++foreground) {
            for (int shape = 0; shape < kShapes; ++shape) {
                // Shape kLevelCount stands for the full block. exact is left at its default
                // because ImportedCell reads only level and solidForeground.
                const GlyphLook look{shape == kLevelCount ? 0 : shape, shape == kLevelCount};
                cells_[static_cast<std::size_t>((background * 16 + foreground) * kShapes + shape)] =
                    ImportedCell(colours_[static_cast<std::size_t>(background)],
                                 colours_[static_cast<std::size_t>(foreground)], look, ramp);
            }
        }
    }
}

}  // namespace karvo
