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

namespace {

// Where the fields stand in the record.
constexpr std::size_t kDataTypeAt = 94;
constexpr std::size_t kTInfo1At = 96;
constexpr std::size_t kTInfo2At = 98;
constexpr std::size_t kCommentsAt = 104;
constexpr std::size_t kFlagsAt = 105;
constexpr std::string_view kCommentMark = "COMNT";

int GetWord(const std::uint8_t* in) {
    return in[0] | in[1] << 8;
}

bool StartsWith(std::span<const std::uint8_t> bytes, std::string_view mark) {
    return bytes.size() >= mark.size() && std::equal(mark.begin(), mark.end(), bytes.begin());
}

// The bytes the comment block and the record take at the end of the file. Reckoned from the
// file's length and the comment count: the record's FileSize is often a few bytes off.
std::size_t TrailerBytes(std::span<const std::uint8_t> file, const SauceInfo& sauce) {
    if (!sauce.present) return 0;
    const std::size_t block =
        kCommentMark.size() + static_cast<std::size_t>(sauce.comments) * kSauceCommentBytes;
    const std::size_t withBlock = kSauceBytes + block;
    // A count that the block does not bear out leaves the comments to the end-of-file byte.
    if (sauce.comments > 0 && file.size() >= withBlock &&
        StartsWith(file.subspan(file.size() - withBlock), kCommentMark)) {
        return withBlock;
    }
    return kSauceBytes;
}

}  // namespace

SauceInfo ReadSauce(std::span<const std::uint8_t> file) {
    SauceInfo sauce;
    if (file.size() < kSauceBytes) return sauce;
    const std::span<const std::uint8_t> record = file.last(kSauceBytes);
    if (!StartsWith(record, "SAUCE00")) return sauce;
    sauce.present = true;
    sauce.dataType = record[kDataTypeAt];
    if (sauce.dataType == kSauceCharacterData) {
        const int width = GetWord(&record[kTInfo1At]);
        sauce.width = width == 0 ? kSauceDefaultWidth : width;
        sauce.height = GetWord(&record[kTInfo2At]);
    }
    sauce.comments = record[kCommentsAt];
    sauce.iceColours = (record[kFlagsAt] & 1) != 0;
    return sauce;
}

std::span<const std::uint8_t> AnsiData(std::span<const std::uint8_t> file, const SauceInfo& sauce) {
    const std::span<const std::uint8_t> art = file.first(file.size() - TrailerBytes(file, sauce));
    const auto end = std::find(art.begin(), art.end(), kSauceEndOfFile);
    return art.first(static_cast<std::size_t>(end - art.begin()));
}

}  // namespace karvo
