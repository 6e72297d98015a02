// Writes the pictures that bench/compare measures on, into the given folder: untouched.ast
// and busy.ast (random Steps and Palette colours), and beside each the raw RGB bytes of its
// drawn Canvas, which the other tools encode.
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "engine/render.h"
#include "files/project_file.h"

namespace {

bool WriteRaw(const std::string& path, const karvo::Image& canvas) {
    std::ofstream out(path, std::ios::binary);
    for (karvo::Colour c : canvas.pixels()) {
        const char rgb[3] = {static_cast<char>(c), static_cast<char>(c >> 8),
                             static_cast<char>(c >> 16)};
        out.write(rgb, 3);
    }
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_pictures FOLDER\n");
        return 2;
    }
    const std::string dir = argv[1];
    auto untouched = std::make_unique<karvo::Picture>();
    auto busy = std::make_unique<karvo::Picture>();
    std::mt19937 random(2026);
    for (karvo::Cell& c : busy->cells()) {
        auto colour = [&] { return static_cast<std::int32_t>(karvo::kPalette[random() % 16]); };
        c = {static_cast<std::int32_t>(random() % 12), colour(), colour(), colour(), colour()};
    }
    auto canvas = std::make_unique<karvo::Image>(karvo::kCanvasWidth, karvo::kCanvasHeight);
    auto preview = std::make_unique<karvo::Image>(karvo::kPreviewWidth, karvo::kPreviewHeight);
    for (const auto& [name, picture] :
         {std::pair{"untouched", untouched.get()}, {"busy", busy.get()}}) {
        if (!karvo::SaveProject(dir + "/" + name + ".ast", *picture)) return 1;
        karvo::RedrawPictureNow(*picture, *canvas, *preview);
        if (!WriteRaw(dir + "/" + name + ".rgb", *canvas)) return 1;
    }
    return 0;
}
