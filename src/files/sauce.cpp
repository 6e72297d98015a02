#include "files/sauce.h"

#include <algorithm>
#include <cstring>

#include "files/cp437.h"

namespace karvo {
namespace {

void PutText(std::uint8_t* out, const std::string& text, std::size_t length, char pad) {
    std::memset(out, pad, length);
    std::memcpy(out, text.data(), std::min(text.size(), length));
}

void PutWord(std::uint8_t* out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

SauceRecord MakeSauceRecord(const SauceFields& fields, int rows, std::uint32_t fileSize) {
    SauceRecord r{};
    std::uint8_t* at = r.data();
    std::memcpy(at, "SAUCE00", 7);  // the record's mark and version "00"
    PutText(at + 7, fields.title, kSauceTitleLength, ' ');
    PutText(at + 42, fields.author, kSauceAuthorLength, ' ');
    PutText(at + 62, fields.group, kSauceGroupLength, ' ');
    PutText(at + 82, fields.date, 8, ' ');
    PutWord(at + 90, fileSize, 4);
    at[94] = 1;                                             // data type: character
    at[95] = 1;                                             // file type: ANSi
    PutWord(at + 96, 80, 2);                                // TInfo1: columns
    PutWord(at + 98, static_cast<std::uint32_t>(rows), 2);  // TInfo2: rows
    // TInfo3, TInfo4 and the comment count stay 0.
    at[105] = 1;  // flags: bit 0, iCE colours (the blink bit gives bright backgrounds)
    PutText(at + 106, "IBM VGA", 22, '\0');
    return r;
}

std::string SauceDate(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char date[16];
    std::strftime(date, sizeof date, "%Y%m%d", &local);
    return date;
}

std::optional<std::string> ToCp437(std::u32string_view text) {
    std::string out;
    for (const char32_t c : text) {
        const int byte = UnicodeToCp437(c);
        if (byte < 0) return std::nullopt;
        out += static_cast<char>(byte);
    }
    return out;
}

}  // namespace karvo
