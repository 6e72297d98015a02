// Where the data end, which rules they are read by, and the words of the report.
#include "files/ansi_import.h"

#include <algorithm>
#include <vector>

#include "files/ansi_parser.h"
#include "files/cp437.h"
#include "files/file_names.h"

namespace karvo {
namespace {

// 1234567 as "1,234,567".
std::string WithThousands(int n) {
    const std::string digits = std::to_string(n);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// "1 Cell uses" or "2 Cells use", and the like.
std::string Counted(int n, std::string_view one, std::string_view many) {
    return WithThousands(n) + " " + std::string(n == 1 ? one : many);
}

}  // namespace

bool IsTerminalText(std::span<const std::uint8_t> data, const SauceInfo& sauce) {
    if (sauce.present) return false;
    // A byte-order mark says UTF-8 outright; the screen shows nothing for it.
    constexpr std::uint8_t kByteOrderMark[] = {0xEF, 0xBB, 0xBF};
    std::span<const std::uint8_t> text = data;
    if (text.size() >= 3 &&
        std::equal(std::begin(kByteOrderMark), std::end(kByteOrderMark), text.begin())) {
        text = text.subspan(3);
    }
    // Code page 437 art is often valid UTF-8 by chance (a full block before a shade is
    // U+06F0), but then its characters are ones the code page lacks.
    if (!IsValidUtf8(text, [](char32_t c) { return Cp437GlyphOf(c) >= 0; })) return false;
    const bool beyondAscii =
        text.size() < data.size() ||
        std::any_of(text.begin(), text.end(), [](std::uint8_t b) { return b >= 0x80; });
    return beyondAscii || std::find(text.begin(), text.end(), '\r') == text.end();
}

AnsiReport ReadAnsi(std::span<const std::uint8_t> bytes, const Ramp& ramp, Picture& picture) {
    std::fill(picture.cells().begin(), picture.cells().end(), Cell{});
    const SauceInfo sauce = ReadSauce(bytes);
    const std::span<const std::uint8_t> data = AnsiData(bytes, sauce);
    AnsiScreenSetup setup;
    setup.width = sauce.width;
    setup.terminalText = IsTerminalText(data, sauce);
    // With no record, SGR 5 means a bright background: KARVO's own plain exports mean it so,
    // as most art of the last decades does.
    setup.ice = !sauce.present || sauce.iceColours;
    AnsiScreen screen(picture, ramp, setup);
    ParseAnsi(data, setup.terminalText, screen);
    return screen.finish();
}

AnsiArt ReadAnsi(std::span<const std::uint8_t> bytes, const Ramp& ramp) {
    AnsiArt art;
    art.report = ReadAnsi(bytes, ramp, art.picture);
    return art;
}

std::string AnsiReportText(std::string_view name, const AnsiReport& r) {
    std::vector<std::string> parts;
    if (r.glyphsApproximated > 0) {
        parts.push_back(Counted(r.glyphsApproximated, "Cell uses", "Cells use") +
                        " a character KARVO does not draw and " +
                        (r.glyphsApproximated == 1 ? "was" : "were") + " given the nearest shade");
    }
    if (r.coloursApproximated > 0) {
        parts.push_back(Counted(r.coloursApproximated, "Cell uses", "Cells use") +
                        " a colour outside the 16 of text mode and " +
                        (r.coloursApproximated == 1 ? "was" : "were") + " given the nearest one");
    }
    if (r.cellsCutRight > 0) {
        parts.push_back(
            Counted(r.cellsCutRight, "Cell past column 80 was", "Cells past column 80 were") +
            " left out");
    }
    if (r.rowsCut > 0) {
        parts.push_back(Counted(r.rowsCut, "row past row 1000 was", "rows past row 1000 were") +
                        " left out");
    }
    if (parts.empty()) return {};
    std::string text = name.empty() ? std::string() : PrintableName(name) + ": ";
    for (std::size_t i = 0; i < parts.size(); ++i) text += (i > 0 ? "; " : "") + parts[i];
    return text + ".";
}

}  // namespace karvo
