// karvo-export run as a process: help, usage errors, the bytes it writes, and failures.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/render.h"
#include "files/ansi_export.h"
#include "files/png_export.h"
#include "files/project_file.h"
#include "files/sauce.h"
#include "test_support.h"

namespace karvo {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using test::C;

struct ProcessRun {
    int status;
    std::string out;
    std::string err;
};

// Runs karvo-export in dir with the arguments (already quoted as the shell needs), after the
// shell commands of before (which may start a reader in the background: it is waited for).
ProcessRun Export(const fs::path& dir, const std::string& args, const std::string& before = "") {
    const std::string command = "cd '" + dir.string() + "' && { " + before + " " KARVO_EXPORT " " +
                                args +
                                " >stdout.txt 2>stderr.txt; status=$?; wait; exit $status; }";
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
    const std::string tooLong(36, 'x');
    const std::string cases[] = {"",
                                 "a.ast",  // no format and no output to take it from
                                 "--bogus a.ast",
                                 "-f gif a.ast",
                                 "-f",
                                 "--layout round -f png a.ast",
                                 "-o one.ans a.ast b.ast",
                                 "-f ans,png -o one.ans a.ast",
                                 "-f ans",
                                 "-o '' a.ast",
                                 "-f ans -o b.ast a.ast",  // over another project
                                 "-f ans -o B.AsT a.ast",
                                 "-o - -f ans,png a.ast",
                                 "-o - -f ans a.ast b.ast",
                                 "-j 0 -f ans a.ast",
                                 "-j -1 -f ans a.ast",
                                 "-j x -f ans a.ast",
                                 "--sauce -f png a.ast",
                                 "--sauce -f utf8 a.ast",
                                 "--title x -f ans a.ast",  // the fields need --sauce
                                 "--sauce --title " + tooLong + " -f ans a.ast",
                                 "--sauce --author " + tooLong.substr(0, 21) + " -f ans a.ast",
                                 "--sauce --group " + tooLong.substr(0, 21) + " -f ans a.ast",
                                 "--sauce --title \"$(printf 'tab\\there')\" -f ans a.ast",
                                 "--sauce --author 'snow ☃' -f ans a.ast"};
    for (const std::string& args : cases) {
        const ProcessRun run = Export(dir.path(), args);
        EXPECT_EQ(run.status, 2) << args;
        EXPECT_EQ(run.err.rfind("karvo-export: ", 0), 0u) << args;
        EXPECT_EQ(Lines(run.err), 2) << args << ": " << run.err;  // the problem, and --help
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
    // The fingerprint the menu's ANSI file is pinned to in the app tests; the PNG image is
    // what the writer makes in this process of the drawn picture, pixel for pixel the Canvas.
    EXPECT_EQ(test::Fingerprint(test::ReadBytes(dir.path() / "pic.ans")),
              test::kFixedAnsiFingerprint);
    auto canvas = std::make_unique<Image>(kCanvasWidth, kCanvasHeight);
    Image preview(kPreviewWidth, kPreviewHeight);
    RedrawPictureNow(*picture, *canvas, preview);
    ASSERT_TRUE(ExportPng(dir.file("rgb.png"), *canvas, PngPixels::Rgb));
    ASSERT_TRUE(ExportPng(dir.file("rgba.png"), *canvas, PngPixels::Rgba));
    EXPECT_EQ(test::ReadBytes(dir.path() / "pic.png"), test::ReadBytes(dir.path() / "rgb.png"));
    const test::DecodedPng png = test::DecodePng(dir.path() / "pic.png");
    EXPECT_TRUE(png.ok && !png.alpha);
    EXPECT_TRUE(png.bytes == test::PngBytesOf(*canvas, false, kCanvasHeight));

    // The output's extension chooses the format, the layout the PNG's pixels.
    run = Export(dir.path(), "--layout wide -o Poster.PNG pic.ast");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(test::ReadBytes(dir.path() / "Poster.PNG"), test::ReadBytes(dir.path() / "rgba.png"));
    const test::DecodedPng poster = test::DecodePng(dir.path() / "Poster.PNG");
    EXPECT_TRUE(poster.ok && poster.alpha);
    EXPECT_TRUE(poster.bytes == test::PngBytesOf(*canvas, true, kCanvasHeight));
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

    // A project that is named like an ANSI file is still not written over.
    ASSERT_TRUE(SaveProject(dir.file("odd.ans"), Picture()));
    run = Export(dir.path(), "-o odd.ans odd.ans");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "karvo-export: odd.ans: is one of the project files; not written\n");
    EXPECT_EQ(fs::file_size(dir.path() / "odd.ans"), kProjectFileBytes);

    run = Export(dir.path(), "-o no/such/folder.png good.ast");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(Lines(run.err), 1);
    EXPECT_NE(run.err.find("no/such/folder.png"), std::string::npos);
    EXPECT_EQ(test::ReadBytes(dir.path() / "keep.ans"), (Bytes{7, 7, 7}));
}

TEST(KarvoExport, TheOptionFormsUsersType) {
    test::TempDir dir;
    fs::create_directory(dir.path() / "out");
    ASSERT_TRUE(SaveProject(dir.file("a.ast"), Picture()));
    ASSERT_TRUE(SaveProject(dir.file("-dash.ast"), Picture()));
    const std::pair<const char*, const char*> cases[] = {
        {"--format=ans --output=out/ a.ast", "out/a.ans"},
        {"-fans -oout/ a.ast", "out/a.ans"},
        {"-f ans -o out -- -dash.ast", "out/-dash.ans"},
        {"a.ast -f png -o out", "out/a.png"},  // options after the inputs
    };
    for (const auto& [args, file] : cases) {
        const ProcessRun run = Export(dir.path(), args);
        EXPECT_EQ(run.status, 0) << args << ": " << run.err;
        EXPECT_TRUE(fs::exists(dir.path() / file)) << args;
        fs::remove(dir.path() / file);
    }
    const ProcessRun version = Export(dir.path(), "--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "karvo-export " KARVO_VERSION "\n");
    const ProcessRun help = Export(dir.path(), "--help");
    for (const char* option : {"--crop", "--sauce", "--title", "--author", "--group", "--jobs"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
}

std::string Today() {
    return SauceDate(std::time(nullptr));
}

// Saves the fixed picture as pic.ast in dir; its ANSI file as karvo-export writes it plainly.
Bytes FixedPictureAndItsAnsi(const test::TempDir& dir) {
    EXPECT_TRUE(SaveProject(dir.file("pic.ast"), *test::FixedPicture()));
    EXPECT_EQ(Export(dir.path(), "-f ans -o plain.ans pic.ast").status, 0);
    return test::ReadBytes(dir.path() / "plain.ans");
}

TEST(KarvoExport, SauceRecordsAfterTheUnchangedPicture) {
    test::TempDir dir;
    const Bytes plain = FixedPictureAndItsAnsi(dir);
    struct Case {
        std::string options;
        std::string title, author, group;  // as the record holds them, in code page 437
    };
    const Case cases[] = {
        {"", "", "", ""},
        {"--title Dawn --author 'Ann Other' --group zUK", "Dawn", "Ann Other", "zUK"},
        {"--title " + std::string(35, 'T') + " --author " + std::string(20, 'A') + " --group " +
             std::string(20, 'G'),
         std::string(35, 'T'), std::string(20, 'A'), std::string(20, 'G')},
        {"--title 'Café ░▒▓'", "Caf\x82 \xB0\xB1\xB2", "", ""},
    };
    for (const Case& c : cases) {
        const std::string before = Today();
        const ProcessRun run = Export(dir.path(), "--sauce " + c.options + " -f ans pic.ast");
        ASSERT_EQ(run.status, 0) << c.options << ": " << run.err;
        const Bytes file = test::ReadBytes(dir.path() / "pic.ans");
        ASSERT_EQ(file.size(), kAnsiFileBytes + 1 + 128) << c.options;
        EXPECT_EQ(Bytes(file.begin(), file.begin() + kAnsiFileBytes), plain);
        EXPECT_EQ(file[kAnsiFileBytes], 0x1A);
        const std::string r(file.begin() + kAnsiFileBytes + 1, file.end());
        const auto padded = [](std::string text, std::size_t n) {
            return text.resize(n, ' '), text;
        };
        EXPECT_EQ(r.substr(0, 7), "SAUCE00");
        EXPECT_EQ(r.substr(7, 35), padded(c.title, 35)) << c.options;
        EXPECT_EQ(r.substr(42, 20), padded(c.author, 20)) << c.options;
        EXPECT_EQ(r.substr(62, 20), padded(c.group, 20)) << c.options;
        const std::string date = r.substr(82, 8);
        EXPECT_TRUE(date == before || date == Today()) << date;
        const auto word = [&](std::size_t at, int bytes) {
            std::uint32_t v = 0;
            for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(r[at + i]);
            return v;
        };
        EXPECT_EQ(word(90, 4), kAnsiFileBytes);  // the picture's bytes
        EXPECT_EQ(r[94], 1);                     // character
        EXPECT_EQ(r[95], 1);                     // ANSi
        EXPECT_EQ(word(96, 2), 80u);
        EXPECT_EQ(word(98, 2), 1000u);
        EXPECT_EQ(word(100, 4), 0u);
        EXPECT_EQ(r[104], 0);  // no comments
        EXPECT_EQ(r[105], 1);  // iCE colours
        EXPECT_EQ(r.substr(106), std::string("IBM VGA") + std::string(15, '\0'));
    }
}

TEST(KarvoExport, CropLeavesOutTheBlackRowsAtTheBottom) {
    test::TempDir dir;
    auto tall = test::FixedPicture();
    auto short30 = std::make_unique<Picture>();
    short30->at(7, 29) = Cell{1, 0, static_cast<std::int32_t>(kPalette[15]), 0, 0};
    short30->at(3, 500) =
        Cell{0, 0, static_cast<std::int32_t>(kPalette[15]), 0, 0};  // Level 0: black
    struct Case {
        const char* name;
        const Picture* picture;
        int rows;
    };
    const Picture untouched;
    const Case cases[] = {
        {"untouched", &untouched, 1}, {"thirty", short30.get(), 30}, {"full", tall.get(), 1000}};
    fs::create_directory(dir.path() / "full");
    fs::create_directory(dir.path() / "crop");
    for (const Case& c : cases) {
        ASSERT_TRUE(SaveProject(dir.file(std::string(c.name) + ".ast"), *c.picture));
        const std::string name = c.name;
        ASSERT_EQ(Export(dir.path(), "-f ans,png -o full/ " + name + ".ast").status, 0);
        const ProcessRun run =
            Export(dir.path(), "--crop --sauce -f ans,png -o crop/ " + name + ".ast");
        ASSERT_EQ(run.status, 0) << run.err;
        const std::size_t ansi = static_cast<std::size_t>(c.rows) * 80 * 15;
        const Bytes cropped = test::ReadBytes(dir.path() / "crop" / (name + ".ans"));
        ASSERT_EQ(cropped.size(), ansi + 129) << name;
        const Bytes full = test::ReadBytes(dir.path() / "full" / (name + ".ans"));
        EXPECT_TRUE(
            std::equal(cropped.begin(), cropped.begin() + static_cast<long>(ansi), full.begin()))
            << name;
        EXPECT_EQ(cropped[ansi + 1 + 98] | cropped[ansi + 1 + 99] << 8, c.rows);  // TInfo2
        const test::DecodedPng small = test::DecodePng(dir.path() / "crop" / (name + ".png"));
        const test::DecodedPng whole = test::DecodePng(dir.path() / "full" / (name + ".png"));
        ASSERT_TRUE(small.ok && whole.ok) << name;
        EXPECT_EQ(small.height, 16 * c.rows) << name;
        EXPECT_EQ(whole.height, 16000);
        EXPECT_TRUE(std::equal(small.bytes.begin(), small.bytes.end(), whole.bytes.begin()))
            << name;
    }
}

// Outputs that are not files to replace: a device, a pipe, standard output, a full disk.
TEST(KarvoExport, DevicesPipesAndStandardOutputAreWrittenInPlace) {
    test::TempDir dir;
    const Bytes plain = FixedPictureAndItsAnsi(dir);

    ProcessRun run = Export(dir.path(), "-f ans -o - pic.ast");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Bytes(run.out.begin(), run.out.end()) == plain);

    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    // The reader runs beside the export in the test's folder.
    run = Export(dir.path(), "-f ans -o fifo pic.ast", "cat fifo > read.ans &");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.err.empty()) << run.err;
    EXPECT_EQ(test::ReadBytes(dir.path() / "read.ans"), plain);
    EXPECT_TRUE(fs::is_fifo(dir.path() / "fifo"));

    // The devices are made in the test's folder, never aimed at the machine's own.
    if (geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
    ASSERT_EQ(mknod(dir.file("full").c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
    run = Export(dir.path(), "-f png -o full pic.ast");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "karvo-export: full: No space left on device\n");
    EXPECT_TRUE(fs::is_character_file(dir.path() / "full"));

    ASSERT_EQ(mknod(dir.file("null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    run = Export(dir.path(), "-f ans -o null pic.ast");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::is_character_file(dir.path() / "null"));
}

TEST(KarvoExport, TwoProjectsForOneOutputKeepTheFirst) {
    test::TempDir dir;
    for (const char* folder : {"a", "b", "out"}) fs::create_directories(dir.path() / folder);
    auto first = std::make_unique<Picture>();
    first->at(0, 0).step = 5;
    ASSERT_TRUE(SaveProject(dir.file("a/x.ast"), *first));
    ASSERT_TRUE(SaveProject(dir.file("b/x.ast"), Picture()));
    const ProcessRun run = Export(dir.path(), "-f ans -o out/ a/x.ast b/x.ast");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "karvo-export: out/x.ans: is the output of both a/x.ast and b/x.ast; "
              "written from the first only\n");
    EXPECT_EQ(test::ReadBytes(dir.path() / "out/x.ans"), EncodeAnsi(*first, kPalette));
}

// One file under two names, by two spellings of a new one or by a hard link to an existing
// one, is written from the first project only.
TEST(KarvoExport, OneOutputUnderTwoNamesIsWrittenFromTheFirstOnly) {
    test::TempDir dir;
    auto first = std::make_unique<Picture>();
    first->at(0, 0).step = 5;
    ASSERT_TRUE(SaveProject(dir.file("odd.ast"), *first));
    ASSERT_TRUE(SaveProject(dir.file("link.ast"), Picture()));
    const std::pair<const char*, const char*> cases[] = {
        {"./odd.ast odd.ast", "odd.ans: is the output of both ./odd.ast and odd.ast"},
        {"odd.ast link.ast", "link.ans: is the output of both odd.ast and link.ast"}};
    for (const auto& [inputs, told] : cases) {
        const ProcessRun run = Export(dir.path(), std::string("-f ans ") + inputs);
        EXPECT_EQ(run.status, 1) << inputs;
        EXPECT_EQ(run.err,
                  std::string("karvo-export: ") + told + "; written from the first only\n");
        EXPECT_EQ(test::ReadBytes(dir.path() / "odd.ans"), EncodeAnsi(*first, kPalette));
        // The hard link of the second case: the existing odd.ans under another name.
        if (!fs::exists(dir.path() / "link.ans")) {
            ASSERT_EQ(::link(dir.file("odd.ans").c_str(), dir.file("link.ans").c_str()), 0);
        }
    }
}

// The text for terminals goes with every other option, into a folder made on the way.
TEST(KarvoExport, TerminalTextBesideTheOthersIntoANewFolder) {
    test::TempDir dir;
    auto picture = std::make_unique<Picture>();
    picture->at(3, 29) = Cell{5, 0, C(15), C(9), 0};
    ASSERT_TRUE(SaveProject(dir.file("pic.ast"), *picture));
    ProcessRun run = Export(dir.path(), "--crop -f ans,utf8,png -j 2 -o new/deep/ pic.ast");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(test::NamesIn(dir.path() / "new/deep"),
              (std::vector<std::string>{"pic.ans", "pic.png", "pic.utf8.ans"}));
    const Bytes text = test::ReadBytes(dir.path() / "new/deep/pic.utf8.ans");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 30);  // the cropped rows
    const std::string expected = EncodeTerminalText(*picture, kPalette, 30);
    EXPECT_EQ(text, Bytes(expected.begin(), expected.end()));

    // By the output's name (the longest extension), and on standard output.
    run = Export(dir.path(), "-o x.utf8.ans pic.ast");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(test::ReadBytes(dir.path() / "x.utf8.ans").size(),
              EncodeTerminalText(*picture, kPalette).size());
    run = Export(dir.path(), "-f utf8 -o - pic.ast");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, EncodeTerminalText(*picture, kPalette));

    // A folder that cannot be made: one line, and nothing written.
    test::WriteBytes(dir.path() / "plain", {1});
    run = Export(dir.path(), "-f ans,utf8 -o plain/sub/ pic.ast");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(Lines(run.err), 1) << run.err;
    EXPECT_EQ(run.err.rfind("karvo-export: plain/sub/: ", 0), 0u) << run.err;
}

TEST(KarvoExport, AnImageOrAnAnsiFileGivenAsAProjectIsRefused) {
    test::TempDir dir;
    const Bytes ansi = FixedPictureAndItsAnsi(dir);
    ASSERT_EQ(Export(dir.path(), "-f png pic.ast").status, 0);
    fs::rename(dir.path() / "pic.png", dir.path() / "sky.png");
    fs::rename(dir.path() / "plain.ans", dir.path() / "art.ans");
    const ProcessRun run = Export(dir.path(), "-f ans -o out/ sky.png art.ans pic.ast");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "karvo-export: sky.png: is a PNG image, not a KARVO project\n"
              "karvo-export: art.ans: is an ANSI file, not a KARVO project\n");
    EXPECT_EQ(test::NamesIn(dir.path() / "out"), std::vector<std::string>{"pic.ans"});
    EXPECT_EQ(test::ReadBytes(dir.path() / "out/pic.ans"), ansi);
}

// An output that leads, through a link, to a project or to one of the inputs is refused
// like an .ast name; the project stays as it was.
TEST(KarvoExport, AnOutputThatLeadsToAProjectIsNotWritten) {
    test::TempDir dir;
    ASSERT_TRUE(SaveProject(dir.file("pic.ast"), *test::PictureA()));
    ASSERT_TRUE(SaveProject(dir.file("keep.ast"), *test::PictureB()));
    const Bytes keep = test::ReadBytes(dir.path() / "keep.ast");
    const Bytes pic = test::ReadBytes(dir.path() / "pic.ast");
    fs::create_symlink("keep.ast", dir.path() / "pic.ans");
    fs::create_symlink("pic.ast", dir.path() / "pic.png");
    const ProcessRun run = Export(dir.path(), "-f ans,png pic.ast");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "karvo-export: pic.ans: leads to " + dir.file("keep.ast") +
                           ", a project file; not written\n"
                           "karvo-export: pic.png: is one of the project files; not written\n");
    EXPECT_EQ(test::ReadBytes(dir.path() / "keep.ast"), keep);
    EXPECT_EQ(test::ReadBytes(dir.path() / "pic.ast"), pic);
    EXPECT_TRUE(fs::is_symlink(dir.path() / "pic.ans"));
}

// Names are used byte for byte; one that cannot be is a usage error naming the argument.
TEST(KarvoExport, ANameThatIsNotInTheSystemsEncodingIsAUsageError) {
    test::TempDir dir;
    test::WriteBytes(dir.path() / "bad\xff.ast", EncodeProject(Picture()));
    ASSERT_TRUE(SaveProject(dir.file("pic.ast"), Picture()));
    ProcessRun run = Export(dir.path(), "-f ans \"$(printf 'bad\\377.ast')\"");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.rfind("karvo-export: argument 3 (bad\\xFF.ast) is not", 0), 0u) << run.err;
    run = Export(dir.path(), "-f ans -o \"$(printf 'out\\376.ans')\" pic.ast");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.rfind("karvo-export: argument 4 (out\\xFE.ans) is not", 0), 0u) << run.err;
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"bad\xff.ast", "pic.ast"}));
}

// A disk with some room left fails part of the way through the write: said as such.
TEST(KarvoExport, APartlyFullDiskSaysNoSpaceLeft) {
    test::SmallDisk disk(2048);
    if (!disk.mounted()) GTEST_SKIP() << "mounting a small tmpfs needs root";
    ASSERT_TRUE(SaveProject((disk.path() / "pic.ast").string(), *test::FixedPicture()));
    disk.fill(300 * 1024);  // room for part of the PNG image, not all of it
    const ProcessRun run = Export(disk.path(), "-f png pic.ast");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "karvo-export: pic.png: No space left on device\n");
    EXPECT_EQ(test::NamesIn(disk.path()), (std::vector<std::string>{"filler", "pic.ast"}));
}

TEST(KarvoExport, ANameWithAControlCharacterStaysOneLine) {
    test::TempDir dir;
    const ProcessRun run = Export(dir.path(), "-f ans \"$(printf 'two\\nlines.ast')\"");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(Lines(run.err), 1);
    EXPECT_EQ(run.err.rfind("karvo-export: two\\nlines.ast: ", 0), 0u) << run.err;
}

// Whatever the number of jobs, the same files, the same lines in the same order and the same
// exit status.
TEST(KarvoExport, JobsChangeNothingButTheTime) {
    test::TempDir dir;
    std::string inputs;
    for (int i = 0; i < 6; ++i) {
        auto picture = std::make_unique<Picture>();
        picture->at(i, i) = Cell{i, static_cast<std::int32_t>(kPalette[i]), 0, 0, 0};
        const std::string name = std::string("p").append(std::to_string(i)).append(".ast");
        ASSERT_TRUE(SaveProject(dir.file(name), *picture));
        inputs.append(" ").append(name);
        if (i == 2) inputs += " missing.ast";
    }
    fs::create_directory(dir.path() / "sub");
    ASSERT_TRUE(SaveProject(dir.file("sub/p1.ast"), Picture()));
    inputs += " sub/p1.ast garbage";  // a second p1, and a file that is not a project
    test::WriteBytes(dir.path() / "garbage", {1, 2, 3});
    std::string firstErr;
    std::map<std::string, Bytes> firstFiles;
    for (const char* jobs : {"1", "2", "8"}) {
        fs::remove_all(dir.path() / "out");
        fs::create_directory(dir.path() / "out");
        const ProcessRun run =
            Export(dir.path(), std::string("-j ") + jobs + " -f ans,png -o out/" + inputs);
        EXPECT_EQ(run.status, 1) << jobs;
        std::map<std::string, Bytes> files;
        for (const std::string& name : test::NamesIn(dir.path() / "out"))
            files[name] = test::ReadBytes(dir.path() / "out" / name);
        if (firstErr.empty()) {
            firstErr = run.err;
            firstFiles = files;
            EXPECT_EQ(Lines(run.err), 3) << run.err;  // missing.ast, and sub/p1's two outputs
            EXPECT_EQ(files.size(), 14u);             // p0..p5 and garbage, twice
        } else {
            EXPECT_EQ(run.err, firstErr) << jobs;
            EXPECT_TRUE(files == firstFiles) << jobs;
        }
    }
}

}  // namespace
}  // namespace karvo
