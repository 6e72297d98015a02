// Hot paths of the core, each beside the floor it is held against: filling the Canvas for
// RedrawPicture, one plain write or read of the same bytes for the files. The table at the
// end gives the ratios of this run. Files go to /dev/shm when it exists, so the disk does not
// drown the work being measured.
#include <benchmark/benchmark.h>
#include <zlib.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "engine/area.h"
#include "engine/blocks.h"
#include "engine/fill.h"
#include "engine/gradient.h"
#include "engine/render.h"
#include "engine/shading_state.h"
#include "engine/stroke.h"
#include "engine/tools.h"
#include "files/ansi_export.h"
#include "files/ansi_import.h"
#include "files/cell_clipboard.h"
#include "files/picture_file.h"
#include "files/png_export.h"
#include "files/project_file.h"

namespace karvo {
namespace {

std::string BenchFile(const char* name) {
    const std::filesystem::path dir =
        std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    return (dir / name).string();
}

// Random Steps 0..11 and random Palette colours.
const Picture& BusyPicture() {
    static const std::unique_ptr<Picture> picture = [] {
        auto p = std::make_unique<Picture>();
        std::mt19937 random(2026);
        for (Cell& c : p->cells()) {
            auto colour = [&] { return static_cast<std::int32_t>(kPalette[random() % 16]); };
            c = {static_cast<std::int32_t>(random() % 12), colour(), colour(), colour(), colour()};
        }
        return p;
    }();
    return *picture;
}

void FillCanvas(benchmark::State& state) {
    Image canvas(kCanvasWidth, kCanvasHeight);
    Colour c = 0;
    for (auto _ : state) {
        std::fill(canvas.pixels().begin(), canvas.pixels().end(), ++c);
        benchmark::DoNotOptimize(canvas.pixels().data());
    }
}
BENCHMARK(FillCanvas)->Unit(benchmark::kMillisecond);

// Every pixel of the Canvas drawn, as an export needs it (the window draws only what it
// shows, when it shows it).
void RedrawBusyPicture(benchmark::State& state) {
    Image canvas(kCanvasWidth, kCanvasHeight), preview(kPreviewWidth, kPreviewHeight);
    for (auto _ : state) {
        RedrawPictureNow(BusyPicture(), canvas, preview);
        benchmark::DoNotOptimize(canvas.pixels().data());
    }
}
BENCHMARK(RedrawBusyPicture)->Unit(benchmark::kMillisecond);

// The floor of a save: the same number of bytes written through the same atomic writer in
// one call.
void WriteBytesOnce(benchmark::State& state, std::size_t size) {
    const std::vector<char> bytes(size, 'x');
    const std::string path = BenchFile("karvo-bench-raw");
    for (auto _ : state) {
        QSaveFile file(QString::fromStdString(path));
        file.open(QIODevice::WriteOnly);
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
        if (!file.commit()) state.SkipWithError("write failed");
    }
    std::remove(path.c_str());
}
BENCHMARK_CAPTURE(WriteBytesOnce, project, kProjectFileBytes)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WriteBytesOnce, ansi, kAnsiFileBytes)->Unit(benchmark::kMillisecond);

void SaveBusyProject(benchmark::State& state) {
    const std::string path = BenchFile("karvo-bench.ast");
    for (auto _ : state) {
        if (!SaveProject(path, BusyPicture())) state.SkipWithError("save failed");
    }
    std::remove(path.c_str());
}
BENCHMARK(SaveBusyProject)->Unit(benchmark::kMillisecond);

void ReadBytesOnce(benchmark::State& state) {
    const std::string path = BenchFile("karvo-bench-read.ast");
    SaveProject(path, BusyPicture());
    std::vector<char> bytes(kProjectFileBytes);
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        benchmark::DoNotOptimize(std::fread(bytes.data(), 1, bytes.size(), f));
        std::fclose(f);
    }
    std::remove(path.c_str());
}
BENCHMARK(ReadBytesOnce)->Unit(benchmark::kMillisecond);

void LoadBusyProject(benchmark::State& state) {
    const std::string path = BenchFile("karvo-bench-load.ast");
    SaveProject(path, BusyPicture());
    auto picture = std::make_unique<Picture>();
    for (auto _ : state) {
        if (!LoadProject(path, *picture)) state.SkipWithError("load failed");
    }
    std::remove(path.c_str());
}
BENCHMARK(LoadBusyProject)->Unit(benchmark::kMillisecond);

void ExportBusyAnsi(benchmark::State& state) {
    const std::string path = BenchFile("karvo-bench.ans");
    for (auto _ : state) {
        if (!ExportAnsi(path, BusyPicture(), kPalette)) state.SkipWithError("export failed");
    }
    std::remove(path.c_str());
}
BENCHMARK(ExportBusyAnsi)->Unit(benchmark::kMillisecond);

// The encoding alone, into memory: the share of the export that is not the write.
void EncodeBusyAnsi(benchmark::State& state) {
    for (auto _ : state) {
        const std::vector<std::uint8_t> bytes = EncodeAnsi(BusyPicture(), kPalette);
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(EncodeBusyAnsi)->Unit(benchmark::kMillisecond);

// The ANSI reader on a 1000-row file of random shade Cells with a colour code on every Cell
// (the export of the busy picture), into Cells; held against LoadProject.
void ReadBusyAnsi(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = EncodeAnsi(BusyPicture(), kPalette);
    const Ramp ramp = ReadRamp(kStartingSelection);
    auto picture = std::make_unique<Picture>();
    for (auto _ : state) benchmark::DoNotOptimize(ReadAnsi(bytes, ramp, *picture));
}
BENCHMARK(ReadBusyAnsi)->Unit(benchmark::kMillisecond);

// The same file opened by path: read, told apart from a project, read as art.
void OpenBusyAnsi(benchmark::State& state) {
    const std::string path = BenchFile("karvo-bench-open.ans");
    ExportAnsi(path, BusyPicture(), kPalette);
    const Ramp ramp = ReadRamp(kStartingSelection);
    for (auto _ : state) {
        if (!OpenPicture(path, ramp).outcome) state.SkipWithError("open failed");
    }
    std::remove(path.c_str());
}
BENCHMARK(OpenBusyAnsi)->Unit(benchmark::kMillisecond);

const Image& BusyCanvas() {
    static const std::unique_ptr<ShadingState> s = [] {
        auto state = std::make_unique<ShadingState>();
        RedrawPictureLater(BusyPicture(), state->canvas, state->preview);
        return state;
    }();
    return s->canvas.image();
}

// The PNG as the window and karvo-export write it: drawn from the Picture a Cell row at a
// time as the encoder takes the rows.
void PngExport(benchmark::State& state, bool busy) {
    const auto untouched = std::make_unique<Picture>();
    const Picture& picture = busy ? BusyPicture() : *untouched;
    const std::string path = BenchFile("karvo-bench.png");
    for (auto _ : state) {
        if (!ExportPicturePng(path, picture, {})) state.SkipWithError("export failed");
    }
    std::remove(path.c_str());
}
BENCHMARK_CAPTURE(PngExport, busy, true)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(PngExport, untouched, false)->Unit(benchmark::kMillisecond)->Iterations(3);

// The floor of the PNG export: zlib alone at level 9 on the same rows, each with its filter
// byte, as the file holds them.
void Compress2BusyRows(benchmark::State& state) {
    const Image& canvas = BusyCanvas();
    std::vector<Bytef> rows;
    for (int y = 0; y < kCanvasHeight; ++y) {
        rows.push_back(0);
        for (int x = 0; x < kCanvasWidth; ++x) {
            const Colour c = canvas.pixel(x, y);
            rows.insert(rows.end(), {Bytef(c), Bytef(c >> 8), Bytef(c >> 16)});
        }
    }
    std::vector<Bytef> out(compressBound(rows.size()));
    for (auto _ : state) {
        uLongf size = out.size();
        compress2(out.data(), &size, rows.data(), rows.size(), 9);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(Compress2BusyRows)->Unit(benchmark::kMillisecond)->Iterations(3);

// One painting event: the tool on a Cell, its tile and Preview pixels, and the pane copy of
// a 900-pixel-high pane.
void PaintEvent(benchmark::State& state) {
    auto s = std::make_unique<ShadingState>();
    s->ramp = ReadRamp(kStartingSelection);
    BuildStepTiles(s->ramp, s->masks, s->stepStrip, s->tileTable);
    int i = 0;
    for (auto _ : state) {
        const int px = (i * 37) % kCanvasWidth, py = (i * 101) % kCanvasHeight;
        ++i;
        ApplyAction(*s, s->ramp, MouseButton::Left, kLighten, px, py);
        RefreshPaneImage(s->preview, s->previewOffset, 900, s->previewPane);
        benchmark::DoNotOptimize(s->previewPane.pixels().data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PaintEvent);

// One movement event of a stroke with the largest brush mirrored: the tool on up to 162
// Cells, recorded in the stroke's history step, and the pane copy.
void BrushStrokeEvent(benchmark::State& state) {
    auto s = std::make_unique<ShadingState>();
    s->ramp = ReadRamp(kStartingSelection);
    BuildStepTiles(s->ramp, s->masks, s->stepStrip, s->tileTable);
    s->brush = {Brush::kLargest, kLeftRight};
    int i = 0;
    s->history.beginStep();
    for (auto _ : state) {
        const int px = (i * 3) % kCanvasWidth, py = (i * 5) % kCanvasHeight;
        if (++i % 1000 == 0) {  // a stroke of a thousand moves
            s->history.endStep(s->picture);
            s->history.beginStep();
        }
        ApplyAction(*s, s->ramp, MouseButton::Left, kLighten, px, py);
        RefreshPaneImage(s->preview, s->previewOffset, 900, s->previewPane);
        benchmark::DoNotOptimize(s->previewPane.pixels().data());
    }
    s->history.endStep(s->picture);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BrushStrokeEvent);

// The same stroke swept: the brush along the line between the Cells of two events, each Cell
// once a stroke. stride is the pointer's move an event in Canvas pixels: 3 across and 5 down
// crosses a Cell every few events; 61 and 97 jump about 8 columns and 6 rows an event.
void SweptStrokeEvent(benchmark::State& state, int strideX, int strideY) {
    auto s = std::make_unique<ShadingState>();
    s->ramp = ReadRamp(kStartingSelection);
    BuildStepTiles(s->ramp, s->masks, s->stepStrip, s->tileTable);
    s->brush = {Brush::kLargest, kLeftRight};
    Stroke stroke;
    int i = 0;
    stroke.press(*s, s->ramp, MouseButton::Left, kLighten, 0, 0);
    for (auto _ : state) {
        const int px = (i * strideX) % kCanvasWidth, py = (i * strideY) % kCanvasHeight;
        if (++i % 1000 == 0) {  // a stroke of a thousand moves
            stroke.end(*s);
            stroke.press(*s, s->ramp, MouseButton::Left, kLighten, px, py);
        }
        stroke.move(*s, s->ramp, MouseButton::Left, kLighten, px, py);
        RefreshPaneImage(s->preview, s->previewOffset, 900, s->previewPane);
        benchmark::DoNotOptimize(s->previewPane.pixels().data());
    }
    stroke.end(*s);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(SweptStrokeEvent, slow, 3, 5);
BENCHMARK_CAPTURE(SweptStrokeEvent, fast, 61, 97);

// A state whose whole picture is one sky at Step 5, with the starting tiles.
std::unique_ptr<ShadingState> SkyState() {
    auto s = std::make_unique<ShadingState>();
    s->ramp = ReadRamp(kStartingSelection);
    BuildStepTiles(s->ramp, s->masks, s->stepStrip, s->tileTable);
    for (Cell& c : s->picture.cells()) c = {5, 0, 0x575757, 0xABABAB, 0xFFFFFF};
    RedrawPictureLater(s->picture, s->canvas, s->preview);
    return s;
}

// Gives the freed memory back to the system, so that what is allocated next comes as new
// pages: without it malloc hands out the pages of the last freed undo steps again.
void ReleaseFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

// A fill press over all 80,000 Cells: the region, the Cells written and recorded as one
// undo step, their Preview pixels drawn and their Canvas rows marked. The left and the right
// button take turns, so every fill changes every Cell. From a fresh history each step lands
// on memory new to the process; with fullHistory the history is first filled to its limit,
// so that each new step takes the memory of the oldest one dropped.
void FillWholePicture(benchmark::State& state, bool fullHistory) {
    auto s = SkyState();
    int i = 0;
    auto fill = [&] {
        const MouseButton button = i++ % 2 ? MouseButton::Right : MouseButton::Left;
        return Fill(*s, button, kLighten, {40, 500}, std::nullopt);
    };
    while (fullHistory && s->history.bytes() < History::kDefaultLimitBytes - (4 << 20)) fill();
    if (fullHistory) fill();
    for (auto _ : state) {
        // A fresh history is never allowed to drop a step: before it would, the state starts
        // again, on memory given back to the system.
        if (!fullHistory && s->history.bytes() > History::kDefaultLimitBytes - (8 << 20)) {
            state.PauseTiming();
            s.reset();
            ReleaseFreedMemory();
            s = SkyState();
            state.ResumeTiming();
        }
        const Written out = fill();
        benchmark::DoNotOptimize(out.stored.data());
    }
}
BENCHMARK_CAPTURE(FillWholePicture, fresh_history, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FillWholePicture, full_history, true)->Unit(benchmark::kMillisecond);

// The floor of a fill from a fresh history: the bytes of its undo step (80,000 Cells, each its
// place and its values before and after) written once to memory new to the process, kept as
// the history keeps its steps until it reaches its limit.
void WriteFreshStepBytes(benchmark::State& state) {
    constexpr std::size_t kBytes =
        std::size_t{kVisibleColumns} * kVisibleRows * (sizeof(std::uint32_t) + 2 * sizeof(Cell));
    std::vector<std::unique_ptr<char[]>> kept;
    for (auto _ : state) {
        if ((kept.size() + 1) * kBytes > History::kDefaultLimitBytes) {
            state.PauseTiming();
            kept.clear();
            ReleaseFreedMemory();
            state.ResumeTiming();
        }
        kept.push_back(std::make_unique_for_overwrite<char[]>(kBytes));
        std::memset(kept.back().get(), 1, kBytes);
        benchmark::DoNotOptimize(kept.back().get());
    }
}
BENCHMARK(WriteFreshStepBytes)->Unit(benchmark::kMillisecond);

// The region alone, as the window outlines it under the pointer in fill mode.
void FillRegionWholePicture(benchmark::State& state) {
    auto s = SkyState();
    for (auto _ : state) {
        const Region region = FillRegion(s->picture, {40, 500}, std::nullopt, kLeftRight);
        benchmark::DoNotOptimize(region.cells.data());
    }
}
BENCHMARK(FillRegionWholePicture)->Unit(benchmark::kMillisecond);

// One frame of a gradient's preview over the whole picture, smoothed: the Step of each of the
// 80,000 Cells of the area (found once, at the press), B moving every frame.
void GradientFrame(benchmark::State& state, GradientShape shape) {
    auto s = SkyState();
    const Region area = GradientArea(s->picture, {40, 500}, std::nullopt);
    int i = 0;
    for (auto _ : state) {
        ++i;
        const GradientDrag drag{
            {40, 500}, {(i * 7) % 80, (i * 13) % 1000}, MouseButton::Left, 2, shape, true};
        const std::vector<CellStep> steps = GradientSteps(area.cells, drag);
        benchmark::DoNotOptimize(steps.data());
    }
}
BENCHMARK_CAPTURE(GradientFrame, linear, GradientShape::Linear)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GradientFrame, radial, GradientShape::Radial)->Unit(benchmark::kMillisecond);

// The release of a gradient over the whole picture: its Steps laid as one undo step, drawn
// when shown.
void LayWholeGradient(benchmark::State& state) {
    auto s = SkyState();
    const Region area = GradientArea(s->picture, {40, 500}, std::nullopt);
    int i = 0;
    for (auto _ : state) {
        const bool down = i++ % 2;
        const GradientDrag drag{{0, 0},
                                {79, 999},
                                down ? MouseButton::Right : MouseButton::Left,
                                5,
                                GradientShape::Radial,
                                true};
        const Written out = LaySteps(*s, GradientSteps(area.cells, drag));
        benchmark::DoNotOptimize(out.stored.data());
    }
}
BENCHMARK(LayWholeGradient)->Unit(benchmark::kMillisecond);

// One pointer move of a floating block of 80 x 200 Cells: its new position and the part of
// the picture under it, which is what the window repaints. Its look is made when it starts
// to float and after a flip (FloatingBlockLook), not per move.
void FloatingBlockMove(benchmark::State& state) {
    FloatingBlock floating = LiftBlock(BusyPicture(), {0, 0, 79, 199});
    const CellPos start = floating.position;
    int i = 0;
    for (auto _ : state) {
        const CellPos pointer{(i * 7) % kVisibleColumns, (i * 13) % kVisibleRows};
        ++i;
        floating.position = DraggedTo(start, {40, 100}, pointer);
        const CellSpan under = LaidPart(floating);
        benchmark::DoNotOptimize(under);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(FloatingBlockMove);

// The look of the same block, 640 x 3200 pixels from the Cells' own colours, made afresh.
void FloatingBlockLook(benchmark::State& state) {
    const Block block = CopyBlock(BusyPicture(), {0, 0, 79, 199});
    for (auto _ : state) {
        const Image look = BlockImage(block);
        benchmark::DoNotOptimize(look.pixels().data());
    }
}
BENCHMARK(FloatingBlockLook)->Unit(benchmark::kMillisecond);

// Ctrl+C of the whole picture: the Cells copied and both of the clipboard's forms made.
void CopyWholePicture(benchmark::State& state) {
    for (auto _ : state) {
        const Block block = CopyBlock(BusyPicture(), kWholePicture);
        const std::vector<std::uint8_t> cells = EncodeCellClipboard(block);
        const std::string text = BlockText(block);
        benchmark::DoNotOptimize(cells.data());
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(CopyWholePicture)->Unit(benchmark::kMillisecond);

// Ctrl+V of a whole picture, laid at once: the clipboard's bytes decoded and every Cell
// written as one undo step, its Preview pixels drawn and its Canvas row marked to be drawn
// when shown. A busy picture and an empty one take turns, so each paste changes every Cell.
void PasteWholePicture(benchmark::State& state) {
    auto s = std::make_unique<ShadingState>();
    const std::vector<std::uint8_t> forms[2] = {
        EncodeCellClipboard(CopyBlock(BusyPicture(), kWholePicture)),
        EncodeCellClipboard(Block(kVisibleColumns, kVisibleRows))};
    int i = 0;
    for (auto _ : state) {
        const ClipboardBlock pasted = DecodeCellClipboard(forms[i++ % 2]);
        const std::vector<CellPos> changed = LayBlock(*s, pasted.block, {0, 0}).stored;
        benchmark::DoNotOptimize(changed.data());
    }
}
BENCHMARK(PasteWholePicture)->Unit(benchmark::kMillisecond);

// A stroke of pointer moves over the Cells, as ApplyAction gets them from the window, with
// the history recording it as one step or not at all; seconds.
double StrokeSeconds(ShadingState& s, bool recording, int moves) {
    const auto start = std::chrono::steady_clock::now();
    if (recording) s.history.beginStep();
    for (int i = 0; i < moves; ++i) {
        ApplyAction(s, s.ramp, MouseButton::Left, kLighten, (i * 7) % kCanvasWidth,
                    (i * 13) % kCanvasHeight);
    }
    if (recording) s.history.endStep(s.picture);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The undo figures, the two sides of each ratio taking turns in one run.
void PrintUndoFigures() {
    auto s = std::make_unique<ShadingState>();
    s->ramp = ReadRamp(kStartingSelection);
    BuildStepTiles(s->ramp, s->masks, s->stepStrip, s->tileTable);
    constexpr int kMoves = 100000;
    std::vector<double> on, off;
    for (int round = 0; round < 11; ++round) {
        on.push_back(StrokeSeconds(*s, true, kMoves));
        off.push_back(StrokeSeconds(*s, false, kMoves));
    }
    const double ratio = Median(off) / Median(on);
    std::printf("%-44s %6.2f x  (target >= 0.80 x)  %s\n",
                "stroke events/s, recording / not recording", ratio,
                ratio >= 0.8 ? "met" : "MISSED");

    // An open that changed every Cell, undone and redone in turn, against a full redraw.
    auto opened = std::make_unique<ShadingState>();
    const std::string path = BenchFile("karvo-bench-undo.ast");
    SaveProject(path, BusyPicture());
    {
        auto loaded = std::make_unique<Picture>();
        LoadProject(path, *loaded);
        opened->history.replaceAsStep(opened->picture, *loaded);
    }
    std::remove(path.c_str());
    auto canvas = std::make_unique<Image>(kCanvasWidth, kCanvasHeight);
    Image preview(kPreviewWidth, kPreviewHeight);
    std::vector<double> undo, redraw;
    for (int round = 0; round < 21; ++round) {
        auto start = std::chrono::steady_clock::now();
        RedrawCellsLater(opened->picture, opened->canvas, opened->preview,
                         opened->history.undo(opened->picture));
        undo.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        RedrawCellsLater(opened->picture, opened->canvas, opened->preview,
                         opened->history.redo(opened->picture));
        start = std::chrono::steady_clock::now();
        RedrawPictureNow(BusyPicture(), *canvas, preview);
        redraw.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    const double undoRatio = Median(undo) / Median(redraw);
    std::printf("%-44s %6.2f x  (target <= 2.00 x)  %s  (%.2f ms)\n",
                "undo of an open of every Cell / RedrawPicture", undoRatio,
                undoRatio <= 2.0 ? "met" : "MISSED", Median(undo) * 1e3);

    // The history of a stroke over 10,000 Cells, each once.
    auto fresh = std::make_unique<ShadingState>();
    fresh->ramp = s->ramp;
    fresh->tileTable = s->tileTable;
    fresh->history.beginStep();
    for (int i = 0; i < 10000; ++i) {
        ApplyAction(*fresh, fresh->ramp, MouseButton::Left, kLighten,
                    (i % kVisibleColumns) * kTileWidth, (i / kVisibleColumns) * kTileHeight);
    }
    fresh->history.endStep(fresh->picture);
    const double megabytes = static_cast<double>(fresh->history.bytes()) / 1e6;
    std::printf("%-44s %6.2f MB (target <= 1 MB)  %s\n", "history of a 10,000-Cell stroke",
                megabytes, megabytes <= 1.0 ? "met" : "MISSED");
}

// Keeps each run's time per iteration so the ratios can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            seconds[run.benchmark_name()] = run.GetAdjustedRealTime();
            if (run.counters.count("items_per_second"))
                rates[run.benchmark_name()] = run.counters.at("items_per_second");
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds, rates;
};

// The median of repeated runs when there is one, else the single run.
double Figure(const std::map<std::string, double>& figures, const std::string& name) {
    const auto median = figures.find(name + "_median");
    if (median != figures.end()) return median->second;
    const auto single = figures.find(name);
    return single == figures.end() ? 0.0 : single->second;
}

void PrintRatio(const RatioReporter& r, const char* what, const char* work, const char* floor,
                double target) {
    const double floorTime = Figure(r.seconds, floor);
    const double workTime = Figure(r.seconds, work);
    if (floorTime == 0.0 || workTime == 0.0) return;  // not in this run
    const double ratio = workTime / floorTime;
    std::printf("%-44s %6.2f x  (target <= %.2f x)  %s\n", what, ratio, target,
                ratio <= target ? "met" : "MISSED");
}

// The block figures; the reporter keeps times in each benchmark's unit, milliseconds here.
void PrintBlockFigures(const RatioReporter& r) {
    if (const double rate = Figure(r.rates, "FloatingBlockMove"); rate > 0) {
        std::printf("%-44s %8.0f /s (target >= 200)  %s\n", "floating block 80 x 200, a move", rate,
                    rate >= 200 ? "met" : "MISSED");
    }
    if (const double ms = Figure(r.seconds, "FloatingBlockLook"); ms > 0) {
        std::printf("%-44s %8.2f ms (%.0f /s if made every move)\n",
                    "floating block 80 x 200, its look", ms, 1000 / ms);
    }
    for (const auto& [what, name] :
         {std::pair{"copy of the whole picture, both forms", "CopyWholePicture"},
          std::pair{"paste of a whole picture, decoded and laid", "PasteWholePicture"}}) {
        const double ms = Figure(r.seconds, name);
        if (ms == 0.0) continue;  // not in this run
        std::printf("%-44s %8.2f ms (target <= 20)  %s\n", what, ms, ms <= 20 ? "met" : "MISSED");
    }
}

}  // namespace
}  // namespace karvo

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    karvo::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    PrintRatio(reporter, "RedrawPicture / std::fill of the Canvas", "RedrawBusyPicture",
               "FillCanvas", 3.0);
    PrintRatio(reporter, "SaveProject / one write of 1,621,620 bytes", "SaveBusyProject",
               "WriteBytesOnce/project", 2.0);
    PrintRatio(reporter, "LoadProject / one read of 1,621,620 bytes", "LoadBusyProject",
               "ReadBytesOnce", 2.0);
    PrintRatio(reporter, "ANSI export / one write of 1,200,000 bytes", "ExportBusyAnsi",
               "WriteBytesOnce/ansi", 3.0);
    PrintRatio(reporter, "PNG export / zlib compress2 of the same rows",
               "PngExport/busy/iterations:3", "Compress2BusyRows/iterations:3", 1.2);
    if (const double ms = karvo::Figure(reporter.seconds, "ReadBusyAnsi"); ms > 0) {
        std::printf("%-44s %6.2f ms (target <= 20 ms)  %s  (LoadProject %.2f ms)\n",
                    "ANSI reader, 1000 busy rows into Cells", ms, ms <= 20 ? "met" : "MISSED",
                    karvo::Figure(reporter.seconds, "LoadBusyProject"));
    }
    if (const double rate = karvo::Figure(reporter.rates, "PaintEvent"); rate > 0) {
        std::printf("%-44s %8.0f /s (target >= 20000)  %s\n", "paint events, pane of 900 rows",
                    rate, rate >= 20000 ? "met" : "MISSED");
    }
    if (const double rate = karvo::Figure(reporter.rates, "BrushStrokeEvent"); rate > 0) {
        std::printf("%-44s %8.0f /s (target >= 1000)  %s\n", "stroke events, 9 x 9 brush mirrored",
                    rate, rate >= 1000 ? "met" : "MISSED");
    }
    for (const char* name : {"SweptStrokeEvent/slow", "SweptStrokeEvent/fast"}) {
        if (const double rate = karvo::Figure(reporter.rates, name); rate > 0) {
            const std::string what = std::string("swept events, 9 x 9 mirrored, ") + (name + 17);
            std::printf("%-44s %8.0f /s (target >= 1000)  %s\n", what.c_str(), rate,
                        rate >= 1000 ? "met" : "MISSED");
        }
    }
    // The reporter keeps times in each benchmark's own unit: milliseconds for these.
    auto printMs = [&](const char* what, const char* name) {
        const double ms = karvo::Figure(reporter.seconds, name);
        if (ms == 0.0) return;  // not in this run
        std::printf("%-44s %8.2f ms (target <= 10)  %s\n", what, ms, ms <= 10 ? "met" : "MISSED");
    };
    printMs("fill of the whole picture, fresh history", "FillWholePicture/fresh_history");
    printMs("fill of the whole picture, full history", "FillWholePicture/full_history");
    if (const double floor = karvo::Figure(reporter.seconds, "WriteFreshStepBytes"); floor > 0) {
        std::printf("%-44s %8.2f ms, the fill %.2f x (reported)\n",
                    "its undo step's bytes on fresh memory", floor,
                    karvo::Figure(reporter.seconds, "FillWholePicture/fresh_history") / floor);
    }
    printMs("gradient frame, whole picture, linear", "GradientFrame/linear");
    printMs("gradient frame, whole picture, radial", "GradientFrame/radial");
    karvo::PrintBlockFigures(reporter);
    karvo::PrintUndoFigures();
    benchmark::Shutdown();
    return 0;
}
