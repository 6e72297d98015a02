// The cursor and the attributes of an ANSI file being read: where each glyph goes and in which
// colours, written into a Picture as Cells, and what the reading had to leave out or change.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "files/ansi_parser.h"
#include "files/imported_cell.h"
#include "model/cell.h"
#include "model/palette.h"

namespace karvo {

// What reading a file did beyond taking its Cells as they are.
struct AnsiReport {
    int rowsRead = 0;             // rows of the picture that the file writes glyphs in, to 1000
    int rowsCut = 0;              // rows past row 1000 that hold glyphs, left out
    int cellsCutRight = 0;        // Cells past column 80 of a wider file, left out
    int cellsApproximated = 0;    // Cells of the picture shown otherwise than the file shows them
    int glyphsApproximated = 0;   // of these, the glyph given the nearest Level
    int coloursApproximated = 0;  // of these, a colour outside the 16 given the nearest
    bool ice = false;             // iCE colours (bright backgrounds) on at some point
    bool terminalText = false;    // read as text for terminals (UTF-8), not as a DOS file
    // The smallest rectangle of visible Cells holding every glyph written (a pasted block);
    // right < left while none was.
    int writtenLeft = 0, writtenTop = 0, writtenRight = -1, writtenBottom = -1;
    bool operator==(const AnsiReport&) const = default;
};

struct AnsiScreenSetup {
    int width = kVisibleColumns;  // where rows wrap; past column 80 Cells are cut
    // A terminal's rules: CR goes to column 0, a tab to the next multiple of 8, and a full row
    // waits for the next glyph before it wraps. Otherwise DOS's: CR is ignored, a tab is the
    // glyph of byte 9, and a row wraps as soon as it is full.
    bool terminalText = false;
    bool ice = true;  // SGR 5 gives a bright background, not blink
};

class AnsiScreen final : public AnsiSink {
  public:
    // picture should be all zero: what the file does not write stays so.
    AnsiScreen(Picture& picture, const Ramp& ramp, const AnsiScreenSetup& setup);

    void glyph(std::uint8_t byte) override;
    void character(char32_t c) override;
    void lineFeed() override;
    void carriageReturn() override;
    void sequence(const AnsiSequence& sequence) override;

    // Fills the rows a clear left to be filled, and says what the reading did.
    AnsiReport finish();

  private:
    struct Attributes {
        int foreground = 7;  // ANSI colour numbers 0..15
        int background = 0;
        bool bold = false;
        bool blink = false;
        bool reverse = false;
        bool foregroundApproximated = false;  // the colour nearest to one outside the 16
        bool backgroundApproximated = false;
    };
    // The colours a glyph is written in, after bold, blink and reverse video; worked out when
    // the attributes or iCE change.
    struct Shown {
        int background;
        int foreground;
        bool backgroundApproximated;
        bool foregroundApproximated;
    };
    // Cells from column `from` to the end of the row hold `fill`: a row already cleared needs
    // no second clear.
    struct CleanEnd {
        int from = 0;
        Cell fill{};
    };

    void put(const GlyphLook& look);
    void noteWritten(int x, int y);
    void noteRowCut(int row);
    void updateShown();
    void newRow();
    void moveCursor(const AnsiSequence& s);
    void clearRow(int from);
    void clearPicture();
    void prepareRow(int row);
    void selectGraphicRendition(std::span<const int> parameters, std::span<const bool> sub);
    // The ANSI number of 38;5;n, 38;2;r;g;b and their 48 forms from parameters[i] on; i moves
    // to the last parameter used. False when the form is cut short or unknown.
    bool extendedColour(std::span<const int> parameters, std::size_t& i, int& number,
                        bool& approximated) const;
    // The same of one parameter with its sub-parameters (ITU T.416): 38:5:n, 38:2:r:g:b and
    // 38:2:id:r:g:b, and their 48 forms.
    bool colonColour(std::span<const int> group, int& number, bool& approximated) const;
    // xterm's 256 colours, 0 to 15 the sixteen themselves; false past 255.
    bool indexedColour(int index, int& number, bool& approximated) const;
    // The nearest of the sixteen to red, green and blue (each held to 255).
    void nearestColour(std::span<const int, 3> rgb, int& number, bool& approximated) const;
    int lastColumn() const { return width_ - 1; }
    int storedColumns() const { return width_ < kVisibleColumns ? width_ : kVisibleColumns; }

    Picture& picture_;
    ImportedCells cells_;
    int width_;
    bool terminalText_;
    bool ice_;
    AnsiReport report_;

    int column_ = 0;
    int row_ = 0;
    bool pendingWrap_ = false;  // terminal text: the row is full, the next glyph wraps
    int savedColumn_ = 0;
    int savedRow_ = 0;
    int lastRow_ = -1;  // the last row a glyph was written in
    // Per row past the picture's last, whether a glyph was left out in it: each counts once.
    std::vector<bool> rowsCut_;
    Attributes attributes_;
    Shown shown_{};
    std::array<int, kAnsiMaxParameters> mainParameters_{};  // a sequence less its sub-parameters

    // A clear of the whole picture is only noted; each row is filled when first written or at
    // the end, so that a file of clears costs no more than a file of glyphs.
    int generation_ = 0;
    Cell clearCell_{};
    std::array<int, kVisibleRows> rowGeneration_{};
    std::array<CleanEnd, kVisibleRows> cleanEnd_{};

    // Per stored Cell, whether its glyph or a colour of it is approximated, so that a Cell
    // written again is counted as it ends up; the report's counts follow every change.
    static constexpr std::uint8_t kGlyphApproximated = 1;
    static constexpr std::uint8_t kColourApproximated = 2;
    std::vector<std::uint8_t> approximated_;
    void setApproximated(int index, std::uint8_t flags);
    void clearApproximated(int row, int from, int to);
};

}  // namespace karvo
