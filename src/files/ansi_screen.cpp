// Cursor movement, wrapping, clearing and SGR for the reader of ANSI files.
#include "files/ansi_screen.h"

#include <algorithm>

namespace karvo {
namespace {

constexpr int kDefaultForeground = 7;  // light grey
constexpr int kDefaultBackground = 0;  // black
constexpr int kBright = 8;
constexpr int kTabStops = 8;
// Far past any picture, so that a file of line feeds cannot carry the row past int.
constexpr int kLastRow = 1 << 30;

int Parameter(std::span<const int> parameters, std::size_t i) {
    return i < parameters.size() ? parameters[i] : 0;
}

// A count of the cursor moves: none or 0 means 1.
int Count(std::span<const int> parameters, std::size_t i) {
    return std::max(1, Parameter(parameters, i));
}

// The colour of xterm's 256-colour index, 16 and up: a 6 x 6 x 6 cube, then 24 greys.
void XtermColour(int index, int& red, int& green, int& blue) {
    if (index >= 232) {
        red = green = blue = 8 + 10 * (index - 232);
        return;
    }
    const auto level = [](int v) { return v == 0 ? 0 : 55 + 40 * v; };
    const int i = index - 16;
    red = level(i / 36);
    green = level(i / 6 % 6);
    blue = level(i % 6);
}

}  // namespace

AnsiScreen::AnsiScreen(Picture& picture, const Ramp& ramp, const AnsiScreenSetup& setup)
    : picture_(picture),
      cells_(ramp, kPalette),
      width_(std::max(1, setup.width)),
      terminalText_(setup.terminalText),
      ice_(setup.ice),
      approximated_(std::size_t{kVisibleColumns} * kVisibleRows) {
    updateShown();
    report_.ice = ice_;
    report_.terminalText = terminalText_;
}

void AnsiScreen::glyph(std::uint8_t byte) {
    // A terminal moves to its next tab stop, every 8 columns, and writes nothing; a full row
    // still waits.
    if (terminalText_ && byte == '\t') {
        column_ = std::min((column_ / kTabStops + 1) * kTabStops, lastColumn());
        return;
    }
    put(LookOfGlyph(byte));
}

void AnsiScreen::character(char32_t c) {
    if (c == 0xFEFF) return;  // a byte-order mark, or a zero-width no-break space: no glyph
    put(LookOfCharacter(c));
}

void AnsiScreen::lineFeed() {
    newRow();
}

void AnsiScreen::carriageReturn() {
    if (!terminalText_) return;
    column_ = 0;
    pendingWrap_ = false;
}

void AnsiScreen::put(const GlyphLook& look) {
    if (pendingWrap_) newRow();
    if (row_ < kVisibleRows) {
        if (column_ < kVisibleColumns) {
            prepareRow(row_);
            const Shown& s = shown_;
            picture_.at(column_, row_) = cells_.cell(s.background, s.foreground, look);
            noteWritten(column_, row_);
            CleanEnd& end = cleanEnd_[static_cast<std::size_t>(row_)];
            end.from = std::max(end.from, column_ + 1);
            // Only the colours that show count: a blank hides the foreground, the full block
            // the background.
            const bool colour =
                (s.backgroundApproximated && !look.solidForeground) ||
                (s.foregroundApproximated && (look.solidForeground || look.level > 0));
            setApproximated(row_ * kVisibleColumns + column_,
                            static_cast<std::uint8_t>((look.exact ? 0 : kGlyphApproximated) |
                                                      (colour ? kColourApproximated : 0)));
        } else {
            ++report_.cellsCutRight;
        }
    } else {
        noteRowCut(row_);
    }
    lastRow_ = std::max(lastRow_, row_);
    if (column_ < lastColumn()) {
        ++column_;
    } else if (terminalText_) {
        pendingWrap_ = true;
    } else {
        newRow();
    }
}

void AnsiScreen::updateShown() {
    const Attributes& a = attributes_;
    Shown& s = shown_;
    s = {a.background | (a.blink && ice_ ? kBright : 0), a.foreground | (a.bold ? kBright : 0),
         a.backgroundApproximated, a.foregroundApproximated};
    if (a.reverse) {
        std::swap(s.background, s.foreground);
        std::swap(s.backgroundApproximated, s.foregroundApproximated);
    }
}

void AnsiScreen::newRow() {
    column_ = 0;
    row_ = std::min(row_ + 1, kLastRow);
    pendingWrap_ = false;
}

void AnsiScreen::sequence(const AnsiSequence& sequence) {
    if (sequence.final == 'm' && sequence.marker == 0) {
        selectGraphicRendition(sequence.parameters, sequence.subParameter);
        return;
    }
    // Elsewhere a sub-parameter has no meaning here; it belongs to its parameter, so it is
    // never taken for the next one.
    AnsiSequence s = sequence;
    if (std::find(s.subParameter.begin(), s.subParameter.end(), true) != s.subParameter.end()) {
        std::size_t n = 0;
        for (std::size_t i = 0; i < s.parameters.size(); ++i) {
            if (i >= s.subParameter.size() || !s.subParameter[i]) {
                mainParameters_[n++] = s.parameters[i];
            }
        }
        s.parameters = std::span<const int>(mainParameters_.data(), n);
        s.subParameter = {};
    }
    const std::span<const int> p = s.parameters;
    if (s.marker != 0) {
        // Of the private sequences only iCE on and off.
        if (s.marker == '?' && p.size() == 1 && p[0] == 33 && (s.final == 'h' || s.final == 'l')) {
            ice_ = s.final == 'h';
            updateShown();
            report_.ice = report_.ice || ice_;
        }
        return;
    }
    switch (s.final) {
        case 'A':
        case 'B':
        case 'C':
        case 'D':
        case 'H':
        case 'f':
            moveCursor(s);
            break;
        case 's':
            savedColumn_ = column_;
            savedRow_ = row_;
            break;
        case 'u':
            column_ = savedColumn_;
            row_ = savedRow_;
            pendingWrap_ = false;
            break;
        case 'J':
            if (Parameter(p, 0) == 2) clearPicture();
            break;
        case 'K':
            if (Parameter(p, 0) == 0) clearRow(column_);
            if (Parameter(p, 0) == 2) clearRow(0);
            break;
        default:
            break;  // a sequence that does not change the picture
    }
}

void AnsiScreen::moveCursor(const AnsiSequence& s) {
    const std::span<const int> p = s.parameters;
    switch (s.final) {
        case 'A':
            row_ = std::max(0, row_ - Count(p, 0));
            break;
        case 'B':
            // The picture's last row is the edge; rows past it, reached by line feeds, stay.
            row_ = std::min(row_ + Count(p, 0), std::max(row_, kVisibleRows - 1));
            break;
        case 'C':
            column_ = std::min(column_ + Count(p, 0), lastColumn());
            break;
        case 'D':
            column_ = std::max(0, column_ - Count(p, 0));
            break;
        default:  // H and f: row;column from 1
            row_ = Count(p, 0) - 1;
            column_ = std::min(Count(p, 1) - 1, lastColumn());
            break;
    }
    pendingWrap_ = false;
}

void AnsiScreen::clearRow(int from) {
    if (row_ >= kVisibleRows) return;
    prepareRow(row_);
    const int to = storedColumns();
    if (from >= to) return;
    const Shown& s = shown_;
    const Cell& fill = cells_.cell(s.background, s.foreground, LookOfGlyph(' '));
    CleanEnd& end = cleanEnd_[static_cast<std::size_t>(row_)];
    int upTo = to;
    if (end.fill == fill) {
        if (end.from <= from) return;
        upTo = end.from;
    }
    for (int x = from; x < upTo; ++x) picture_.at(x, row_) = fill;
    clearApproximated(row_, from, upTo);
    end = {from, fill};
}

void AnsiScreen::clearPicture() {
    const Shown& s = shown_;
    clearCell_ = cells_.cell(s.background, s.foreground, LookOfGlyph(' '));
    ++generation_;
    column_ = 0;
    row_ = 0;
    pendingWrap_ = false;
}

void AnsiScreen::prepareRow(int row) {
    int& generation = rowGeneration_[static_cast<std::size_t>(row)];
    if (generation == generation_) return;
    const int to = storedColumns();
    for (int x = 0; x < to; ++x) picture_.at(x, row) = clearCell_;
    clearApproximated(row, 0, to);
    generation = generation_;
    cleanEnd_[static_cast<std::size_t>(row)] = {0, clearCell_};
}

void AnsiScreen::selectGraphicRendition(std::span<const int> p, std::span<const bool> sub) {
    Attributes& a = attributes_;
    if (p.empty()) a = {};
    for (std::size_t i = 0; i < p.size(); ++i) {
        const int n = p[i];
        // The parameter and the sub-parameters joined to it by colons: one attribute.
        std::size_t end = i + 1;
        while (end < p.size() && end < sub.size() && sub[end]) ++end;
        const std::span<const int> group = p.subspan(i, end - i);
        if ((n == 38 || n == 48) && group.size() > 1) {
            int number = 0;
            bool approximated = false;
            i = end - 1;
            if (!colonColour(group, number, approximated)) continue;
            (n == 38 ? a.foreground : a.background) = number;
            (n == 38 ? a.foregroundApproximated : a.backgroundApproximated) = approximated;
            continue;
        }
        i = end - 1;  // what follows a colon in any other (4:3, a curly underline) is its own
        if (n >= 30 && n <= 37) {
            a.foreground = n - 30;
            a.foregroundApproximated = false;
        } else if (n >= 40 && n <= 47) {
            a.background = n - 40;
            a.backgroundApproximated = false;
        } else if (n >= 90 && n <= 97) {
            a.foreground = kBright + n - 90;
            a.foregroundApproximated = false;
        } else if (n >= 100 && n <= 107) {
            a.background = kBright + n - 100;
            a.backgroundApproximated = false;
        } else if (n == 38 || n == 48) {
            int number = 0;
            bool approximated = false;
            if (!extendedColour(p, i, number, approximated)) continue;
            (n == 38 ? a.foreground : a.background) = number;
            (n == 38 ? a.foregroundApproximated : a.backgroundApproximated) = approximated;
        } else {
            switch (n) {
                case 0:
                    a = {};
                    break;
                case 1:
                    a.bold = true;
                    break;
                case 5:
                    a.blink = true;
                    break;
                case 7:
                    a.reverse = true;
                    break;
                case 22:
                    a.bold = false;
                    break;
                case 25:
                    a.blink = false;
                    break;
                case 27:
                    a.reverse = false;
                    break;
                case 39:
                    a.foreground = kDefaultForeground;
                    a.foregroundApproximated = false;
                    break;
                case 49:
                    a.background = kDefaultBackground;
                    a.backgroundApproximated = false;
                    break;
                default:
                    break;  // underline, italics and the rest: nothing a Cell holds
            }
        }
    }
    updateShown();
}

bool AnsiScreen::extendedColour(std::span<const int> p, std::size_t& i, int& number,
                                bool& approximated) const {
    const std::size_t left = p.size() - i - 1;
    const int kind = Parameter(p, i + 1);
    if (kind == 5 && left >= 2) {
        i += 2;
        return indexedColour(p[i], number, approximated);
    }
    if (kind == 2 && left >= 4) {
        nearestColour(p.subspan(i + 2).first<3>(), number, approximated);
        i += 4;
        return true;
    }
    i = p.size();  // cut short, or a form whose length is unknown: the rest is its own
    return false;
}

bool AnsiScreen::colonColour(std::span<const int> group, int& number, bool& approximated) const {
    const int kind = group[1];
    if (kind == 5 && group.size() >= 3) return indexedColour(group[2], number, approximated);
    if (kind == 2 && group.size() >= 5) {
        // 38:2:id:r:g:b leads with the colour space (often empty); 38:2:r:g:b leaves it out.
        nearestColour(group.subspan(group.size() >= 6 ? 3 : 2).first<3>(), number, approximated);
        return true;
    }
    return false;  // cut short, or another colour model (3 CMY, 4 CMYK, 1 transparent)
}

bool AnsiScreen::indexedColour(int index, int& number, bool& approximated) const {
    if (index < 16) {  // the sixteen colours themselves, by ANSI number
        number = index;
        approximated = false;
        return true;
    }
    if (index > 255) return false;
    int red = 0, green = 0, blue = 0;
    XtermColour(index, red, green, blue);
    const int rgb[] = {red, green, blue};
    nearestColour(rgb, number, approximated);
    return true;
}

void AnsiScreen::nearestColour(std::span<const int, 3> rgb, int& number, bool& approximated) const {
    const int red = std::min(rgb[0], 255), green = std::min(rgb[1], 255),
              blue = std::min(rgb[2], 255);
    // The nearest of the sixteen, the lowest number on a tie.
    const AnsiColourTable& table = cells_.colours();
    int best = 0, bestDistance = -1;
    for (int n = 0; n < 16; ++n) {
        const Colour c = table[static_cast<std::size_t>(n)];
        const int dr = RedOf(c) - red, dg = GreenOf(c) - green, db = BlueOf(c) - blue;
        const int distance = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || distance < bestDistance) {
            best = n;
            bestDistance = distance;
        }
    }
    number = best;
    approximated = bestDistance != 0;
}

void AnsiScreen::setApproximated(int index, std::uint8_t flags) {
    std::uint8_t& old = approximated_[static_cast<std::size_t>(index)];
    const auto count = [](std::uint8_t f, std::uint8_t bit) { return (f & bit) ? 1 : 0; };
    report_.glyphsApproximated += count(flags, kGlyphApproximated) - count(old, kGlyphApproximated);
    report_.coloursApproximated +=
        count(flags, kColourApproximated) - count(old, kColourApproximated);
    report_.cellsApproximated += (flags != 0 ? 1 : 0) - (old != 0 ? 1 : 0);
    old = flags;
}

void AnsiScreen::clearApproximated(int row, int from, int to) {
    for (int x = from; x < to; ++x) setApproximated(row * kVisibleColumns + x, 0);
}

void AnsiScreen::noteRowCut(int row) {
    // A row is reached past the last one only a byte at a time (a line feed, a wrap) or by a
    // move of at most 99999 rows, so the flags grow with the data, not with the row's number.
    const auto past = static_cast<std::size_t>(row - kVisibleRows);
    if (past >= rowsCut_.size()) rowsCut_.resize(std::max(past + 1, 2 * rowsCut_.size()));
    if (rowsCut_[past]) return;
    rowsCut_[past] = true;
    ++report_.rowsCut;
}

void AnsiScreen::noteWritten(int x, int y) {
    AnsiReport& r = report_;
    if (r.writtenRight < r.writtenLeft) {
        r.writtenLeft = r.writtenRight = x;
        r.writtenTop = r.writtenBottom = y;
        return;
    }
    r.writtenLeft = std::min(r.writtenLeft, x);
    r.writtenRight = std::max(r.writtenRight, x);
    r.writtenTop = std::min(r.writtenTop, y);
    r.writtenBottom = std::max(r.writtenBottom, y);
}

AnsiReport AnsiScreen::finish() {
    for (int row = 0; row < kVisibleRows; ++row) prepareRow(row);
    report_.rowsRead = std::min(lastRow_ + 1, kVisibleRows);
    return report_;
}

}  // namespace karvo
