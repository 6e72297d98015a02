// Code page 437, the character set of the text-mode screen, as Unicode.
#pragma once

#include <cstdint>
#include <string>

namespace karvo {

// The character a byte shows on the screen; 0, an empty glyph, shows as a space.
char32_t Cp437ToUnicode(std::uint8_t byte);

// The byte that shows c, for the printable characters (0x20 and up, 0xFF excepted); -1 for
// a character code page 437 cannot show.
int UnicodeToCp437(char32_t c);

// The byte whose glyph c is, for every glyph of the table: the screen's glyphs for the control
// bytes (☺ is 1), ⌂ 0x7F and the no-break space 0xFF included; a space is 0x20. -1 for a
// character code page 437 has no glyph for.
int Cp437GlyphOf(char32_t c);

void AppendUtf8(std::string& out, char32_t c);

}  // namespace karvo
