// The menu commands through the test's requesters: their requests, extension rules,
// cancels, failures, the About box and the autosave erase.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <filesystem>

#include "app/ids.h"
#include "app/layout.h"
#include "app/requesters.h"
#include "app_test_support.h"
#include "engine/render.h"
#include "engine/tools.h"
#include "files/ansi_export.h"
#include "files/png_export.h"
#include "files/project_file.h"
#include "test_support.h"

namespace karvo {
namespace {

namespace fs = std::filesystem;
using test::InFreshFolder;
using test::StartedWindow;

// The log records one request per command in the order chosen, so request i belongs to the i-th
// item. Only open's pattern offers both project and ANSI files; save and the two exports offer
// just their own type.
TEST(Menu, RequestsCarryTheirTitlesDefaultsAndPatterns) {
    InFreshFolder folder;
    StartedWindow s;
    for (int item : {kMenuOpen, kMenuSave, kMenuExportAnsi, kMenuExportPng}) s.choose(item, "");
    // There are exactly four requests, one for each command and none repeated.
    ASSERT_EQ(s.log->requests.size(), 4u);
    const FileRequest expected[] = {
        {"open file", "*.ast", "*.ast;;ANSI file (*.ans *.ANS);;all files (*)"},
        {"save file", "*.ast", "*.ast"},
        {"export ANSI file", "*.ANS", "ANSI file (*.ANS)"},
        {"Save PNG", "*.PNG", "Portable Networks Graphic (*.PNG)"}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(s.log->requests[i].title, expected[i].title);
        EXPECT_EQ(s.log->requests[i].defaultFile, expected[i].defaultFile);
        EXPECT_EQ(s.log->requests[i].pattern, expected[i].pattern);
    }
    // Cancelled, all of them: nothing written, nothing said.
    EXPECT_TRUE(test::NamesButTheLock(folder.path()).empty());
    EXPECT_TRUE(s.log->messages.isEmpty());
}

// An answer keeps its name when its last four characters are the extension in lowercase, and gets
// it appended otherwise. So "pic.ast" stays, "pic.AST" becomes "pic.AST.ast", "ab" (under four
// characters) becomes "ab.ast", and "pic.ANS" becomes "pic.ANS.ans", even though the ANSI
// request's default is "*.ANS".
TEST(Menu, SaveAndTheExportsAddTheirExtensionByTheLastFourCharacters) {
    InFreshFolder folder;
    StartedWindow s;
    for (const char* answer : {"pic", "pic.ast", "pic.AST", "ab"}) s.choose(kMenuSave, answer);
    for (const char* answer : {"pic", "pic.ANS", "ab"}) s.choose(kMenuExportAnsi, answer);
    for (const char* answer : {"pic.png", "pic.PNG"}) s.choose(kMenuExportPng, answer);
    // "pic" and "pic.ast" both name pic.ast, the same holds for "pic" and "pic.ANS" among the
    // exports, and "pic.png" stays as it is, so nine answers leave eight files.
    EXPECT_EQ(test::NamesButTheLock(folder.path()),
              (std::vector<std::string>{"ab.ans", "ab.ast", "pic.ANS.ans", "pic.AST.ast",
                                        "pic.PNG.png", "pic.ans", "pic.ast", "pic.png"}));
    // The sizes show that each name holds a whole project or ANSI file, not an empty or partial
    // one.
    EXPECT_EQ(fs::file_size("pic.ast"), kProjectFileBytes);
    EXPECT_EQ(fs::file_size("pic.ans"), kAnsiFileBytes);
    EXPECT_TRUE(s.log->messages.isEmpty());
}

// Unlike save, open adds no extension: "noext" is read exactly as typed.
TEST(Menu, OpenTakesTheNameAsItIsAndAFailedOpenSaysSoAndChangesNothing) {
    InFreshFolder folder;
    auto picture = std::make_unique<Picture>();
    // Cell (4, 4) holds Step 3 with colours 1 to 4 as A to D.
    picture->at(4, 4) = Cell{3, 1, 2, 3, 4};
    ASSERT_TRUE(SaveProject("noext", *picture));
    StartedWindow s;
    s.choose(kMenuOpen, "noext");
    EXPECT_EQ(s.window->state().picture, *picture);
    // Cells are 8 by 16 pixels, so Cell (4, 4) begins at Canvas pixel (32, 64).
    EXPECT_EQ(s.window->state().canvas.image().pixel(8 * 4, 16 * 4), 2u);  // its own colour B
    // The Canvas is copied before the failed open so that any redraw it caused would show in the
    // comparison below.
    const Image canvas = s.window->state().canvas.image();
    s.choose(kMenuOpen, "missing.ast");
    // A failed open gives exactly one message, and that message names the file it could not read.
    ASSERT_EQ(s.log->messages.size(), 1);
    EXPECT_TRUE(s.log->messages[0].contains("missing.ast"));
    EXPECT_EQ(s.window->state().picture, *picture);
    EXPECT_EQ(s.window->state().canvas.image(), canvas);
}

// The folder "no/such" does not exist, so every write fails. Each message names the file with its
// extension already added, in the order the commands ran.
TEST(Menu, FailedWritesSayWhichFileAndLeaveNothingBehind) {
    InFreshFolder folder;
    StartedWindow s;
    s.choose(kMenuSave, "no/such/pic");
    s.choose(kMenuExportAnsi, "no/such/pic");
    s.choose(kMenuExportPng, "no/such/pic");
    ASSERT_EQ(s.log->messages.size(), 3);
    EXPECT_TRUE(s.log->messages[0].contains("no/such/pic.ast"));
    EXPECT_TRUE(s.log->messages[1].contains("no/such/pic.ans"));
    EXPECT_TRUE(s.log->messages[2].contains("no/such/pic.png"));
    EXPECT_TRUE(test::NamesButTheLock(folder.path()).empty());
}

// A tick writes autosave.ast, and erase removes it. Erasing again when the file is gone says
// nothing, and the next tick writes the file anew.
TEST(Menu, EraseRemovesTheAutosaveUntilTheNextTick) {
    InFreshFolder folder;
    StartedWindow s;
    test::Tick(*s.window);
    ASSERT_TRUE(fs::exists("autosave.ast"));
    s.window->route(test::MenuEvent(*s.window, kMenuEraseTemporaryFile));
    EXPECT_FALSE(fs::exists("autosave.ast"));
    s.window->route(test::MenuEvent(*s.window, kMenuEraseTemporaryFile));  // missing: silent
    EXPECT_TRUE(s.log->messages.isEmpty());
    test::Tick(*s.window);
    EXPECT_TRUE(fs::exists("autosave.ast"));
    // Unknown menu ids, large or negative, are ignored and do not end the window.
    s.window->route(test::MenuEvent(*s.window, 9999));  // no such item
    s.window->route(test::MenuEvent(*s.window, -1));
    EXPECT_FALSE(s.window->finished());
}

TEST(Menu, AboutShowsItsTitleAndLinesInOrder) {
    InFreshFolder folder;
    StartedWindow s;
    s.window->route(test::MenuEvent(*s.window, kMenuAbout));
    ASSERT_EQ(s.log->messageTitles.size(), 1);
    EXPECT_EQ(s.log->messageTitles[0], "[zUK] the  Quorvids [zUK]");
    const QStringList lines = s.log->messages[0].split('\n');
    ASSERT_EQ(lines.size(), 8);
    EXPECT_EQ(lines[0], "KARVO: Zindleworth :ANSI shader");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], " v0.140817");
    EXPECT_EQ(lines[3], "");
    EXPECT_FALSE(lines[4].isEmpty());
    EXPECT_EQ(lines[5], "");
    EXPECT_EQ(lines[6], "for feedback and bug report:");
    EXPECT_TRUE(lines[7].contains("@karvo.example.org"));
    EXPECT_FALSE(s.log->messages[0].contains('\r'));
}

// Both layouts run this and must meet the same fingerprints: project and ANSI files do not
// depend on the layout.
TEST(Menu, SavedAndExportedBytesArePinned) {
    InFreshFolder folder;
    const auto picture = test::FixedPicture();
    // The picture is saved outside the window and then opened through the menu, so what save
    // writes must be, byte for byte, what EncodeProject makes of that same picture.
    ASSERT_TRUE(SaveProject("in.ast", *picture));
    StartedWindow s;
    s.choose(kMenuOpen, "in.ast");
    s.choose(kMenuSave, "out");
    s.choose(kMenuExportAnsi, "out");
    s.choose(kMenuExportPng, "out");
    const auto project = test::ReadBytes("out.ast");
    EXPECT_EQ(project, EncodeProject(*picture));
    // The fingerprints pin the exact bytes of the project and ANSI files across both layouts.
    EXPECT_EQ(test::Fingerprint(project), test::kFixedProjectFingerprint);
    EXPECT_EQ(test::Fingerprint(test::ReadBytes("out.ans")), test::kFixedAnsiFingerprint);
    // The PNG differs between the layouts only by its pixel format: the writer's file of the
    // drawn picture, pixel for pixel the Canvas.
    const bool alpha = test::TestLayout() == Layout::Wide;
    const auto canvas = test::CanvasOf(*picture);
    // A PNG exported directly from a Canvas drawn from the picture is the reference, and the
    // menu's PNG must match it byte for byte.
    ASSERT_TRUE(ExportPng("expected.png", *canvas, alpha ? PngPixels::Rgba : PngPixels::Rgb));
    EXPECT_EQ(test::ReadBytes("out.png"), test::ReadBytes("expected.png"));
    const test::DecodedPng png = test::DecodePng("out.png");
    EXPECT_TRUE(png.ok);
    EXPECT_EQ(png.alpha, alpha);
    // The decoded pixels must equal the Canvas's bytes over all kCanvasHeight rows, with or
    // without alpha.
    EXPECT_TRUE(test::SameBytes(png.bytes, test::PngBytesOf(*canvas, alpha, kCanvasHeight)));
}

// onAnswer lightens Cell (0, 0) while the requester is being answered. The picture and Canvas
// change, yet every colour byte in the PNG is 0, with alpha 255 when present, so the image was
// taken before the requester ran.
TEST(Menu, ThePngHoldsTheCanvasAsItStoodWhenTheRequesterOpened) {
    InFreshFolder folder;
    StartedWindow s;
    MainWindow& w = *s.window;
    // Drawn while the requester is open (here: as it is answered), the Cell is on the Canvas
    // but not in the file.
    s.log->onAnswer = [&w] {
        ApplyAction(w.state(), w.state().ramp, MouseButton::Left, kLighten, 0, 0);
    };
    s.choose(kMenuExportPng, "pic");
    ASSERT_EQ(w.state().picture.at(0, 0).step, 1);
    ASSERT_NE(w.state().canvas.image().pixel(2, 0), kBlack);  // a light-shade pixel of colour B
    const test::DecodedPng png = test::DecodePng("pic.png");
    ASSERT_TRUE(png.ok);
    const int channels = png.alpha ? 4 : 3;
    // In four-channel data i % 4 == 3 picks out the alpha bytes; every other byte must be black's
    // 0.
    for (std::size_t i = 0; i < png.bytes.size(); ++i) {
        ASSERT_EQ(png.bytes[i], i % 4 == 3 && channels == 4 ? 255 : 0) << i;
    }
}

// A requester runs Qt's loop inside the turn of its menu command. The timer's tick that
// arrives meanwhile saves at once, the picture as it stands behind the requester; a selector's
// change waits for the end of that turn.
TEST(Menu, ATickDuringARequesterSavesAtOnceAndOtherEventsRunAfterItsCommand) {
    InFreshFolder folder;
    const auto picture = test::FixedPicture();
    ASSERT_TRUE(SaveProject("in.ast", *picture));
    StartedWindow s;
    MainWindow& w = *s.window;
    // Both flags start at the value that fails, so the test also fails if onAnswer never runs.
    bool savedWhenTicked = false, rampChangedInside = true;
    s.log->onAnswer = [&] {
        test::Tick(w);
        w.colourSelector(0)->setCurrentIndex(4);  // reported as a control event
        savedWhenTicked = fs::exists("autosave.ast") &&
                          test::ReadBytes("autosave.ast") == EncodeProject(Picture());
        rampChangedInside = w.state().ramp.colours[0] == kPalette[4];
    };
    s.choose(kMenuOpen, "in.ast");
    EXPECT_TRUE(savedWhenTicked);
    EXPECT_FALSE(rampChangedInside);
    EXPECT_EQ(w.state().picture, *picture);
    EXPECT_EQ(w.state().ramp.colours[0], kPalette[4]);
}

// Only Cell (5, 2) is filled. The export must still be the full 640 by 16000 Canvas from row 0,
// even with the view scrolled far down.
TEST(Menu, PngIsTheWholeCanvasFromTheTopWhateverTheScroll) {
    InFreshFolder folder;
    StartedWindow s;
    MainWindow& w = *s.window;
    w.colourSelector(0)->setCurrentIndex(6);  // A: brown, Step 0 is solid A
    w.toolSelector()->setCurrentIndex(2);
    w.state().selectedStep = 0;
    // The press at pixel (40, 32) is Cell (5, 2)'s corner; with Step 0 selected it fills that Cell
    // with solid brown.
    w.route(Event{EventKind::Control, kCanvasId, EventType::LeftPressed, 8 * 5, 16 * 2});
    w.scrollArea()->verticalScrollBar()->setValue(5000);
    s.choose(kMenuExportPng, "pic");
    // The wide window writes colour type 6 with the opaque alpha of its surface.
    const bool alpha = test::TestLayout() == Layout::Wide;
    const int channels = alpha ? 4 : 3;
    const test::DecodedPng png = test::DecodePng("pic.png");
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.width, 640);
    EXPECT_EQ(png.height, 16000);
    EXPECT_EQ(png.alpha, alpha);
    const std::vector<std::uint8_t>& pixels = png.bytes;
    int brown = 0;
    for (int y = 0; y < 16000; ++y) {
        for (int x = 0; x < 640; ++x) {
            // Pixels are stored row by row: offset = (y * 640 + x) * channels.
            const std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * 640 + x) * channels];
            const bool isBrown = p[0] == 171 && p[1] == 87 && p[2] == 0;
            // Cell (5, 2) covers x 40 to 47 and y 32 to 47.
            const bool inCell = x >= 40 && x < 48 && y >= 32 && y < 48;
            ASSERT_EQ(isBrown, inCell) << x << "," << y;
            brown += isBrown;
            if (!inCell) {
                ASSERT_EQ(p[0] | p[1] | p[2], 0) << x << "," << y;
            }
            if (alpha) {
                ASSERT_EQ(p[3], 255) << x << "," << y;
            }
        }
    }
    // 8 × 16 = 128 brown pixels, the single Cell and nothing more.
    EXPECT_EQ(brown, 128);
}

}  // namespace
}  // namespace karvo
