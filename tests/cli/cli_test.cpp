// karvo-export run as a process: help, usage errors, the bytes it writes, and failures.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "files/project_file.h"
#include "test_support.h"

namespace karvo {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

struct ProcessRun {
    int status;
    std::string out;
    std::string err;
};

// Runs karvo-export in dir with the arguments (already quoted as the shell needs).
ProcessRun Export(const fs::path& dir, const std::string& args) {
    const std::string command =
        "cd '" + dir.string() + "' && " KARVO_EXPORT " " + args + " >stdout.txt 2>stderr.txt";
    const int raw = std::system(command.c_str());
    auto slurp = [&](const char* name) {
        std::ifstream in(dir / name);
        std::stringstream text;
        text << in.rdbuf();
        fs::remove(dir / name);
        return text.str();
    };
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp("stdout.txt"), slurp("stderr.txt")};
}

int Lines(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

TEST(KarvoExport, HelpShowsUsageAndExamples) {
    test::TempDir dir;
    const ProcessRun run = Export(dir.path(), "--help");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("usage: karvo-export"), std::string::npos);
    EXPECT_NE(run.out.find("examples:"), std::string::npos);
    EXPECT_TRUE(run.err.empty());
}

TEST(KarvoExport, UsageErrorsExitTwoAndWriteNothing) {
    test::TempDir dir;
    ASSERT_TRUE(SaveProject(dir.file("a.ast"), Picture()));
    ASSERT_TRUE(SaveProject(dir.file("b.ast"), Picture()));
    const char* cases[] = {"",
                           "a.ast",  // no format and no output to take it from
                           "--bogus a.ast",
                           "-f gif a.ast",
                           "-f",
                           "--layout round -f png a.ast",
                           "-o one.ans a.ast b.ast",
                           "-f ans,png -o one.ans a.ast",
                           "-f ans"};
    for (const char* args : cases) {
        const ProcessRun run = Export(dir.path(), args);
        EXPECT_EQ(run.status, 2) << args;
        EXPECT_NE(run.err.find("karvo-export: "), std::string::npos) << args;
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"a.ast", "b.ast"})) << args;
    }
}

TEST(KarvoExport, WritesWhatTheMenuWritesForTheSamePicture) {
    test::TempDir dir;
    const auto picture = test::FixedPicture();
    ASSERT_TRUE(SaveProject(dir.file("pic.ast"), *picture));
    ProcessRun run = Export(dir.path(), "-f ans,png pic.ast");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.err.empty());
    // The fingerprints the menu's files are pinned to in the app tests.
    EXPECT_EQ(test::Fingerprint(test::ReadBytes(dir.path() / "pic.ans")),
              test::kFixedAnsiFingerprint);
    EXPECT_EQ(test::Fingerprint(test::ReadBytes(dir.path() / "pic.png")),
              test::kFixedPngRgbFingerprint);

    // The output's extension chooses the format, the layout the PNG's pixels.
    run = Export(dir.path(), "--layout wide -o Poster.PNG pic.ast");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(test::Fingerprint(test::ReadBytes(dir.path() / "Poster.PNG")),
              test::kFixedPngRgbaFingerprint);
}

TEST(KarvoExport, AFolderTakesOneOutputPerProject) {
    test::TempDir dir;
    fs::create_directory(dir.path() / "out");
    ASSERT_TRUE(SaveProject(dir.file("one.ast"), Picture()));
    ASSERT_TRUE(SaveProject(dir.file("two"), Picture()));
    const ProcessRun run = Export(dir.path(), "-f ans -o out one.ast two");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(test::NamesIn(dir.path() / "out"), (std::vector<std::string>{"one.ans", "two.ans"}));
}

TEST(KarvoExport, EachFailureIsOneLineAndTheOthersStillRun) {
    test::TempDir dir;
    ASSERT_TRUE(SaveProject(dir.file("good.ast"), Picture()));
    test::WriteBytes(dir.path() / "keep.ans", {7, 7, 7});
    // A missing project, and a project whose output would replace another project.
    ProcessRun run = Export(dir.path(), "-f ans missing.ast good.ast");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(Lines(run.err), 1);
    EXPECT_NE(run.err.find("missing.ast"), std::string::npos);
    EXPECT_TRUE(fs::exists(dir.path() / "good.ans"));

    run = Export(dir.path(), "-f ans -o good.ast good.ast");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("good.ast"), std::string::npos);
    EXPECT_EQ(fs::file_size(dir.path() / "good.ast"), kProjectFileBytes);

    run = Export(dir.path(), "-o no/such/folder.png good.ast");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(Lines(run.err), 1);
    EXPECT_NE(run.err.find("no/such/folder.png"), std::string::npos);
    EXPECT_EQ(test::ReadBytes(dir.path() / "keep.ans"), (Bytes{7, 7, 7}));
}

}  // namespace
}  // namespace karvo
