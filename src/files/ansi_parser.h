// The escape-sequence parser of ANSI art: bytes in, calls out for glyphs, line ends and
// control sequences. It keeps no cursor and no colours; AnsiScreen does.
#pragma once

#include <cstdint>
#include <span>

namespace karvo {

struct AnsiSequence {
    std::uint8_t marker = 0;  // a private marker ('?', '=', '>' or '<'), or 0
    // Empty parameters, and a space among them, are 0; none at all is an empty list.
    std::span<const int> parameters;
    // Per parameter, whether a colon came before it: a sub-parameter of the one before,
    // which belongs to that one (38:2::255:0:0 is one colour), never a parameter of its own.
    std::span<const bool> subParameter;
    std::uint8_t final = 0;  // 0x40..0x7E
};

// What the parser finds, in the order of the data.
class AnsiSink {
  public:
    virtual ~AnsiSink() = default;
    // A code page 437 glyph: a printable byte, or a control byte that the screen shows as one.
    virtual void glyph(std::uint8_t byte) = 0;
    // A character of UTF-8 text beyond ASCII.
    virtual void character(char32_t c) = 0;
    virtual void lineFeed() = 0;
    virtual void carriageReturn() = 0;
    // ESC [ parameters final. Sequences with other intermediate bytes than a space are skipped.
    virtual void sequence(const AnsiSequence& sequence) = 0;
};

// A parameter is held up to this value and no further; the parameters past the first
// kAnsiMaxParameters of a sequence are dropped. The sequence itself may be of any length.
constexpr int kAnsiMaxParameterValue = 99999;
constexpr int kAnsiMaxParameters = 256;

// Every byte of data, once. ESC followed by anything but '[' is skipped with its
// intermediates and final byte; a sequence cut short by a byte that cannot stand in it is
// dropped, and that byte read afresh. With utf8, bytes from 0x80 up are UTF-8 characters (an
// invalid one is U+FFFD); without, each is a glyph.
void ParseAnsi(std::span<const std::uint8_t> data, bool utf8, AnsiSink& sink);

// True when the bytes are valid UTF-8: no stray or missing continuation bytes, no overlong
// forms, no surrogates, nothing past U+10FFFF; and, when accept is given, it accepts every
// character beyond ASCII.
bool IsValidUtf8(std::span<const std::uint8_t> bytes, bool (*accept)(char32_t) = nullptr);

}  // namespace karvo
