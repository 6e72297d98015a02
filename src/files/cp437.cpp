#include "files/cp437.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>

namespace karvo {
namespace {

// Sixteen a row, as the code page's charts show them.
// clang-format off
// 0x00 to 0x1F: the screen's glyphs for the control bytes; 0x00 is the empty glyph.
constexpr std::array<char32_t, 32> kLowGlyphs = {
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
};

// 0x80 to 0xFF.
constexpr std::array<char32_t, 128> kUpperHalf = {
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0',
};
// clang-format on

}  // namespace

char32_t Cp437ToUnicode(std::uint8_t byte) {
    if (byte < kLowGlyphs.size()) return kLowGlyphs[byte];
    if (byte == 0x7F) return U'⌂';
    if (byte < 0x80) return byte;
    return kUpperHalf[byte - 0x80u];
}

int UnicodeToCp437(char32_t c) {
    if (c >= 0x20 && c < 0x7F) return static_cast<int>(c);
    // 0xFF, the no-break space, is left out: it shows as nothing.
    const auto end = std::end(kUpperHalf) - 1;
    const auto* found = std::find(std::begin(kUpperHalf), end, c);
    if (c < 0x80 || found == end) return -1;
    return 0x80 + static_cast<int>(found - std::begin(kUpperHalf));
}

int Cp437GlyphOf(char32_t c) {
    if (c >= 0x20 && c < 0x7F) return static_cast<int>(c);
    // Every other glyph, sorted by character for a binary search; the space of byte 0 is
    // left to 0x20.
    using Entry = std::pair<char32_t, std::uint8_t>;
    constexpr std::size_t kOthers = 255 - (0x7F - 0x20);  // bytes 1..255 less the printable ASCII
    static const std::array<Entry, kOthers> kSorted = [] {
        std::array<Entry, kOthers> entries{};
        std::size_t n = 0;
        for (int byte = 1; byte < 256; ++byte) {
            if (byte >= 0x20 && byte < 0x7F) continue;
            entries[n++] = {Cp437ToUnicode(static_cast<std::uint8_t>(byte)),
                            static_cast<std::uint8_t>(byte)};
        }
        std::sort(entries.begin(), entries.end());
        return entries;
    }();
    const auto found = std::lower_bound(kSorted.begin(), kSorted.end(), Entry{c, 0});
    return found != kSorted.end() && found->first == c ? found->second : -1;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace karvo
