// karvo-export run as a process: help, usage errors, the bytes it writes, and failures.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "engine/render.h"
#include "files/ansi_export.h"
#include "files/ansi_import.h"
#include "files/image_file.h"
#include "files/new_file.h"
#include "files/picture_file.h"
#include "files/png_export.h"
#include "files/project_file.h"
#include "files/sauce.h"
#include "image_writer.h"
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
// shell commands of before (which may start a reader in the background: it is waited for, or
// be a command that runs the program, such as setpriv). The redirections of after come last,
// so they may close or replace standard output or standard error.
ProcessRun Export(const fs::path& dir, const std::string& args, const std::string& before = "",
                  const std::string& after = "") {
    const std::string command = "cd '" + dir.string() + "' && { " + before + " " KARVO_EXPORT " " +
                                args + " >stdout.txt 2>stderr.txt " + after +
                                "; status=$?; wait; exit $status; }";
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
    const std::string cases[] = {
        "",
        "a.ast",  // no format and no output to take it from
        "--bogus a.ast", "-f gif a.ast", "-f", "--layout round -f png a.ast",
        "-o one.ans a.ast b.ast", "-f ans,png -o one.ans a.ast", "-f ans", "-o '' a.ast",
        "-f ans -o b.ast a.ast",  // over another project
        "-f ans -o B.AsT a.ast",
        "-f ast -o copy.png a.ast",  // a project's name ends in .ast
        "-f ast -o copy a.ast", "-o - -f ast,ans a.ast", "-o - -f ans,png a.ast",
        "-o - -f ans a.ast b.ast", "-j 0 -f ans a.ast", "-j -1 -f ans a.ast", "-j x -f ans a.ast",
        "--sauce -f png a.ast", "--sauce -f utf8 a.ast",
        "--title x -f ans a.ast",  // the fields need --sauce
        "--sauce --title " + tooLong + " -f ans a.ast",
        "--sauce --author " + tooLong.substr(0, 21) + " -f ans a.ast",
        "--sauce --group " + tooLong.substr(0, 21) + " -f ans a.ast",
        "--sauce --title \"$(printf 'tab\\there')\" -f ans a.ast",
        "--sauce --author 'snow ☃' -f ans a.ast",
        // --ramp and --dither: their values, and images only
        "--ramp 0,8,7 -f ans a.ast", "--ramp 0,8,7,16 -f ans a.ast", "--ramp 0,8,x,15 -f ans a.ast",
        "--dither fancy -f ans a.ast", "--dither none -f ans a.ast",
        "--ramp 0,8,7,15 -f ans -o out/ b.ast a.ast"};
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
    const auto canvas = test::CanvasOf(*picture);
    ASSERT_TRUE(ExportPng(dir.file("rgb.png"), *canvas, PngPixels::Rgb));
    ASSERT_TRUE(ExportPng(dir.file("rgba.png"), *canvas, PngPixels::Rgba));
    EXPECT_EQ(test::ReadBytes(dir.path() / "pic.png"), test::ReadBytes(dir.path() / "rgb.png"));
    const test::DecodedPng png = test::DecodePng(dir.path() / "pic.png");
    EXPECT_TRUE(png.ok && !png.alpha);
    EXPECT_TRUE(test::SameBytes(png.bytes, test::PngBytesOf(*canvas, false, kCanvasHeight)));

    // The output's extension chooses the format, the layout the PNG's pixels.
    run = Export(dir.path(), "--layout wide -o Poster.PNG pic.ast");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(test::ReadBytes(dir.path() / "Poster.PNG"), test::ReadBytes(dir.path() / "rgba.png"));
    const test::DecodedPng poster = test::DecodePng(dir.path() / "Poster.PNG");
    EXPECT_TRUE(poster.ok && poster.alpha);
    EXPECT_TRUE(test::SameBytes(poster.bytes, test::PngBytesOf(*canvas, true, kCanvasHeight)));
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
    EXPECT_EQ(run.err, "karvo-export: odd.ans: is one of the inputs; not written\n");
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

// ANSI art as another program writes it: colours set only where they change, line breaks, an
// empty row, only characters and colours KARVO draws exactly.
const std::string kSmallArt =
    "\x1b[0;34;47m\xb0\xb1\xb2\xdb\x1b[1;45m \xb0\r\n\r\n\x1b[0m  \x1b[32m\xb2\r\n";

Bytes BytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// The picture an image file becomes through the files' own reading of it.
std::unique_ptr<Picture> Converted(const std::string& path, const ImageStepsOptions& options = {}) {
    ImageFile image;
    EXPECT_EQ(image.open(path), "") << path;
    auto picture = std::make_unique<Picture>();
    int rowsCut = 0;
    EXPECT_EQ(PictureFromImage(image, options, *picture, rowsCut), "") << path;
    return picture;
}

// The picture the window's "open" makes of the bytes, with the ramp it starts with.
std::unique_ptr<Picture> Opened(const std::string& text) {
    auto picture = std::make_unique<Picture>();
    ReadAnsi(BytesOf(text), ReadRamp(kStartingSelection), *picture);
    return picture;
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
    EXPECT_TRUE(test::SameBytes(BytesOf(run.out), plain));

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

// What an input is comes from what it holds, whatever its name: a PNG or JPEG image becomes
// Steps, a project is a project, and anything else is ANSI art.
TEST(KarvoExport, AnInputIsWhatItHoldsNotWhatItIsCalled) {
    test::TempDir dir;
    const Bytes ansi = FixedPictureAndItsAnsi(dir);
    ASSERT_EQ(Export(dir.path(), "-f png pic.ast").status, 0);
    const Bytes png = test::ReadBytes(dir.path() / "pic.png");
    test::WriteBytes(dir.path() / "sky.png", png);
    const Bytes jpeg = test::JpegBytes(16, 16, Bytes(16 * 16 * 3, 200));
    test::WriteBytes(dir.path() / "photo.ans", jpeg);
    const std::string art = "\x1b[0;1;37;44m\xb1\xb2 \xdb";
    test::WriteBytes(dir.path() / "art.ast", BytesOf(art));
    fs::copy_file(dir.path() / "pic.ast", dir.path() / "project.ans");
    const ProcessRun run =
        Export(dir.path(), "-f ans -o out/ sky.png photo.ans art.ast project.ans");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(test::NamesIn(dir.path() / "out"),
              (std::vector<std::string>{"art.ans", "photo.ans", "project.ans", "sky.ans"}));
    EXPECT_EQ(test::ReadBytes(dir.path() / "out/project.ans"), ansi);
    EXPECT_EQ(test::ReadBytes(dir.path() / "out/art.ans"), EncodeAnsi(*Opened(art), kPalette));
    EXPECT_EQ(test::ReadBytes(dir.path() / "out/sky.ans"),
              EncodeAnsi(*Converted(dir.file("sky.png")), kPalette));
    EXPECT_EQ(test::ReadBytes(dir.path() / "out/photo.ans"),
              EncodeAnsi(*Converted(dir.file("photo.ans")), kPalette));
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
                           "karvo-export: pic.png: is one of the inputs; not written\n");
    EXPECT_EQ(test::ReadBytes(dir.path() / "keep.ast"), keep);
    EXPECT_EQ(test::ReadBytes(dir.path() / "pic.ast"), pic);
    EXPECT_TRUE(fs::is_symlink(dir.path() / "pic.ans"));

    // A link to a project that is not there yet: writing through it would make one.
    fs::create_symlink("new.ast", dir.path() / "pic.utf8.ans");
    const ProcessRun dangling = Export(dir.path(), "-f utf8 pic.ast");
    EXPECT_EQ(dangling.status, 1);
    EXPECT_EQ(dangling.err, "karvo-export: pic.utf8.ans: leads to " + dir.file("new.ast") +
                                ", a project file; not written\n");
    EXPECT_FALSE(fs::exists(dir.path() / "new.ast"));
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

    // A SAUCE field is text, not a file: no advice to rename anything.
    for (const char* option : {"--title ", "--author=", "--group "}) {
        run = Export(dir.path(),
                     std::string("--sauce ") + option + "\"$(printf 'caf\\351')\" -f ans pic.ast");
        const std::string name = std::string(option).substr(2, std::strlen(option) - 3);
        EXPECT_EQ(run.status, 2) << option;
        EXPECT_EQ(run.err.rfind("karvo-export: --" + name + " must be text in this system's", 0),
                  0u)
            << run.err;
        EXPECT_NE(run.err.find("caf\\xE9)"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("rename"), std::string::npos) << run.err;
        EXPECT_EQ(Lines(run.err), 2) << run.err;
    }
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
    inputs += " sub/p1.ast garbage";  // a second p1, and a file read as ANSI art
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
            // missing.ast, sub/p1's two outputs, and the note on what reading garbage changed
            EXPECT_EQ(Lines(run.err), 4) << run.err;
            EXPECT_EQ(files.size(), 14u);  // p0..p5 and garbage, twice
        } else {
            EXPECT_EQ(run.err, firstErr) << jobs;
            EXPECT_TRUE(test::SameFiles(files, firstFiles)) << jobs;
        }
    }
}

// With standard error closed the next file opened would take descriptor 2, and the lines of
// the failures would land in an output being written.
TEST(KarvoExport, AClosedStandardErrorNeverEndsUpInTheOutputs) {
    test::TempDir dir;
    std::string inputs;
    for (int i = 1; i <= 8; ++i) {
        auto picture = std::make_unique<Picture>();
        picture->at(i, i).step = i;
        const std::string n = std::to_string(i);
        ASSERT_TRUE(SaveProject(dir.file("p" + n + ".ast"), *picture));
        inputs += " p" + n + ".ast m" + n + ".ast";  // each beside a missing one
    }
    const auto files = [&](const char* folder) {
        std::map<std::string, Bytes> found;
        for (const std::string& name : test::NamesIn(dir.path() / folder))
            found[name] = test::ReadBytes(dir.path() / folder / name);
        return found;
    };
    ASSERT_EQ(Export(dir.path(), "-j 2 -f png,ans -o open/" + inputs).status, 1);
    const std::map<std::string, Bytes> expected = files("open");
    ASSERT_EQ(expected.size(), 16u);
    // The lines come while the other thread's outputs are open: a few rounds to give them
    // every chance.
    for (int round = 0; round < 3; ++round) {
        fs::remove_all(dir.path() / "closed");
        const ProcessRun run =
            Export(dir.path(), "-j 2 -f png,ans -o closed/" + inputs, "", "2>&-");
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.err.empty()) << run.err;
        const std::map<std::string, Bytes> written = files("closed");
        EXPECT_EQ(written.size(), expected.size());
        for (const auto& [name, bytes] : written) {
            EXPECT_TRUE(test::SameBytes(bytes, expected.at(name))) << name << " in round " << round;
        }
    }
}

// Output that is meant for standard output fails when standard output was closed or cannot
// take it: one line, exit 1, never a silent success.
TEST(KarvoExport, AClosedOrFullStandardOutputIsAFailure) {
    test::TempDir dir;
    ASSERT_TRUE(SaveProject(dir.file("pic.ast"), Picture()));
    struct Case {
        std::string args, after, line;
    };
    std::vector<Case> cases = {
        {"--help", ">&-", "is closed; nothing written"},
        {"--version", ">&-", "is closed; nothing written"},
        {"-f ans -o - pic.ast", ">&-", "is closed; not written"},
        {"-f utf8 -o - pic.ast", "<&- >&-", "is closed; not written"},
    };
    // The device is made in the test's folder, never aimed at the machine's own.
    if (geteuid() == 0 && mknod(dir.file("full").c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0) {
        for (const char* args : {"--help", "--version", "-f ans -o - pic.ast"})
            cases.push_back({args, ">full", "No space left on device"});
    }
    for (const Case& c : cases) {
        const ProcessRun run = Export(dir.path(), c.args, "", c.after);
        EXPECT_EQ(run.status, 1) << c.args << " " << c.after;
        EXPECT_EQ(run.err, "karvo-export: standard output: " + c.line + "\n")
            << c.args << " " << c.after;
    }
    if (geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
}

// Standard output that no one reads any more (`| head -c 10` once head has gone): a failure,
// one line and exit 1, never a death by SIGPIPE. The pipe's reader is closed before the run.
TEST(KarvoExport, StandardOutputWithNoReaderIsAFailureNotASignal) {
    test::TempDir dir;
    test::WriteBytes(dir.path() / "art.ans", BytesOf(kSmallArt));
    for (const char* args :
         {"-f utf8 -o - art.ans", "-f ans -o - art.ans", "-f ast -o - art.ans", "--help"}) {
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        ::close(ends[0]);
        const std::string command =
            "cd '" + dir.path().string() + "' && exec " KARVO_EXPORT " " + args + " 2>stderr.txt";
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::dup2(ends[1], STDOUT_FILENO);
            ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(ends[1]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status)) << args << ": killed by signal " << WTERMSIG(status);
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1) << args;
        const Bytes err = test::ReadBytes(dir.path() / "stderr.txt");
        EXPECT_EQ(std::string(err.begin(), err.end()),
                  "karvo-export: standard output: Broken pipe\n")
            << args;
        fs::remove(dir.path() / "stderr.txt");
    }
}

// Names that lead nowhere the system can follow (a loop of links, a name longer than the
// system takes) are one line each, never an abort.
TEST(KarvoExport, AnOutputThatCannotBeLookedUpIsOneLine) {
    test::TempDir dir;
    ASSERT_TRUE(SaveProject(dir.file("pic.ast"), Picture()));
    fs::create_symlink("loop", dir.path() / "loop");
    std::string deep;
    while (deep.size() <= 4096) deep += "a/";  // longer than PATH_MAX
    const std::pair<std::string, std::string> cases[] = {
        {"-f ans -o loop pic.ast", "loop: Too many levels of symbolic links"},
        {"-f ans -o loop/x.ans pic.ast", "loop/x.ans: Too many levels of symbolic links"},
        {"-f ans,png -o loop/ pic.ast", "loop/: Too many levels of symbolic links"},
        {"-o loop/x.png pic.ast", "loop/x.png: Too many levels of symbolic links"},
        {"-f ans -o " + deep + "x.ans pic.ast", deep + "x.ans: File name too long"},
        {"-f ans,utf8 -o " + deep + " pic.ast", deep + ": File name too long"},
    };
    for (const auto& [args, line] : cases) {
        const ProcessRun run = Export(dir.path(), args);
        EXPECT_EQ(run.status, 1) << args.substr(0, 40);
        EXPECT_EQ(run.err, "karvo-export: " + line + "\n") << args.substr(0, 40);
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"loop", "pic.ast"}));
    }
}

// A user (not root, who may search any folder) writing under a folder it may not search.
TEST(KarvoExport, AnOutputInAFolderThatMayNotBeSearchedIsOneLine) {
    std::string asUser;
    if (geteuid() == 0) {
        if (std::system("setpriv --version >/dev/null 2>&1") != 0) {
            GTEST_SKIP() << "running as another user needs setpriv";
        }
        asUser = "setpriv --reuid=65534 --regid=65534 --clear-groups";  // nobody
    }
    test::TempDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    ASSERT_TRUE(SaveProject(dir.file("pic.ast"), Picture()));
    ASSERT_EQ(chmod(dir.file("pic.ast").c_str(), 0644), 0);
    fs::create_directory(dir.path() / "shut");
    ASSERT_EQ(chmod(dir.file("shut").c_str(), 0), 0);
    const std::pair<const char*, const char*> cases[] = {
        {"-f ans -o shut/x.ans pic.ast", "shut/x.ans: Permission denied"},
        {"-f ans -o shut/in/x.ans pic.ast", "shut/in/x.ans: Permission denied"},
        {"-f ans -o shut/in/ pic.ast", "shut/in/: Permission denied"},
        {"-f ans -o shut/ pic.ast", "shut/pic.ans: Permission denied"},
    };
    for (const auto& [args, line] : cases) {
        const ProcessRun run = Export(dir.path(), args, asUser);
        EXPECT_EQ(run.status, 1) << args;
        EXPECT_EQ(run.err, std::string("karvo-export: ") + line + "\n") << args;
    }
    ASSERT_EQ(chmod(dir.file("shut").c_str(), 0700), 0);
    EXPECT_TRUE(test::NamesIn(dir.path() / "shut").empty());
}

// An output is the file its links end at, whether that file is there yet or not: through a
// link that leads nowhere yet, two projects would write one file.
TEST(KarvoExport, TwoProjectsWritingOneFileThroughADanglingLinkKeepTheFirst) {
    test::TempDir dir;
    fs::create_directory(dir.path() / "sub");
    ASSERT_TRUE(SaveProject(dir.file("pic.ast"), *test::PictureA()));
    ASSERT_TRUE(SaveProject(dir.file("other.ast"), *test::PictureB()));
    // Each case: the links made before the run.
    const std::vector<std::pair<std::string, std::string>> cases[] = {
        {{"other.ans", "pic.ans"}},
        {{"via.ans", "pic.ans"}, {"sub/../other.ans", "via.ans"}},
        {{std::string(dir.path() / "other.ans"), "pic.ans"}},
    };
    for (const auto& links : cases) {
        for (const auto& [target, link] : links) fs::create_symlink(target, dir.path() / link);
        const ProcessRun run = Export(dir.path(), "-f ans pic.ast other.ast");
        EXPECT_EQ(run.status, 1) << links[0].first;
        EXPECT_EQ(run.err,
                  "karvo-export: other.ans: is the output of both pic.ast and other.ast; "
                  "written from the first only\n")
            << links[0].first;
        EXPECT_EQ(test::ReadBytes(dir.path() / "other.ans"),
                  EncodeAnsi(*test::PictureA(), kPalette));
        EXPECT_TRUE(fs::is_symlink(dir.path() / "pic.ans"));
        for (const char* name : {"other.ans", "pic.ans", "via.ans"}) fs::remove(dir.path() / name);
    }
}

// Standard output that the shell opened on one of the projects (appending, or reading and
// writing) is refused like a named output that is one of them.
TEST(KarvoExport, StandardOutputOntoOneOfTheProjectsIsNotWritten) {
    test::TempDir dir;
    ASSERT_TRUE(SaveProject(dir.file("t.ast"), *test::PictureA()));
    ASSERT_EQ(::link(dir.file("t.ast").c_str(), dir.file("hard.ast").c_str()), 0);
    const Bytes kept = test::ReadBytes(dir.path() / "t.ast");
    for (const char* after : {">>t.ast", "1<>t.ast", ">>hard.ast"}) {
        const ProcessRun run = Export(dir.path(), "-f ans -o - t.ast", "", after);
        EXPECT_EQ(run.status, 1) << after;
        EXPECT_EQ(run.err, "karvo-export: standard output: is one of the inputs; not written\n")
            << after;
        EXPECT_EQ(test::ReadBytes(dir.path() / "t.ast"), kept) << after;
    }
    // Nor a project that is not one of the inputs.
    ASSERT_TRUE(SaveProject(dir.file("other.AST"), *test::PictureB()));
    const Bytes other = test::ReadBytes(dir.path() / "other.AST");
    const ProcessRun run = Export(dir.path(), "-f ans -o - t.ast", "", ">>other.AST");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "karvo-export: standard output: leads to " + dir.file("other.AST") +
                           ", a project file; not written\n");
    EXPECT_EQ(test::ReadBytes(dir.path() / "other.AST"), other);
}

TEST(KarvoExport, AnsiArtGoesToEveryFormat) {
    test::TempDir dir;
    test::WriteBytes(dir.path() / "art.ans", BytesOf(kSmallArt));
    const auto picture = Opened(kSmallArt);
    ProcessRun run = Export(dir.path(), "-f ans,png,utf8,ast -o out/ art.ans");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.err.empty()) << run.err;  // read exactly: nothing to say
    EXPECT_EQ(test::NamesIn(dir.path() / "out"),
              (std::vector<std::string>{"art.ans", "art.ast", "art.png", "art.utf8.ans"}));
    EXPECT_EQ(test::ReadBytes(dir.path() / "out/art.ast"), EncodeProject(*picture));
    EXPECT_EQ(test::ReadBytes(dir.path() / "out/art.ans"), EncodeAnsi(*picture, kPalette));
    EXPECT_EQ(test::ReadBytes(dir.path() / "out/art.utf8.ans"),
              BytesOf(EncodeTerminalText(*picture, kPalette)));
    const auto canvas = test::CanvasOf(*picture);
    const test::DecodedPng png = test::DecodePng(dir.path() / "out/art.png");
    ASSERT_TRUE(png.ok);
    EXPECT_TRUE(test::SameBytes(png.bytes, test::PngBytesOf(*canvas, false, kCanvasHeight)));

    // Beside the input, named after it.
    run = Export(dir.path(), "-f png art.ans");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(test::ReadBytes(dir.path() / "art.png"), test::ReadBytes(dir.path() / "out/art.png"));
}

// An output is named after its input less a final .ans or .ast in any case; one that is the
// input itself is not written.
TEST(KarvoExport, AnOutputIsNamedAfterItsInputLessItsExtension) {
    test::TempDir dir;
    const std::pair<const char*, const char*> cases[] = {
        {"art.ans", "art.utf8.ans"},         {"LOUD.ANS", "LOUD.utf8.ans"},
        {"pic.AsT", "pic.utf8.ans"},         {"plain", "plain.utf8.ans"},
        {"two.ast.ans", "two.ast.utf8.ans"}, {"art.utf8.ans", "art.utf8.utf8.ans"},
        {"sky.png", "sky.utf8.ans"},         {"photo.JPG", "photo.utf8.ans"},
        {"shot.jpeg", "shot.utf8.ans"},
    };
    for (const auto& [input, output] : cases) {
        test::WriteBytes(dir.path() / input, BytesOf(kSmallArt));
        const ProcessRun run = Export(dir.path(), std::string("-f utf8 -o out/ ") + input);
        EXPECT_EQ(run.status, 0) << input << ": " << run.err;
        EXPECT_EQ(test::NamesIn(dir.path() / "out"), std::vector<std::string>{output}) << input;
        fs::remove_all(dir.path() / "out");
    }
    const ProcessRun run = Export(dir.path(), "-f ans art.ans");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "karvo-export: art.ans: is one of the inputs; not written\n");
    EXPECT_EQ(test::ReadBytes(dir.path() / "art.ans"), BytesOf(kSmallArt));
}

// What the reading changed is one line; the outputs are still written and the run succeeds.
TEST(KarvoExport, WhatReadingAnsiArtChangedIsOneNoteLine) {
    test::TempDir dir;
    std::string tall = "\x1b[0;33;40m\xdc";  // the lower half block: not a shade KARVO draws
    for (int row = 1; row <= 1002; ++row) tall += "\r\n\xb1";  // rows 1000 to 1002 left out
    test::WriteBytes(dir.path() / "tall.ans", BytesOf(tall));
    test::WriteBytes(dir.path() / "small.ans", BytesOf(kSmallArt));
    // One glyph on row 99,999: one row left out, not the empty ones before it.
    test::WriteBytes(dir.path() / "far.ans", BytesOf("\xb0\x1b[99999H\xb1"));
    // Shades between full blocks, whose bytes also make valid UTF-8: read exactly.
    test::WriteBytes(dir.path() / "shades.ans", BytesOf("\x1b[1;34m\xdb\xb0\xdb\xb1\xdb\xb2\r\n"));
    const ProcessRun run =
        Export(dir.path(), "-f ast,ans -o out/ tall.ans small.ans far.ans shades.ans");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err,
              "karvo-export: tall.ans: 1 Cell uses a character KARVO does not draw and was given "
              "the nearest shade; 3 rows past row 1000 were left out.\n"
              "karvo-export: far.ans: 1 row past row 1000 was left out.\n");
    EXPECT_EQ(test::NamesIn(dir.path() / "out"),
              (std::vector<std::string>{"far.ans", "far.ast", "shades.ans", "shades.ast",
                                        "small.ans", "small.ast", "tall.ans", "tall.ast"}));
    EXPECT_EQ(test::ReadBytes(dir.path() / "out/tall.ast"), EncodeProject(*Opened(tall)));
}

// -f ast makes a project only as a new file, or on standard output; it writes over no file,
// not even an empty one, whatever its name and by whatever way.
TEST(KarvoExport, AProjectIsWrittenOnlyAsANewFile) {
    test::TempDir dir;
    test::WriteBytes(dir.path() / "art.ans", BytesOf(kSmallArt));
    const Bytes project = EncodeProject(*Opened(kSmallArt));
    const Bytes kept = {1, 2, 3};
    test::WriteBytes(dir.path() / "art.ast", kept);
    test::WriteBytes(dir.path() / "empty.ast", {});
    fs::create_symlink("art.ast", dir.path() / "link.ast");
    // A pipe with no reader: opened for writing, it would hang the run.
    ASSERT_EQ(mkfifo(dir.file("fifo.ast").c_str(), 0600), 0);
    struct Refused {
        const char* args;
        const char* after;
        const char* line;
    };
    const Refused refused[] = {
        {"-f ast art.ans", "", "art.ast: exists; not written over"},
        {"-o link.ast art.ans", "", "link.ast: exists; not written over"},
        {"-o empty.ast art.ans", "", "empty.ast: exists; not written over"},
        {"-o fifo.ast art.ans", "", "fifo.ast: exists; not written over"},
        {"-f ast -o - art.ans", ">>art.ast",
         "standard output: is a file that is not empty; not written over"},
        {"-f ast -o - art.ans", "1<>art.ast",
         "standard output: is a file that is not empty; not written over"},
    };
    for (const Refused& r : refused) {
        const ProcessRun run = Export(dir.path(), r.args, "", r.after);
        EXPECT_EQ(run.status, 1) << r.args << " " << r.after;
        EXPECT_EQ(run.err, std::string("karvo-export: ") + r.line + "\n") << r.after;
        EXPECT_EQ(test::ReadBytes(dir.path() / "art.ast"), kept) << r.args << " " << r.after;
        EXPECT_TRUE(test::ReadBytes(dir.path() / "empty.ast").empty()) << r.args;
    }
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"art.ans", "art.ast", "empty.ast", "fifo.ast",
                                                     "link.ast"}));

    // A new file named by -o (the format from its extension), one a link leads to that is not
    // there yet, standard output and a file the shell makes for it.
    ProcessRun run = Export(dir.path(), "-o Copy.AST art.ans");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(test::ReadBytes(dir.path() / "Copy.AST"), project);
    fs::create_symlink("made.ast", dir.path() / "ahead.ast");
    run = Export(dir.path(), "-o ahead.ast art.ans");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(test::ReadBytes(dir.path() / "made.ast"), project);
    EXPECT_TRUE(fs::is_symlink(dir.path() / "ahead.ast"));
    run = Export(dir.path(), "-f ast -o - art.ans");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(test::SameBytes(BytesOf(run.out), project));
    run = Export(dir.path(), "-f ast -o - art.ans", "", ">piped.ast");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(test::ReadBytes(dir.path() / "piped.ast"), project);
}

// A name taken between the writer's look and its publish (by another program; here by the
// test, at that very moment) is kept: the finished file is only ever published as a new name.
TEST(KarvoExport, ANameTakenJustBeforeTheProjectIsPublishedIsKept) {
    test::TempDir dir;
    const Bytes ours = EncodeProject(*test::PictureA());
    const Bytes theirs = EncodeProject(*test::PictureB());
    const std::string path = dir.file("new.ast");
    const std::pair<const char*, std::function<void()>> takers[] = {
        {"a project", [&] { test::WriteBytes(path, theirs); }},
        {"an empty file", [&] { test::WriteBytes(path, {}); }},
        {"a link to no file yet", [&] { fs::create_symlink("elsewhere.ast", path); }},
    };
    for (const auto& [what, take] : takers) {
        const FileOutcome outcome = WriteNewFile(path, ours, take);
        EXPECT_FALSE(outcome) << what;
        EXPECT_EQ(outcome.reason, "exists; not written over") << what;
        EXPECT_EQ(dir.names(), std::vector<std::string>{"new.ast"}) << what;  // no temporary
        if (!fs::is_symlink(path)) {
            EXPECT_EQ(test::ReadBytes(path), std::string(what) == "a project" ? theirs : Bytes{})
                << what;
        }
        fs::remove(path);
    }
    // Untaken, the name gets the file, with the mode a new file gets.
    ASSERT_TRUE(WriteNewFile(path, ours));
    EXPECT_EQ(test::ReadBytes(path), ours);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"new.ast"});
}

// A project is never written over, whatever its name and however the output reaches it: a
// second name, a copy, a link, standard output the shell opened on one. An empty file and
// any other file are written over as before.
TEST(KarvoExport, AProjectIsNeverWrittenOverByWhatItHolds) {
    test::TempDir dir;
    test::WriteBytes(dir.path() / "art.ans", BytesOf(kSmallArt));
    ASSERT_TRUE(SaveProject(dir.file("pic.ast"), *test::PictureA()));
    const Bytes project = test::ReadBytes(dir.path() / "pic.ast");
    ASSERT_EQ(::link(dir.file("pic.ast").c_str(), dir.file("pic.bak").c_str()), 0);
    fs::copy_file(dir.path() / "pic.ast", dir.path() / "keep.bak");
    fs::copy_file(dir.path() / "pic.ast", dir.path() / "art.png");  // beside the input
    fs::create_symlink("keep.bak", dir.path() / "via.txt");
    struct Refused {
        std::string args, after, line;
    };
    const Refused refused[] = {
        {"-f ans -o - art.ans", "1<>pic.bak", "standard output"},
        {"-f utf8 -o - art.ans", ">>pic.bak", "standard output"},
        {"-f ans -o keep.bak art.ans", "", "keep.bak"},
        {"-f utf8 -o via.txt art.ans", "", "via.txt"},
        {"-f png art.ans", "", "art.png"},
    };
    for (const Refused& r : refused) {
        const ProcessRun run = Export(dir.path(), r.args, "", r.after);
        EXPECT_EQ(run.status, 1) << r.args << " " << r.after;
        EXPECT_EQ(run.err, "karvo-export: " + r.line + ": holds a project; not written over\n")
            << r.args << " " << r.after;
        for (const char* name : {"pic.ast", "keep.bak", "art.png"})
            EXPECT_EQ(test::ReadBytes(dir.path() / name), project) << name << ": " << r.args;
    }

    // An empty file holds no project; nor does an earlier export.
    test::WriteBytes(dir.path() / "empty.bak", {});
    ProcessRun run = Export(dir.path(), "-f ans -o empty.bak art.ans");
    EXPECT_EQ(run.status, 0) << run.err;
    run = Export(dir.path(), "-f ans -o - art.ans", "", "1<>empty.bak");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(test::ReadBytes(dir.path() / "empty.bak"), EncodeAnsi(*Opened(kSmallArt), kPalette));
}

// ANSI file -> project -> ANSI file gives the same bytes; a picture painted with the ramp the
// window starts with comes back Cell for Cell.
TEST(KarvoExport, AnAnsiFileMadeIntoAProjectExportsTheSameBytes) {
    auto painted = std::make_unique<Picture>();
    const Ramp ramp = ReadRamp(kStartingSelection);
    for (int y = 0; y < kVisibleRows; ++y) {
        for (int x = 0; x < kVisibleColumns; ++x) {
            painted->at(x, y) = Cell{(x + y / 3) % 12, static_cast<std::int32_t>(ramp.colours[0]),
                                     static_cast<std::int32_t>(ramp.colours[1]),
                                     static_cast<std::int32_t>(ramp.colours[2]),
                                     static_cast<std::int32_t>(ramp.colours[3])};
        }
    }
    const std::pair<const char*, const Picture*> pictures[] = {{"painted", painted.get()},
                                                               {"fixed", nullptr}};
    const auto fixed = test::FixedPicture();
    for (const auto& [name, picture] : pictures) {
        for (const char* options : {"", "--crop "}) {
            test::TempDir dir;
            ASSERT_TRUE(SaveProject(dir.file("pic.ast"), picture ? *picture : *fixed));
            ASSERT_EQ(Export(dir.path(), std::string(options) + "-f ans pic.ast").status, 0);
            ProcessRun run = Export(dir.path(), "-f ast -o back/ pic.ans");
            ASSERT_EQ(run.status, 0) << run.err;
            EXPECT_TRUE(run.err.empty()) << name << ": " << run.err;
            run = Export(dir.path(), std::string(options) + "-f ans back/pic.ast");
            ASSERT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(test::ReadBytes(dir.path() / "back/pic.ans"),
                      test::ReadBytes(dir.path() / "pic.ans"))
                << name << " " << options;
            if (picture) {
                EXPECT_EQ(test::ReadBytes(dir.path() / "back/pic.ast"),
                          test::ReadBytes(dir.path() / "pic.ast"))
                    << options;
            }
        }
    }
}

// Past 64 MB a file is no ANSI art anyone made: refused before it is read (the file is sparse,
// so the test writes almost nothing).
TEST(KarvoExport, AnsiArtLargerThan64MbIsRefused) {
    test::TempDir dir;
    test::WriteBytes(dir.path() / "big.ans", BytesOf("\x1b[0m"));
    fs::resize_file(dir.path() / "big.ans", kMaxAnsiFileBytes + 1);
    test::WriteBytes(dir.path() / "small.ans", BytesOf(kSmallArt));
    const ProcessRun run = Export(dir.path(), "-f ans,ast -o out/ big.ans small.ans");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "karvo-export: big.ans: larger than 64 MB, too large for ANSI art\n");
    EXPECT_EQ(test::NamesIn(dir.path() / "out"),
              (std::vector<std::string>{"small.ans", "small.ast"}));
}

}  // namespace
}  // namespace karvo

namespace karvo {
namespace {

// A smooth gradient with a few edges, as a photograph's sky and roofs.
Bytes Landscape(int width, int height) {
    Bytes rgb(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            const bool roof = y > height / 2 && (x / 16) % 3 == 0;
            p[0] = static_cast<std::uint8_t>(roof ? 150 : 40 + 150 * x / width);
            p[1] = static_cast<std::uint8_t>(roof ? 40 : 90 + 120 * y / height);
            p[2] = static_cast<std::uint8_t>(roof ? 30 : 230 - 60 * y / height);
        }
    }
    return rgb;
}

// An image becomes Steps in every format, as the files' conversion makes them with the
// options given, the same bytes every time; the options change the picture.
TEST(KarvoExport, AnImageBecomesStepsInEveryFormat) {
    test::TempDir dir;
    const Bytes rgb = Landscape(200, 120);
    test::WriteBytes(dir.path() / "land.png", test::PngBytes(200, 120, rgb, PNG_COLOR_TYPE_RGB));
    test::WriteBytes(dir.path() / "land.jpg", test::JpegBytes(200, 120, rgb));
    ImageStepsOptions none, ordered, grey;
    none.dither = Dither::None;
    ordered.dither = Dither::Ordered;
    grey.ramp = std::array<int, 4>{0, 8, 7, 15};
    const struct {
        std::string args;
        ImageStepsOptions options;
    } cases[] = {{"", {}},
                 {"--dither diffusion", {}},
                 {"--dither none", none},
                 {"--dither ordered", ordered},
                 {"--ramp 0,8,7,15", grey}};
    std::set<Bytes> projects;
    for (const auto& c : cases) {
        for (const char* input : {"land.png", "land.jpg"}) {
            const std::unique_ptr<Picture> expected = Converted(dir.file(input), c.options);
            std::map<std::string, Bytes> first;
            for (int run = 0; run < 2; ++run) {
                const ProcessRun r =
                    Export(dir.path(), c.args + " -f ast,ans,png,utf8 -o out/ " + input);
                ASSERT_EQ(r.status, 0) << c.args << " " << input << ": " << r.err;
                EXPECT_EQ(r.err, "");
                std::map<std::string, Bytes> files;
                for (const std::string& name : test::NamesIn(dir.path() / "out")) {
                    files[name] = test::ReadBytes(dir.path() / "out" / name);
                }
                fs::remove_all(dir.path() / "out");
                if (run == 0) {
                    first = files;
                    continue;
                }
                EXPECT_EQ(files, first) << c.args << " " << input;
            }
            ASSERT_EQ(first.size(), 4u);
            Picture loaded;
            DecodeProject(first["land.ast"], loaded);
            EXPECT_TRUE(test::SamePicture(loaded, *expected)) << c.args << " " << input;
            EXPECT_EQ(first["land.ans"], EncodeAnsi(*expected, kPalette));
            // 200 x 120 makes 24 rows; the rest is as in a new picture.
            EXPECT_NE(loaded.at(40, 23), Cell{});
            EXPECT_EQ(loaded.at(40, 24), Cell{});
            projects.insert(first["land.ast"]);
        }
    }
    EXPECT_EQ(projects.size(), 2 * std::size(cases) - 2);  // diffusion is the default
}

// Rows past 1000 are cut, said in one line, and only the image rows kept are decoded: a
// tall image cut short after them still converts.
TEST(KarvoExport, AnImageTallerThan1000RowsIsCut) {
    test::TempDir dir;
    // Noise, which deflate cannot shrink: the file's bytes follow its rows.
    constexpr int w = 64, h = 4000;  // 2500 rows, of which 1000 from the first 1600 lines
    Bytes rgb(w * h * 3);
    std::uint32_t x = 1;
    for (auto& b : rgb) {
        x = x * 1103515245 + 12345;
        b = static_cast<std::uint8_t>(x >> 16);
    }
    const Bytes png = test::PngBytes(w, h, rgb, PNG_COLOR_TYPE_RGB);
    test::WriteBytes(dir.path() / "tall.png", Bytes(png.begin(), png.begin() + png.size() / 2));
    const ProcessRun run = Export(dir.path(), "-f ast -o tall.ast tall.png");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "karvo-export: tall.png: 1500 rows past row 1000 cut\n");
    Picture loaded;
    ASSERT_TRUE(LoadProject(dir.file("tall.ast"), loaded));
    EXPECT_NE(loaded.at(0, 999), Cell{});
    // The whole of it is needed for a shorter picture: cut, it fails.
    const Bytes short_ =
        test::PngBytes(w, 1200, Bytes(rgb.begin(), rgb.begin() + w * 1200 * 3), PNG_COLOR_TYPE_RGB);
    test::WriteBytes(dir.path() / "short.png",
                     Bytes(short_.begin(), short_.begin() + short_.size() / 2));
    EXPECT_EQ(Export(dir.path(), "-f ast -o short.ast short.png").status, 1);
}

// Damaged images and bombs: one line, exit 1, nothing written; and an output that would
// be the image itself is refused.
TEST(KarvoExport, BadImagesFailWithOneLineAndWriteNothing) {
    test::TempDir dir;
    const Bytes rgb = Landscape(64, 64);
    const Bytes png = test::PngBytes(64, 64, rgb, PNG_COLOR_TYPE_RGB);
    const Bytes jpeg = test::JpegBytes(64, 64, rgb);
    Bytes huge = test::PngBytes(1, 1, {0, 0, 0}, PNG_COLOR_TYPE_RGB);
    for (int at : {16, 20}) {
        huge[at + 1] = 0x01, huge[at + 2] = 0x86, huge[at + 3] = 0xA0;  // 100000
    }
    Bytes scrambled = {0xFF, 0xD8, 0xFF};
    std::uint32_t x = 7;
    for (int i = 0; i < 4000; ++i) {
        x = x * 1103515245 + 12345;
        scrambled.push_back(static_cast<std::uint8_t>(x >> 16));
    }
    const std::pair<const char*, Bytes> cases[] = {
        {"cut.png", Bytes(png.begin(), png.begin() + png.size() * 2 / 3)},
        {"cut.jpg", Bytes(jpeg.begin(), jpeg.begin() + jpeg.size() * 2 / 3)},
        {"huge.png", huge},
        {"noise.jpg", scrambled},
    };
    for (const auto& [name, bytes] : cases) {
        test::WriteBytes(dir.path() / name, bytes);
        const ProcessRun run = Export(dir.path(), std::string("-f ast,ans,png -o out/ ") + name);
        EXPECT_EQ(run.status, 1) << name;
        EXPECT_EQ(Lines(run.err), 1) << name << ": " << run.err;
        EXPECT_EQ(run.err.rfind("karvo-export: " + std::string(name) + ": it ", 0), 0u) << run.err;
        EXPECT_TRUE(test::NamesIn(dir.path() / "out").empty()) << name;
        fs::remove(dir.path() / name);
    }
    test::WriteBytes(dir.path() / "huge.png", huge);
    const ProcessRun bomb = Export(dir.path(), "-f ast -o big.ast huge.png");
    EXPECT_EQ(bomb.err,
              "karvo-export: huge.png: it is 100000 x 100000 pixels, more than the 64 megapixels "
              "(8192 x 8192) an image may have\n");
    test::WriteBytes(dir.path() / "sky.png", png);
    const ProcessRun self = Export(dir.path(), "-f png sky.png");
    EXPECT_EQ(self.status, 1);
    EXPECT_EQ(self.err, "karvo-export: sky.png: is one of the inputs; not written\n");
    EXPECT_EQ(test::ReadBytes(dir.path() / "sky.png"), png);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"huge.png", "out", "sky.png"}));
}

}  // namespace
}  // namespace karvo
