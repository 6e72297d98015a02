// The reader under the loaders: what each failure is called, where the limits fall, and that
// reading the start leaves the rest to read.
#include "files/read_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <vector>

#include "test_support.h"

namespace karvo {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(ReadFile, EachFailureToOpenHasItsKind) {
    test::TempDir dir;
    test::WriteBytes(dir.path() / "plain", {1, 2, 3});
    std::filesystem::create_directory(dir.path() / "folder");
    const struct {
        std::string path;
        ReadFailure kind;
    } cases[] = {
        {dir.file("plain"), ReadFailure::None},
        {dir.file("missing"), ReadFailure::Missing},
        {dir.file("plain/inside"), ReadFailure::Missing},  // a file where a folder would be
        {dir.file("folder"), ReadFailure::NotRegular},
    };
    for (const auto& c : cases) {
        ReadableFile file;
        const ReadError error = OpenForReading(c.path, file);
        EXPECT_EQ(error.kind, c.kind) << c.path;
        EXPECT_EQ(error.reason.empty(), c.kind == ReadFailure::None) << c.path;
        if (!error) {
            EXPECT_EQ(file.size, 3u);
        }
    }
}

// A file of exactly the limit is read whole; one byte more is refused, also when the byte
// came after the file was opened and measured.
TEST(ReadFile, ReadWholeHoldsToItsLimit) {
    test::TempDir dir;
    const std::string path = dir.file("f");
    const Bytes content = {'a', 'b', 'c', 'd'};
    test::WriteBytes(path, content);
    const struct {
        std::size_t limit;
        bool grows;
        ReadFailure kind;
    } cases[] = {
        {4, false, ReadFailure::None},
        {3, false, ReadFailure::TooLarge},
        {4, true, ReadFailure::TooLarge},
        {5, true, ReadFailure::None},
    };
    for (const auto& c : cases) {
        test::WriteBytes(path, content);
        ReadableFile file;
        ASSERT_FALSE(OpenForReading(path, file));
        if (c.grows) std::ofstream(path, std::ios::app | std::ios::binary) << 'e';
        Bytes bytes;
        const ReadError error = ReadWhole(file, c.limit, bytes);
        EXPECT_EQ(error.kind, c.kind) << c.limit << (c.grows ? " grown" : "");
        if (!error) {
            EXPECT_EQ(bytes.size(), c.grows ? 5u : 4u);
        }
    }
}

// ReadUpTo stops at its limit and goes on from the bytes it was given; ReadStart reads from
// the top without moving the offset the others read from.
TEST(ReadFile, ThePartsReadFollowOnFromEachOther) {
    test::TempDir dir;
    const std::string path = dir.file("f");
    test::WriteBytes(path, {1, 2, 3, 4, 5, 6});
    ReadableFile file;
    ASSERT_FALSE(OpenForReading(path, file));
    Bytes bytes;
    ASSERT_FALSE(ReadUpTo(file, 2, bytes));
    EXPECT_EQ(bytes, (Bytes{1, 2}));
    std::uint8_t start[3] = {};
    ReadError error;
    EXPECT_EQ(ReadStart(file, start, error), 3u);
    EXPECT_FALSE(error);
    EXPECT_EQ(Bytes(start, start + 3), (Bytes{1, 2, 3}));
    ASSERT_FALSE(ReadUpTo(file, 100, bytes));
    EXPECT_EQ(bytes, (Bytes{1, 2, 3, 4, 5, 6}));
    std::uint8_t past[4] = {};
    EXPECT_EQ(ReadInto(file, past, error), 0u);  // at the end
    EXPECT_FALSE(error);
}

TEST(ReadFile, StartsAsPngOnlyWithTheWholeSignature) {
    const Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0};
    EXPECT_TRUE(StartsAsPng(png));
    EXPECT_FALSE(StartsAsPng({png.data(), 7}));
    Bytes text = png;
    text[6] = '\n';  // a transfer that changed line ends
    EXPECT_FALSE(StartsAsPng(text));
}

}  // namespace
}  // namespace karvo
