// Reading ANSI art: the bytes of a file (or of pasted text) in, a Picture and a report of what
// the reading left out or changed out. The mirror of the ANSI and UTF-8 writers.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "files/ansi_screen.h"
#include "files/sauce.h"
#include "model/cell.h"
#include "model/palette.h"

namespace karvo {

struct AnsiArt {
    Picture picture;
    AnsiReport report;
};

// Text for terminals (the UTF-8 export, text copied from a terminal): no SAUCE record stands
// after the data, they are valid UTF-8 (after a byte-order mark, if any), every character
// beyond ASCII in them is one code page 437 has a glyph for, and one such character or no CR
// is in them. Anything else is a DOS file of code page 437 bytes.
bool IsTerminalText(std::span<const std::uint8_t> data, const SauceInfo& sauce);

// Any bytes give a picture. Cells the file does not write are all zero, as in a new picture;
// the Cells it does are Steps of the Ramp where the Ramp exports them exactly.
AnsiReport ReadAnsi(std::span<const std::uint8_t> bytes, const Ramp& ramp, Picture& picture);
AnsiArt ReadAnsi(std::span<const std::uint8_t> bytes, const Ramp& ramp);

// The report in plain words, for one message of the window or one line of karvo-export:
// "sky.ans: 1,234 Cells use a character KARVO does not draw and were given the nearest
// shade; 40 rows past row 1000 were left out." Empty when there is nothing to say; without
// the name and its colon when the name is empty (a paste).
std::string AnsiReportText(std::string_view name, const AnsiReport& report);

}  // namespace karvo
