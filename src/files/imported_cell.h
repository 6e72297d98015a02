// The rule that turns a Cell of an ANSI file, a background, a foreground and a glyph, into a
// KARVO Cell: a Step of the current Ramp where one exports exactly that, else a ramp of its own.
#pragma once

#include <array>
#include <cstdint>

#include "files/ansi_export.h"
#include "model/cell.h"
#include "model/palette.h"
#include "model/step.h"

namespace karvo {

// What a glyph shows of its two colours, in the terms of a Cell.
struct GlyphLook {
    int level = 0;                 // 0..3: the share of the foreground, from none to 3/4
    bool solidForeground = false;  // the full block: the foreground alone
    bool exact = true;             // false: a glyph KARVO does not draw, given the nearest Level
    bool operator==(const GlyphLook&) const = default;
};

// A blank (NUL, space, 0xFF), a shade and the full block come in exactly; every other glyph
// takes the Level nearest to its coverage in the VGA font.
GlyphLook LookOfGlyph(std::uint8_t byte);

// A character of text for terminals: the code page 437 glyph it is; the block elements the
// code page lacks (eighths, quadrants) by their share of the cell; anything else as '?'.
GlyphLook LookOfCharacter(char32_t c);

// The Level nearest to a share of the cell's 128 pixels; halfway goes to the lower one.
int NearestLevel(int pixels);

// The Cell for a background and foreground colour and a look, for the Ramp.
Cell ImportedCell(Colour background, Colour foreground, const GlyphLook& look, const Ramp& ramp);

// The same rule for colours given as ANSI colour numbers 0..15, worked out in advance for one
// Ramp: a file's Cells are then table look-ups.
class ImportedCells {
  public:
    ImportedCells(const Ramp& ramp, const Palette& palette);
    const Cell& cell(int background, int foreground, const GlyphLook& look) const {
        const int shape = look.solidForeground ? kLevelCount : look.level;
        return cells_[static_cast<std::size_t>((background * 16 + foreground) * kShapes + shape)];
    }
    const AnsiColourTable& colours() const { return colours_; }

  private:
    static constexpr int kShapes = kLevelCount + 1;  // the four Levels and the full block
    AnsiColourTable colours_;
    std::array<Cell, 16 * 16 * kShapes> cells_{};
};

}  // namespace karvo
