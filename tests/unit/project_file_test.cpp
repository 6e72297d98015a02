// The project file byte for byte, short and long files, failed loads and saves.
#include "files/project_file.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include <filesystem>
#include <memory>
#include <random>

#include "test_support.h"

namespace karvo {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;
namespace fs = std::filesystem;

std::unique_ptr<Picture> RandomPicture(unsigned seed) {
    auto picture = std::make_unique<Picture>();
    std::mt19937 random(seed);
    for (Cell& c : picture->cells()) {
        c = {static_cast<std::int32_t>(random()), static_cast<std::int32_t>(random()),
             static_cast<std::int32_t>(random()), static_cast<std::int32_t>(random()),
             static_cast<std::int32_t>(random())};
    }
    return picture;
}

TEST(ProjectFile, ANewPictureSavesAsZeroBytes) {
    TempDir dir;
    auto picture = std::make_unique<Picture>();
    ASSERT_TRUE(SaveProject(dir.file("new.ast"), *picture));
    const auto bytes = ReadBytes(dir.path() / "new.ast");
    EXPECT_EQ(bytes.size(), 1621620u);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0), 1621620);
}

TEST(ProjectFile, CellsSitRowsOuterColumnsInnerLittleEndian) {
    auto picture = std::make_unique<Picture>();
    picture->at(0, 0) = Cell{0x04030201, 0x0057AB, -1, 0, 0};
    picture->at(1, 0) = Cell{7, 0, 0, 0, 0};
    picture->at(0, 1) = Cell{9, 0, 0, 0, 0};
    picture->at(80, 1000) = Cell{1, 2, 3, 4, 5};
    const auto bytes = EncodeProject(*picture);
    ASSERT_EQ(bytes.size(), kProjectFileBytes);
    const std::vector<std::uint8_t> first(bytes.begin(), bytes.begin() + 12);
    EXPECT_EQ(first,
              (std::vector<std::uint8_t>{1, 2, 3, 4, 0xAB, 0x57, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(bytes[20], 7);
    EXPECT_EQ(bytes[1620], 9);
    const std::size_t last = (1000 * 81 + 80) * 20;
    EXPECT_EQ(last + 20, kProjectFileBytes);
    EXPECT_EQ(bytes[last], 1);
    EXPECT_EQ(bytes[last + 16], 5);
}

TEST(ProjectFile, RoundTripKeepsEveryValueColumn80AndRow1000Included) {
    TempDir dir;
    auto saved = RandomPicture(7);
    ASSERT_TRUE(SaveProject(dir.file("p.ast"), *saved));
    auto loaded = std::make_unique<Picture>();
    ASSERT_TRUE(LoadProject(dir.file("p.ast"), *loaded));
    EXPECT_EQ(*loaded, *saved);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"p.ast"});  // no temporary left

    // A second Picture loaded after it, and the first loaded again, each keep their own
    // file: nothing of one load is left in the next.
    auto second = RandomPicture(8);
    ASSERT_TRUE(SaveProject(dir.file("q.ast"), *second));
    auto other = std::make_unique<Picture>();
    ASSERT_TRUE(LoadProject(dir.file("q.ast"), *other));
    ASSERT_TRUE(LoadProject(dir.file("p.ast"), *loaded));
    EXPECT_EQ(*other, *second);
    EXPECT_EQ(*loaded, *saved);
}

TEST(ProjectFile, ShortAndLongFilesLoadAsIfPaddedOrCut) {
    TempDir dir;
    const auto full = EncodeProject(*RandomPicture(3));
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::size_t meaningful;  // bytes that count; the rest reads as zero
    };
    std::vector<std::uint8_t> longer = full;
    longer.insert(longer.end(), 5000, 0xEE);
    const Case cases[] = {
        {"empty", {}, 0},
        {"one cell", std::vector<std::uint8_t>(full.begin(), full.begin() + 20), 20},
        {"inside an integer", std::vector<std::uint8_t>(full.begin(), full.begin() + 22), 22},
        {"half", std::vector<std::uint8_t>(full.begin(), full.begin() + 810001), 810001},
        {"longer", longer, kProjectFileBytes},
    };
    for (const Case& c : cases) {
        WriteBytes(dir.path() / "f.ast", c.bytes);
        auto picture = RandomPicture(99);  // every Cell must be overwritten
        ASSERT_TRUE(LoadProject(dir.file("f.ast"), *picture)) << c.what;
        std::vector<std::uint8_t> expected(full.begin(),
                                           full.begin() + static_cast<long>(c.meaningful));
        expected.resize(kProjectFileBytes, 0);
        EXPECT_EQ(EncodeProject(*picture), expected) << c.what;
    }
    // 22 bytes: the integer that is cut off keeps its two low bytes.
    auto picture = std::make_unique<Picture>();
    DecodeProject(std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0,    0,
                                            0, 0, 0, 0, 0, 0, 0, 0, 0, 0x34, 0x12},
                  *picture);
    EXPECT_EQ(picture->at(1, 0).step, 0x1234);
}

TEST(ProjectFile, FailedSavesLeaveTheOldFileAndNoTemporary) {
    TempDir dir;
    auto picture = RandomPicture(1);
    // A missing folder, and a folder standing where the file should go.
    EXPECT_FALSE(SaveProject(dir.file("no/such/folder/p.ast"), *picture));
    fs::create_directory(dir.path() / "taken.ast");
    const FileOutcome onDir = SaveProject(dir.file("taken.ast"), *picture);
    EXPECT_FALSE(onDir.ok);
    EXPECT_FALSE(onDir.reason.empty());
    EXPECT_EQ(dir.names(), std::vector<std::string>{"taken.ast"});
}

#ifdef _WIN32
// With the C library's table of descriptors full, the temporary made for a save cannot be
// given one: the save fails, says so, and leaves neither the temporary nor a changed file.
TEST(ProjectFile, ASaveWithNoDescriptorLeftLeavesNoTemporary) {
    TempDir dir;
    const auto old = RandomPicture(3);
    ASSERT_TRUE(SaveProject(dir.file("p.ast"), *old));
    std::vector<int> taken;
    for (int fd; (fd = _open("NUL", _O_RDONLY)) >= 0 && taken.size() < 100000;) taken.push_back(fd);
    const FileOutcome saved = SaveProject(dir.file("p.ast"), *RandomPicture(4));
    for (const int fd : taken) _close(fd);
    EXPECT_FALSE(saved.ok);
    EXPECT_FALSE(saved.reason.empty());
    EXPECT_EQ(dir.names(), std::vector<std::string>{"p.ast"});
    EXPECT_EQ(ReadBytes(dir.file("p.ast")), EncodeProject(*old));
}
#endif

// A name as long as the system allows (255 bytes) saves, and saves again over itself: the
// temporary beside it must fit the same limit, its name cut at a whole character.
TEST(ProjectFile, NamesAsLongAsTheSystemAllowsSave) {
    TempDir dir;
    std::vector<std::string> names;
    for (const std::size_t length : {248u, 249u, 255u}) {
        names.push_back(std::string(length - 4, 'a') + ".ast");
    }
#ifndef _WIN32
    // Linux counts a name's limit in bytes, so the cut must not split a character.
    std::string accents;
    while (accents.size() < 250) accents += "\xC3\xA9";  // é, two bytes
    names.push_back(accents + ".ast");
#endif
    for (const std::string& name : names) {
        for (const unsigned seed : {21u, 22u}) {
            const auto picture = RandomPicture(seed);
            const FileOutcome saved = SaveProject(dir.file(name), *picture);
            ASSERT_TRUE(saved.ok) << name.size() << " bytes: " << saved.reason;
            EXPECT_EQ(ReadBytes(dir.file(name)), EncodeProject(*picture)) << name.size();
        }
        EXPECT_EQ(dir.names(), std::vector<std::string>{name}) << name.size();
        fs::remove(dir.file(name));
    }
}

TEST(ProjectFile, AFullDiskKeepsTheOldFile) {
    test::SmallDisk disk(2048);  // room for one project file, not for two
    if (!disk.mounted()) GTEST_SKIP() << "mounting a small tmpfs needs root";
    const std::string path = (disk.path() / "p.ast").string();
    auto old = RandomPicture(11);
    ASSERT_TRUE(SaveProject(path, *old));
    const FileOutcome outcome = SaveProject(path, *RandomPicture(12));
    EXPECT_FALSE(outcome.ok);
    EXPECT_FALSE(outcome.reason.empty());
    EXPECT_EQ(ReadBytes(path), EncodeProject(*old));
    EXPECT_EQ(std::distance(fs::directory_iterator(disk.path()), fs::directory_iterator()), 1);
}

TEST(AutosavePath, NamesTheCurrentFolder) {
    TempDir dir;
    const fs::path previous = fs::current_path();
    fs::current_path(dir.path());
    const std::string path = AutosavePath();
    const fs::path root = fs::current_path().root_path();  // "/", or a drive's "C:\"
    fs::current_path(root);
    const std::string atRoot = AutosavePath();
    fs::current_path(previous);
    EXPECT_EQ(path, (fs::canonical(dir.path()) / "autosave.ast").string());
    EXPECT_EQ(atRoot, (root / "autosave.ast").string());
}

}  // namespace
}  // namespace karvo
