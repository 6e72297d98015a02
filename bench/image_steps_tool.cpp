// Turns a binary PPM (P6, 8 bits) into Cells as karvo-export would and writes the Cells'
// rows as the Canvas draws them, in a PNG; bench/image_quality scores it.
//   image_steps_tool [--ramp A,B,C,D] [--dither none|ordered|diffusion] IN.ppm OUT.png
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/image_steps.h"
#include "engine/render.h"
#include "files/png_export.h"

namespace {

// The next header number of a PPM, past white space and comments.
bool ReadNumber(const std::vector<char>& data, std::size_t& at, long& value) {
    while (at < data.size()) {
        if (data[at] == '#') {
            while (at < data.size() && data[at] != '\n') ++at;
        } else if (std::strchr(" \t\r\n", data[at])) {
            ++at;
        } else {
            break;
        }
    }
    if (at >= data.size() || data[at] < '0' || data[at] > '9') return false;
    value = 0;
    // Digits stop being taken once the value reaches 1000000, so the largest value read is 999999
    // * 10 + 9 = 9999999, well inside a long.
    while (at < data.size() && data[at] >= '0' && data[at] <= '9' && value < 1000000) {
        value = value * 10 + (data[at++] - '0');
    }
    return true;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: image_steps_tool [--ramp A,B,C,D] [--dither none|ordered|diffusion] "
                 "IN.ppm OUT.png\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    karvo::ImageStepsOptions options;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Each option takes the next argument only when there is one; a trailing "--ramp" or
        // "--dither" with nothing after it is kept as a file name instead.
        if (arg == "--ramp" && i + 1 < argc) {
            std::array<int, 4> ramp{};
            // All four numbers must parse, as in "3,7,11,15", and each must lie in 0..15; anything
            // else prints the usage and ends with status 2.
            if (std::sscanf(argv[++i], "%d,%d,%d,%d", &ramp[0], &ramp[1], &ramp[2], &ramp[3]) != 4)
                return Usage();
            for (int v : ramp) {
                if (v < 0 || v > 15) return Usage();
            }
            options.ramp = ramp;
        } else if (arg == "--dither" && i + 1 < argc) {
            const std::string d = argv[++i];
            if (d == "none") {
                options.dither = karvo::Dither::None;
            } else if (d == "ordered") {
                options.dither = karvo::Dither::Ordered;
            } else if (d == "diffusion") {
                options.dither = karvo::Dither::Diffusion;
            } else {
                return Usage();
            }
        } else {
            files.push_back(arg);
        }
    }
    // Exactly two arguments that are not options: the PPM to read first, then the PNG to write.
    if (files.size() != 2) return Usage();
    std::ifstream in(files[0], std::ios::binary);
    const std::vector<char> data((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
    // The header numbers are read from just past the two bytes "P6".
    std::size_t at = 2;
    long width = 0, height = 0, maxValue = 0;
    // The magic bytes are checked before any number is read, and "at >= data.size()" ensures the
    // byte after maxValue exists before it is skipped.
    if (data.size() < 2 || data[0] != 'P' || data[1] != '6' || !ReadNumber(data, at, width) ||
        !ReadNumber(data, at, height) || !ReadNumber(data, at, maxValue) || maxValue != 255 ||
        width < 1 || height < 1 || at >= data.size()) {
        std::fprintf(stderr, "%s: not a binary PPM of 8 bits a channel\n", files[0].c_str());
        return 1;
    }
    ++at;  // the one white-space byte after the header
    // The subtraction cannot wrap because at is still inside data here; a 640 x 480 picture needs
    // at least 921600 bytes of pixels.
    if (data.size() - at < static_cast<std::size_t>(width) * height * 3) {
        std::fprintf(stderr, "%s: truncated\n", files[0].c_str());
        return 1;
    }
    // The time covers only fitting, scaling and conversion to Cells, not reading the file, drawing
    // or writing the PNG.
    const auto start = std::chrono::steady_clock::now();
    const karvo::ImageFit fit = karvo::FitImage(static_cast<int>(width), static_cast<int>(height));
    // P6 rows are packed RGB with no padding, so the stride is width * 3 bytes.
    const karvo::RgbView image{reinterpret_cast<const std::uint8_t*>(data.data() + at),
                               static_cast<int>(width), static_cast<int>(height), width * 3};
    const std::vector<std::uint8_t> scaled = karvo::ScaleToCanvas(image, fit);
    const karvo::RgbView canvasView{scaled.data(), karvo::kCanvasWidth, fit.rows * 16,
                                    karvo::kCanvasWidth * 3};
    // The Cells come back row by row, kVisibleColumns to a row, which is why the copy below
    // indexes them as y * kVisibleColumns + x.
    const std::vector<karvo::Cell> cells =
        karvo::ImageToSteps(canvasView, karvo::kVisibleColumns, fit.rows, options);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (fit.rowsCut > 0) std::fprintf(stderr, "%d rows past 1000 cut\n", fit.rowsCut);
    std::fprintf(stderr, "%ld x %ld to %d rows in %.4f s\n", width, height, fit.rows, seconds);

    auto picture = std::make_unique<karvo::Picture>();
    for (int y = 0; y < fit.rows; ++y) {
        for (int x = 0; x < karvo::kVisibleColumns; ++x) {
            picture->at(x, y) = cells[static_cast<std::size_t>(y) * karvo::kVisibleColumns + x];
        }
    }
    auto canvas = std::make_unique<karvo::Image>(karvo::kCanvasWidth, karvo::kCanvasHeight);
    auto preview = std::make_unique<karvo::Image>(karvo::kPreviewWidth, karvo::kPreviewHeight);
    // The preview is drawn as well, but only the Canvas is written out.
    karvo::RedrawPictureNow(*picture, *canvas, *preview);
    // The last argument is fit.rows * kTileHeight, the pixel height of the rows that were filled
    // from the image.
    const karvo::FileOutcome outcome =
        karvo::ExportPng(files[1], *canvas, karvo::PngPixels::Rgb,
                         karvo::WriteTarget::ReplaceRegular, fit.rows * karvo::kTileHeight);
    // The exit statuses are 2 for bad usage, 1 for an unreadable input or a failed write, and 0
    // for success.
    if (!outcome) {
        std::fprintf(stderr, "%s\n", outcome.reason.c_str());
        return 1;
    }
    return 0;
}
