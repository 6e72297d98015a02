// The SAUCE record that ANSI viewers read at the end of a file: what the picture is (80
// columns of characters, its rows, iCE colours), who made it, and when.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <optional>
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

}  // namespace karvo
