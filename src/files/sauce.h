// The SAUCE record that ANSI viewers read at the end of a file: what the picture is (80
// columns of characters, its rows, iCE colours), who made it, and when; written after an
// export, and read to find where a file's art ends.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace karvo {

constexpr std::uint8_t kSauceEndOfFile = 0x1A;  // stands between the picture and the record
constexpr std::size_t kSauceBytes = 128;
using SauceRecord = std::array<std::uint8_t, kSauceBytes>;

constexpr std::size_t kSauceTitleLength = 35;
constexpr std::size_t kSauceAuthorLength = 20;
constexpr std::size_t kSauceGroupLength = 20;

// Text fields in code page 437, each no longer than its field; the date as CCYYMMDD.
struct SauceFields {
    std::string title;
    std::string author;
    std::string group;
    std::string date;
};

// fileSize: the bytes of the picture, without the end-of-file byte and the record.
SauceRecord MakeSauceRecord(const SauceFields& fields, int rows, std::uint32_t fileSize);

// The local date of the moment as the record holds it, CCYYMMDD.
std::string SauceDate(std::time_t when);

// The text in code page 437, or nothing when a character has no printable form there.
std::optional<std::string> ToCp437(std::u32string_view text);

constexpr std::size_t kSauceCommentBytes = 64;  // one line of the comment block
constexpr int kSauceCharacterData = 1;          // DataType of text-mode art
constexpr int kSauceDefaultWidth = 80;

// What a file's record says, for reading the art before it.
struct SauceInfo {
    bool present = false;
    int dataType = 0;
    int width = kSauceDefaultWidth;  // TInfo1 of character data; 0 there means 80
    int height = 0;                  // TInfo2: only a hint, files often hold more rows
    bool iceColours = false;         // flag bit 0: SGR 5 gives bright backgrounds, not blink
    int comments = 0;
};

// The record in the last 128 bytes, when one is there.
SauceInfo ReadSauce(std::span<const std::uint8_t> file);

// The art of an ANSI file: the bytes before the first end-of-file byte, or before the
// comment block and the record, whichever comes first.
std::span<const std::uint8_t> AnsiData(std::span<const std::uint8_t> file, const SauceInfo& sauce);

}  // namespace karvo
