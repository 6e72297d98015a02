/*
 * Checks one input against the project loader and the drawing tools. The bytes are decoded into
 * the Picture of one ShadingState that every input shares. Read backwards through Tail, the same
 * bytes then choose a pane offset, a Ramp, a brush, up to 31 actions, a stroke, a fill and a
 * gradient. After the edits, every stored Step must be in range, undoing the gradient must restore
 * the Picture, and the Canvas and Preview must equal a fresh redraw. Last, the ANSI export is
 * sampled for one code and one Level glyph per Cell.
 */
#include "load_harness.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <vector>

#include "engine/area.h"
#include "engine/fill.h"
#include "engine/gradient.h"
#include "engine/render.h"
#include "engine/shading_state.h"
#include "engine/stroke.h"
#include "engine/tools.h"
#include "files/ansi_export.h"
#include "files/project_file.h"
#include "model/step.h"
#include "require.h"

namespace karvo {
namespace {

// Reads the fuzz bytes from the end, so that the Picture and the actions use different ones.
struct Tail {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t used = 0;
    // Once every byte is used this returns 0, so any number of reads is defined, even on empty
    // input.
    int next() { return used < size ? data[size - 1 - used++] : 0; }
};

// The byte is multiplied by 4 before the modulo so rows reach the whole height. For example, byte
// 100 gives row 400, and byte 250 gives 1000, which wraps to row 0.
CellPos CellFrom(Tail& tail) {
    return {tail.next() % kVisibleColumns, (tail.next() << 2) % kVisibleRows};
}

void RequireStepsInRange(const Picture& picture, std::span<const CellPos> stored) {
    for (const CellPos cell : stored) {
        const std::int32_t step = picture.at(cell.x, cell.y).step;
        Require(step >= 0 && step < kStepCount, "stored Step in range");
    }
}

// A swept stroke and a Shift line, a fill and a gradient, from the tail's bytes. The gradient
// is undone and redone: undo gives back the Picture before it.
void CheckAreaOperations(ShadingState& state, const Ramp& ramp, Tail& tail) {
    const MouseButton button = tail.next() % 2 ? MouseButton::Left : MouseButton::Right;
    const int tool = tail.next() % 4;
    Stroke stroke;
    // Positions here are pixels, not Cells: x runs from -100 to 920 and y from 0 to 16320, so
    // strokes may start or move off the Canvas.
    stroke.press(state, ramp, button, tool, (tail.next() << 2) - 100, tail.next() << 6);
    for (int i = tail.next() % 8; i > 0; --i) {
        stroke.move(state, ramp, button, tool, (tail.next() << 2) - 100, tail.next() << 6);
    }
    stroke.end(state);
    stroke.line(state, ramp, button, tool, tail.next() << 2, (tail.next() << 6) + 9000);
    stroke.end(state);

    const int corner = tail.next();
    // An odd corner means no selection. An even one gives a span that may start at a negative
    // column; for example, corner 200 gives {15, 600, 80, 999}.
    const std::optional<CellSpan> selection =
        corner % 2 ? std::nullopt
                   : std::optional(CellSpan{corner % 90 - 5, corner * 3, corner % 70 + 20, 999});
    const Written fill = Fill(state, button, tool, CellFrom(tail), selection);
    RequireStepsInRange(state.picture, fill.stored);

    // Kept static, so the copy of the Picture is allocated once rather than for every input.
    static Picture* const before = new Picture();
    *before = state.picture;
    const GradientDrag drag{CellFrom(tail),
                            CellFrom(tail),
                            button,
                            tail.next() % 13,
                            tail.next() % 2 ? GradientShape::Radial : GradientShape::Linear,
                            tail.next() % 2 == 1};
    const Region area = GradientArea(state.picture, drag.from, selection);
    const Written laid = LaySteps(state, GradientSteps(area.cells, drag));
    RequireStepsInRange(state.picture, laid.stored);
    if (state.picture == *before) return;  // no step was made
    // undo returns the Cells it changed, and those are redrawn. The redo afterwards leaves the
    // gradient in place for the fresh-redraw check in CheckProjectBytes.
    RedrawCellsLater(state.picture, state.canvas, state.preview, state.history.undo(state.picture));
    Require(state.picture == *before, "undo of a gradient gives back the Picture");
    RedrawCellsLater(state.picture, state.canvas, state.preview, state.history.redo(state.picture));
}

}  // namespace

void CheckProjectBytes(const std::uint8_t* data, std::size_t size) {
    // One state for all inputs: decoding overwrites every Cell, redrawing every pixel.
    static ShadingState* const state = new ShadingState();
    static Image* const fresh = new Image(kCanvasWidth, kCanvasHeight);
    static Image* const freshPreview = new Image(kPreviewWidth, kPreviewHeight);
    DecodeProject({data, size}, state->picture);
    RedrawPictureLater(state->picture, state->canvas, state->preview);

    Tail tail{data, size};
    // The offset runs from 0 to 2040. Sampling every 97th of the 900 pane rows at column 5, any
    // row whose source lies past the Preview must be black.
    const int offset = tail.next() * 8;
    RefreshPaneImage(state->preview, offset, 900, state->previewPane);
    for (int r = 0; r < 900; r += 97) {
        const int source = offset + r;
        const Colour want = source < kPreviewHeight ? state->preview.pixel(5, source) : kBlack;
        Require(state->previewPane.pixel(5, r) == want, "pane row copies its Preview row");
    }

    const Ramp ramp = ReadRamp({tail.next(), tail.next(), tail.next(), tail.next()});
    BuildStepTiles(ramp, state->masks, state->stepStrip, state->tileTable);
    // The brush size is odd, from 1 to 9.
    state->brush = {1 + 2 * (tail.next() % 5),
                    tail.next() % 2 == 1 ? kLeftRight : Symmetry{}};  // any size, mirrored
    const int actions = tail.next() % 32;
    for (int i = 0; i < actions; ++i) {
        const int tool = tail.next() % 4;  // 3: an item the selector does not have
        const MouseButton button = tail.next() % 2 ? MouseButton::Left : MouseButton::Right;
        state->selectedStep = tail.next() % kStepCount;
        // px runs from -512 to 3568 and py from -4096 to 61184, so actions also land outside the
        // Canvas.
        const int px = (tail.next() << 4) - 512, py = (tail.next() << 8) - 4096;
        const ActionOutcome out = ApplyAction(*state, ramp, button, tool, px, py);
        for (const CellPos stored : out.stored) {
            const Cell& cell = state->picture.at(stored.x, stored.y);
            Require(cell.step >= 0 && cell.step < kStepCount, "stored Step in range");
        }
    }
    CheckAreaOperations(*state, ramp, tail);
    // Painting stores the Ramp it draws with, so the Canvas and the Preview are what a fresh
    // drawing of the Picture gives, whatever the file held.
    RedrawPictureNow(state->picture, *fresh, *freshPreview);
    Require(state->canvas.image() == *fresh, "Canvas equals a fresh redraw");
    Require(state->preview == *freshPreview, "Preview equals a fresh redraw");

    // Without a row count, each Cell takes 15 bytes and each row 80 Cells. ESC comes first, 'm' at
    // byte 13 and the glyph at byte 14, so Cell (3, 7) starts at byte (7 * 80 + 3) * 15 = 8445.
    const std::vector<std::uint8_t> ansi = EncodeAnsi(state->picture, kPalette);
    static constexpr std::uint8_t kGlyphs[4] = {0x00, 0xB0, 0xB1, 0xB2};
    for (int y = 0; y < kVisibleRows; y += 7) {
        for (int x = 0; x < kVisibleColumns; x += 3) {
            const std::uint8_t* code = &ansi[(static_cast<std::size_t>(y) * 80 + x) * 15];
            Require(code[0] == 0x1B && code[13] == 'm', "a code per Cell");
            Require(code[14] == kGlyphs[LevelOf(state->picture.at(x, y).step)], "the Level glyph");
        }
    }
}

void WriteSeeds(const std::string& folder) {
    auto write = [&](const char* name, const std::vector<std::uint8_t>& bytes) {
        std::ofstream out(folder + "/" + name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    };
    auto picture = std::make_unique<Picture>();
    std::mt19937 random(1);
    for (Cell& c : picture->cells()) {
        auto colour = [&] { return static_cast<std::int32_t>(kPalette[random() % 16]); };
        c = {static_cast<std::int32_t>(random() % 12), colour(), colour(), colour(), colour()};
    }
    const std::vector<std::uint8_t> exact = EncodeProject(*picture);
    write("empty", {});
    // Cut-off files: 20 bytes, and 5001 bytes that end partway through the data.
    write("one-cell", {exact.begin(), exact.begin() + 20});
    write("short", {exact.begin(), exact.begin() + 5001});
    write("exact", exact);
    std::vector<std::uint8_t> longer = exact;
    longer.insert(longer.end(), 777, 0x5A);
    write("long", longer);
    int step = -20;
    // Steps cycle from -19 up to 40 and then -20, covering values on both sides of the valid
    // range.
    for (Cell& c : picture->cells()) c.step = step = step == 40 ? -20 : step + 1;
    write("steps-minus-20-to-40", EncodeProject(*picture));
    // The generator continues from the colours above, so colourA takes arbitrary 32-bit values
    // while colourD is -1 everywhere.
    for (Cell& c : picture->cells()) {
        c.colourA = static_cast<std::int32_t>(random());
        c.colourD = -1;
    }
    write("foreign-colours", EncodeProject(*picture));
}

}  // namespace karvo
