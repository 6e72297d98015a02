// What only a POSIX system can set up: pipes (mkfifo), symbolic links, owners and modes, and
// descriptors opened by hand. The Windows build leaves these out; wine can make none of them
// the way Windows does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string_view>

#include "files/ansi_export.h"
#include "files/atomic_file.h"
#include "files/picture_file.h"
#include "files/project_file.h"
#include "model/palette.h"
#include "test_support.h"

namespace karvo {
namespace {

using test::ReadBytes;
using test::TempDir;
namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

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

Bytes B(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

TEST(ProjectFile, LoadsThatCannotReadLeaveThePicture) {
    TempDir dir;
    fs::create_directory(dir.path() / "folder.ast");
    // A pipe with no writer would block a plain open for ever.
    ASSERT_EQ(mkfifo(dir.file("pipe.ast").c_str(), 0600), 0);
    fs::create_symlink(dir.path() / "gone", dir.path() / "dangling.ast");
    const std::string paths[] = {dir.file("missing.ast"), dir.file("folder.ast"),
                                 dir.file("pipe.ast"), dir.file("dangling.ast")};
    for (const std::string& path : paths) {
        auto picture = RandomPicture(5);
        const auto before = EncodeProject(*picture);
        const FileOutcome outcome = LoadProject(path, *picture);
        EXPECT_FALSE(outcome.ok) << path;
        EXPECT_FALSE(outcome.reason.empty()) << path;
        EXPECT_EQ(EncodeProject(*picture), before) << path;
    }
}

TEST(ProjectFile, ASaveByRootKeepsTheFileItsOwnersAndItsMode) {
    if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
    TempDir dir;
    const std::string path = dir.file("theirs.ast");
    ASSERT_TRUE(SaveProject(path, Picture()));
    ASSERT_EQ(chown(path.c_str(), 1234, 5678), 0);
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(SaveProject(path, *RandomPicture(4)));
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 1234u);
    EXPECT_EQ(info.st_gid, 5678u);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(ReadBytes(path), EncodeProject(*RandomPicture(4)));
}

// The atomic writer never writes through a link at the final name: one there when it opens
// is refused unless links are followed, and one put there during the write is refused by the
// commit. Either way the link and what it leads to stay, and no temporary is left.
TEST(AtomicFile, ALinkAtTheNameIsNeverWrittenThrough) {
    const std::vector<std::uint8_t> bytes(100, 7);
    struct Case {
        const char* what;
        LinkRule rule;
        bool linkFirst;  // there when the writer opens, or put there before the commit
    };
    const Case cases[] = {
        {"there at the open, not followed", LinkRule::NeverThroughALink, true},
        {"put there during the write, not followed", LinkRule::NeverThroughALink, false},
        {"put there during the write, followed", LinkRule::Follow, false},
    };
    for (const Case& c : cases) {
        TempDir dir;
        ASSERT_TRUE(SaveProject(dir.file("keep.ast"), *RandomPicture(3)));
        const auto kept = ReadBytes(dir.path() / "keep.ast");
        const std::string name = dir.file("autosave.ast");
        if (c.linkFirst) fs::create_symlink("keep.ast", name);
        AtomicFile file(name, WriteTarget::ReplaceRegular, c.rule);
        file.write(bytes);
        if (!c.linkFirst) fs::create_symlink("keep.ast", name);
        const FileOutcome outcome = file.commit();
        EXPECT_FALSE(outcome) << c.what;
        EXPECT_NE(outcome.reason.find("link"), std::string::npos) << outcome.reason;
        EXPECT_EQ(ReadBytes(dir.path() / "keep.ast"), kept) << c.what;
        EXPECT_TRUE(fs::is_symlink(name)) << c.what;
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"autosave.ast", "keep.ast"})) << c.what;
    }
    // Followed, a link there at the open leads to the file it names, which is replaced whole.
    TempDir dir;
    ASSERT_TRUE(SaveProject(dir.file("keep.ast"), *RandomPicture(3)));
    fs::create_symlink("keep.ast", dir.path() / "link.ast");
    AtomicFile file(dir.file("link.ast"));
    file.write(bytes);
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(ReadBytes(dir.path() / "keep.ast"), bytes);
    EXPECT_TRUE(fs::is_symlink(dir.path() / "link.ast"));
}

// A loop of links leads to no file: nothing is written, and the loop stays as it was.
TEST(AtomicFile, ALoopOfLinksIsRefused) {
    TempDir dir;
    fs::create_symlink("loop.ans", dir.path() / "loop.ans");
    fs::create_symlink("b.ans", dir.path() / "a.ans");
    fs::create_symlink("a.ans", dir.path() / "b.ans");
    for (const char* name : {"loop.ans", "a.ans"}) {
        for (const LinkRule rule : {LinkRule::Follow, LinkRule::NeverThroughALink}) {
            AtomicFile file(dir.file(name), WriteTarget::ReplaceRegular, rule);
            file.write(std::vector<std::uint8_t>(10, 1));
            const FileOutcome outcome = file.commit();
            EXPECT_FALSE(outcome) << name;
            EXPECT_FALSE(outcome.reason.empty()) << name;
        }
        EXPECT_TRUE(fs::is_symlink(dir.path() / name)) << name;
    }
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"a.ans", "b.ans", "loop.ans"}));
}

TEST(AnsiExport, WhatIsNotARegularFileIsRefusedAndLeftAsItIs) {
    test::TempDir dir;
    ASSERT_EQ(mkfifo(dir.file("pipe.ans").c_str(), 0600), 0);
    auto picture = std::make_unique<Picture>();
    const FileOutcome outcome = ExportAnsi(dir.file("pipe.ans"), *picture, kPalette);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.reason, "not a regular file");
    EXPECT_TRUE(std::filesystem::is_fifo(dir.path() / "pipe.ans"));
    EXPECT_EQ(dir.names(), std::vector<std::string>{"pipe.ans"});
}

TEST(PictureFile, AProjectIsToldByWhatTheFileHoldsWhateverItsName) {
    test::TempDir dir;
    ASSERT_TRUE(SaveProject(dir.file("pic.bak"), *test::PictureA()));
    test::WriteBytes(dir.path() / "empty.ast", {});
    test::WriteBytes(dir.path() / "art.ans", B("\x1b[0m\xb0"));
    test::WriteBytes(dir.path() / "short", B("\x05"));  // opens as a project
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(dir.path() / "folder");
    std::filesystem::create_symlink("pic.bak", dir.path() / "link.txt");
    const std::pair<const char*, HeldProject> paths[] = {
        {"pic.bak", HeldProject::Project}, {"link.txt", HeldProject::Project},
        {"short", HeldProject::Project},   {"empty.ast", HeldProject::None},
        {"art.ans", HeldProject::None},    {"fifo", HeldProject::None},
        {"folder", HeldProject::None},     {"missing", HeldProject::None},
    };
    for (const auto& [name, held] : paths) EXPECT_EQ(HoldsProject(dir.file(name)), held) << name;

    // An open file, as a shell hands it over: read where it can be, else opened again to be
    // read; where it was is where it stays.
    const std::pair<const char*, int> opens[] = {
        {"pic.bak", O_WRONLY | O_APPEND}, {"pic.bak", O_RDWR}, {"link.txt", O_WRONLY}};
    for (const auto& [name, flags] : opens) {
        const int fd = ::open(dir.file(name).c_str(), flags | O_CLOEXEC);
        ASSERT_GE(fd, 0) << name;
        EXPECT_EQ(HoldsProject(fd), HeldProject::Project) << name << " " << flags;
        EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 0) << name;
        ::close(fd);
    }
    for (const char* name : {"empty.ast", "art.ans", "fifo"}) {
        const int fd = ::open(dir.file(name).c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(fd, 0) << name;
        EXPECT_EQ(HoldsProject(fd), HeldProject::None) << name;
        ::close(fd);
    }

    // A file there that cannot be read could be a project: it is not known not to be. (Root
    // reads every file.)
    if (geteuid() != 0) {
        std::filesystem::copy_file(dir.path() / "art.ans", dir.path() / "shut.ans");
        ASSERT_EQ(chmod(dir.file("shut.ans").c_str(), 0200), 0);
        EXPECT_EQ(HoldsProject(dir.file("shut.ans")), HeldProject::Unknown);
        const int fd = ::open(dir.file("shut.ans").c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(HoldsProject(fd), HeldProject::Unknown);
        ::close(fd);
    }
}

}  // namespace
}  // namespace karvo
