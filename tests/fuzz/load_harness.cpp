#include "load_harness.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <vector>

#include "engine/render.h"
#include "engine/shading_state.h"
#include "engine/tools.h"
#include "files/ansi_export.h"
#include "files/project_file.h"

namespace karvo {
namespace {

void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

// Reads the fuzz bytes from the end, so that the Picture and the actions use different ones.
struct Tail {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t used = 0;
    int next() { return used < size ? data[size - 1 - used++] : 0; }
};

}  // namespace

void CheckProjectBytes(const std::uint8_t* data, std::size_t size) {
    // One state for all inputs: decoding overwrites every Cell, redrawing every pixel.
    static ShadingState* const state = new ShadingState();
    DecodeProject({data, size}, state->picture);
    RedrawPicture(state->picture, state->canvas, state->preview);

    Tail tail{data, size};
    RefreshPaneImage(state->preview, tail.next() * 8, 900, state->previewPane);
    Require(state->previewPane.height() == 900, "pane height");

    const Ramp ramp = ReadRamp({tail.next(), tail.next(), tail.next(), tail.next()});
    BuildStepTiles(ramp, state->masks, state->stepStrip, state->tileTable);
    const int actions = tail.next() % 32;
    for (int i = 0; i < actions; ++i) {
        const int tool = tail.next() % 4;  // 3: an item the selector does not have
        const MouseButton button = tail.next() % 2 ? MouseButton::Left : MouseButton::Right;
        state->selectedStep = tail.next() % kStepCount;
        const int px = (tail.next() << 4) - 512, py = (tail.next() << 8) - 4096;
        const ActionOutcome out = ApplyAction(*state, ramp, button, tool, px, py);
        if (out.stored) {
            const Cell& cell = state->picture.at(out.stored->x, out.stored->y);
            Require(cell.step >= 0 && cell.step < kStepCount, "stored Step in range");
        }
    }
    Require(state->canvas.image().height() == kCanvasHeight, "every Canvas row drawn");
    Require(EncodeAnsi(state->picture, kPalette).size() == kAnsiFileBytes, "ANSI length");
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
    write("one-cell", {exact.begin(), exact.begin() + 20});
    write("short", {exact.begin(), exact.begin() + 5001});
    write("exact", exact);
    std::vector<std::uint8_t> longer = exact;
    longer.insert(longer.end(), 777, 0x5A);
    write("long", longer);
    int step = -20;
    for (Cell& c : picture->cells()) c.step = step = step == 40 ? -20 : step + 1;
    write("steps-minus-20-to-40", EncodeProject(*picture));
    for (Cell& c : picture->cells()) {
        c.colourA = static_cast<std::int32_t>(random());
        c.colourD = -1;
    }
    write("foreign-colours", EncodeProject(*picture));
}

}  // namespace karvo
