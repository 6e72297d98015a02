// The Windows side of the seams, under wine: UTF-16 names, one file under two names, a
// project that is only ever a new file, a replace that fails and keeps the old file, what may
// be read, a handle open only for writing, and an interrupt that leaves no temporary.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>

#include <filesystem>
#include <memory>

#include "files/ansi_export.h"
#include "files/file_names.h"
#include "files/file_system.h"
#include "files/new_file.h"
#include "files/picture_file.h"
#include "files/project_file.h"
#include "files/read_file.h"
#include "files/system_windows.h"
#include "files/temporary_file.h"
#include "model/palette.h"
#include "test_support.h"

namespace karvo {
namespace {

using test::PictureA;
using test::PictureB;
using test::ReadBytes;
using test::TempDir;
namespace fs = std::filesystem;

// The UTF-8 name of a file in the folder, and its path as the system has it.
std::string Name(const TempDir& dir, const char8_t* name) {
    return (dir.path() / fs::path(name)).string();
}

bool ExistsWide(const std::wstring& name) {
    return GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES;
}

TEST(WindowsFiles, NamesOutsideAsciiAreTheirUtf16Names) {
    TempDir dir;
    const fs::path folder = dir.path() / fs::path(u8"Bilder ä ключ ☃");
    fs::create_directory(folder);
    const std::string project = (folder / fs::path(u8"café ☃.ast")).string();
    const FileOutcome saved = SaveProject(project, *PictureA());
    ASSERT_TRUE(saved) << saved.reason << " " << project;
    ASSERT_TRUE(ExportAnsi((folder / fs::path(u8"café ☃.ans")).string(), *PictureA(), kPalette));
    // Seen by the wide functions under the very characters given.
    EXPECT_TRUE(ExistsWide(folder.wstring() + L"\\caf\u00e9 \u2603.ast"));
    EXPECT_TRUE(ExistsWide(folder.wstring() + L"\\caf\u00e9 \u2603.ans"));
    Picture loaded;
    ASSERT_TRUE(LoadProject(project, loaded));
    EXPECT_TRUE(test::SamePicture(loaded, *PictureA()));
    const OpenedPicture art =
        OpenPicture((folder / fs::path(u8"café ☃.ans")).string(), ReadRamp(kStartingSelection));
    EXPECT_TRUE(art.outcome) << art.outcome.reason;
    EXPECT_EQ(art.content, FileContent::AnsiArt);
    EXPECT_EQ(test::NamesIn(folder).size(), 2u);  // no temporary left
}

TEST(WindowsFiles, OneFileUnderTwoNamesHasOneIdentity) {
    TempDir dir;
    const std::string a = Name(dir, u8"a.ast"), b = Name(dir, u8"b ☃.ast"),
                      other = Name(dir, u8"other.ast");
    ASSERT_TRUE(SaveProject(a, *PictureA()));
    ASSERT_TRUE(SaveProject(other, *PictureA()));
    ASSERT_TRUE(CreateHardLinkW(windows::Wide(b).c_str(), windows::Wide(a).c_str(), nullptr));
    ASSERT_TRUE(IdentityOf(a) && IdentityOf(b) && IdentityOf(other));
    EXPECT_EQ(*IdentityOf(a), *IdentityOf(b));
    EXPECT_NE(*IdentityOf(a), *IdentityOf(other));
    EXPECT_FALSE(IdentityOf(Name(dir, u8"missing")));
    EXPECT_EQ(HoldsProject(b), HeldProject::Project);
}

TEST(WindowsFiles, ANewFileNeverReplacesWhatStandsThere) {
    TempDir dir;
    const std::string path = Name(dir, u8"pic.ast");
    ASSERT_TRUE(WriteNewFile(path, EncodeProject(*PictureA())));
    EXPECT_EQ(ReadBytes(path), EncodeProject(*PictureA()));
    // There before the write, and put there just before the publish.
    const FileOutcome before = WriteNewFile(path, EncodeProject(*PictureB()));
    EXPECT_EQ(before.reason, kNameTaken);
    const std::string late = Name(dir, u8"late.ast");
    const FileOutcome during = WriteNewFile(late, EncodeProject(*PictureB()), [&] {
        test::WriteBytes(late, {1, 2, 3});
    });
    EXPECT_EQ(during.reason, kNameTaken);
    EXPECT_EQ(ReadBytes(path), EncodeProject(*PictureA()));
    EXPECT_EQ(ReadBytes(late), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"late.ast", "pic.ast"}));
}

TEST(WindowsFiles, AReplaceThatFailsKeepsTheOldFile) {
    TempDir dir;
    const std::string path = Name(dir, u8"pic.ast");
    ASSERT_TRUE(SaveProject(path, *PictureA()));
    ASSERT_TRUE(SaveProject(path, *PictureB()));  // a save replaces a file
    EXPECT_EQ(ReadBytes(path), EncodeProject(*PictureB()));
    // Open elsewhere without leave to be deleted: the move over it fails.
    const HANDLE held = CreateFileW(windows::Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(SaveProject(path, *PictureA()));
    CloseHandle(held);
    // Read-only: refused before anything is written.
    ASSERT_TRUE(SetFileAttributesW(windows::Wide(path).c_str(), FILE_ATTRIBUTE_READONLY));
    const FileOutcome readOnly = SaveProject(path, *PictureA());
    EXPECT_FALSE(readOnly);
    SetFileAttributesW(windows::Wide(path).c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(ReadBytes(path), EncodeProject(*PictureB()));
    EXPECT_EQ(dir.names(), std::vector<std::string>{"pic.ast"});
}

TEST(WindowsFiles, OnlyARegularDiskFileIsRead) {
    TempDir dir;
    fs::create_directory(dir.path() / "folder.ast");
    const std::pair<std::string, ReadFailure> cases[] = {
        {Name(dir, u8"folder.ast"), ReadFailure::NotRegular},
        {"NUL", ReadFailure::NotRegular},
        {Name(dir, u8"missing.ast"), ReadFailure::Missing},
        {Name(dir, u8"no/folder/missing.ast"), ReadFailure::Missing},
    };
    for (const auto& [path, kind] : cases) {
        ReadableFile file;
        EXPECT_EQ(OpenForReading(path, file).kind, kind) << path;
        auto picture = PictureA();
        EXPECT_FALSE(LoadProject(path, *picture)) << path;
        EXPECT_TRUE(test::SamePicture(*picture, *PictureA())) << path;
    }
}

TEST(WindowsFiles, AHandleOpenOnlyForWritingIsReadAgainWhereItWas) {
    TempDir dir;
    const std::string path = Name(dir, u8"pic.bak");
    ASSERT_TRUE(SaveProject(path, *PictureA()));
    const HANDLE handle =
        CreateFileW(windows::Wide(path).c_str(), FILE_APPEND_DATA,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    const int fd = windows::DescriptorOf(handle, _O_WRONLY | _O_APPEND);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(HoldsProject(fd), HeldProject::Project);
    const std::optional<OpenFileFacts> facts = FactsOf(fd);
    ASSERT_TRUE(facts);
    EXPECT_TRUE(facts->regular);
    EXPECT_EQ(facts->identity, IdentityOf(path));
    EXPECT_TRUE(EndsWithNoCase(NameOf(fd), ".bak")) << NameOf(fd);
    _close(fd);
    EXPECT_EQ(HoldsProject(Name(dir, u8"missing")), HeldProject::None);
    EXPECT_EQ(HoldsProject("NUL"), HeldProject::None);
}

// Taken away by the interrupt however far the write had got, and none made after it.
TEST(WindowsFilesDeathTest, AnInterruptLeavesNoTemporary) {
    TempDir dir;
    const std::string final = Name(dir, u8"pic.ast");
    EXPECT_EXIT(
        {
            TemporaryFile file(final, 0666);
            if (!file.error().empty() || WriteAll(file.descriptor(), {}).size()) std::_Exit(2);
            windows::RemoveTemporariesNow();
            TemporaryFile after(final, 0666);
            std::_Exit(after.error().empty() ? 3 : 0);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(dir.names(), std::vector<std::string>{});
}

}  // namespace
}  // namespace karvo
