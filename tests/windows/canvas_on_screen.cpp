// What scaled_display.sh looks at on the virtual screen, under wine with the rest of the
// Windows tree:
//   canvas_on_screen picture FILE.ast
//       writes the picture to start from: Cells of every Step in the starting Ramp
//   canvas_on_screen canvas SCREEN.xwd FILE.ast LEFT TOP RIGHT BOTTOM IN OUT COLUMNS ROWS
//       finds the Canvas of FILE.ast drawn at IN/OUT screen pixels per Canvas pixel inside the
//       rectangle (right and bottom excluded) and prints its corner "X Y": every Canvas pixel
//       of the first COLUMNS x ROWS Cells must show as its whole block of screen pixels (or,
//       zoomed out, each screen pixel as the average of its block), exactly
//   canvas_on_screen line SCREEN.xwd X Y DX DY COUNT
//       prints the colours of COUNT screen pixels from (X, Y) on in steps of (DX, DY), one
//       RRGGBB a line
//   canvas_on_screen step FILE.ast X Y
//       prints the Step of Cell (X, Y)
// SCREEN.xwd is the frame buffer that Xvfb -fbdir keeps, 32 bits a pixel.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "engine/render.h"
#include "engine/step_tiles.h"
#include "engine/zoom.h"
#include "files/project_file.h"
#include "model/palette.h"

namespace {

using karvo::Colour;

struct Screen {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;  // 0xRRGGBB
    std::uint32_t at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

std::uint32_t BigEndian(const std::vector<unsigned char>& b, std::size_t at) {
    return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 |
           std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// The XWD header is big-endian; the pixels follow in the byte order it names.
std::optional<Screen> ReadScreen(const char* path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> b{std::istreambuf_iterator<char>(in),
                                       std::istreambuf_iterator<char>()};
    if (b.size() < 100) return std::nullopt;
    const auto field = [&](int i) { return BigEndian(b, static_cast<std::size_t>(4 * i)); };
    const std::uint32_t headerSize = field(0), format = field(2), width = field(4),
                        height = field(5), byteOrder = field(7), bitsPerPixel = field(11),
                        bytesPerLine = field(12), colours = field(19);
    if (format != 2 || bitsPerPixel != 32 || width > 16384 || height > 16384) return std::nullopt;
    const std::size_t start = headerSize + std::size_t{colours} * 12;
    if (b.size() < start + std::size_t{bytesPerLine} * height) return std::nullopt;
    Screen s;
    s.width = static_cast<int>(width);
    s.height = static_cast<int>(height);
    s.pixels.resize(std::size_t{width} * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const unsigned char* p = &b[start + std::size_t{y} * bytesPerLine + 4 * x];
            const std::uint32_t v = byteOrder == 0 ? std::uint32_t{p[0]} | p[1] << 8 | p[2] << 16
                                                   : std::uint32_t{p[3]} | p[2] << 8 | p[1] << 16;
            s.pixels[std::size_t{y} * width + x] = v & 0xFFFFFFu;
        }
    }
    return s;
}

std::uint32_t Rgb(Colour c) {
    return static_cast<std::uint32_t>(karvo::RedOf(c)) << 16 |
           static_cast<std::uint32_t>(karvo::GreenOf(c)) << 8 |
           static_cast<std::uint32_t>(karvo::BlueOf(c));
}

// The picture to start from: row 0 the twelve Steps from the left, the last Cell of the row
// solid, and row 2 solid Cells apart.
int WritePicture(const char* path) {
    karvo::Picture picture;
    const karvo::Ramp ramp = karvo::ReadRamp(karvo::kStartingSelection);
    const auto put = [&](int x, int y, int step) {
        const auto colour = [&](int i) { return static_cast<std::int32_t>(ramp.colours[i]); };
        picture.at(x, y) = karvo::Cell{step, colour(0), colour(1), colour(2), colour(3)};
    };
    for (int step = 0; step < karvo::kStepCount; ++step) put(step, 0, step);
    put(karvo::kVisibleColumns - 1, 0, 8);
    put(1, 2, 4);
    put(3, 2, 8);
    put(4, 2, 11);
    return karvo::SaveProject(path, picture).ok ? 0 : 1;
}

int FindCanvas(const Screen& screen, const char* file, const int bounds[4], karvo::Zoom zoom,
               int columns, int rows) {
    karvo::Picture picture;
    if (!karvo::LoadProject(file, picture).ok) {
        std::fprintf(stderr, "canvas_on_screen: cannot read %s\n", file);
        return 2;
    }
    karvo::Image canvas(karvo::kCanvasWidth, karvo::kCanvasHeight);
    karvo::Image preview(karvo::kPreviewWidth, karvo::kPreviewHeight);
    karvo::RedrawPictureNow(picture, canvas, preview);
    // What the screen should show from the Canvas's corner on, in screen pixels.
    const int width = karvo::ViewLength(columns * karvo::kTileWidth, zoom);
    const int height = karvo::ViewLength(rows * karvo::kTileHeight, zoom);
    karvo::Image shown(width, height);
    if (zoom.out > 1) {
        karvo::AverageBlocks(canvas, zoom.out, 0, 0, shown);
    } else {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                shown.setPixel(x, y, canvas.pixel(x / zoom.in, y / zoom.in));
        }
    }
    // Its pixels that are not black first, so that a wrong corner fails at once.
    std::vector<std::pair<int, int>> order;
    for (int pass = 0; pass < 2; ++pass) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if ((shown.pixel(x, y) != karvo::kBlack) == (pass == 0)) order.emplace_back(x, y);
            }
        }
    }
    const int left = bounds[0], top = bounds[1], right = bounds[2], bottom = bounds[3];
    if (left < 0 || top < 0 || right > screen.width || bottom > screen.height) {
        std::fprintf(stderr, "canvas_on_screen: the rectangle is not on the screen\n");
        return 2;
    }
    for (int y0 = top; y0 + height <= bottom; ++y0) {
        for (int x0 = left; x0 + width <= right; ++x0) {
            bool same = true;
            for (const auto& [x, y] : order) {
                if (screen.at(x0 + x, y0 + y) != Rgb(shown.pixel(x, y))) {
                    same = false;
                    break;
                }
            }
            if (same) {
                std::printf("%d %d\n", x0, y0);
                return 0;
            }
        }
    }
    std::fprintf(stderr,
                 "canvas_on_screen: no place in %d,%d-%d,%d shows the first %d x %d Cells at "
                 "%d/%d\n",
                 left, top, right, bottom, columns, rows, zoom.in, zoom.out);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "picture" && argc == 3) return WritePicture(argv[2]);
    if (mode == "step" && argc == 5) {
        karvo::Picture picture;
        if (!karvo::LoadProject(argv[2], picture).ok) return 2;
        std::printf("%d\n", picture.at(std::atoi(argv[3]), std::atoi(argv[4])).step);
        return 0;
    }
    if ((mode == "canvas" && argc == 12) || (mode == "line" && argc == 8)) {
        const std::optional<Screen> screen = ReadScreen(argv[2]);
        if (!screen) {
            std::fprintf(stderr, "canvas_on_screen: %s is no 32-bit XWD frame buffer\n", argv[2]);
            return 2;
        }
        if (mode == "line") {
            int x = std::atoi(argv[3]), y = std::atoi(argv[4]);
            const int dx = std::atoi(argv[5]), dy = std::atoi(argv[6]), count = std::atoi(argv[7]);
            for (int i = 0; i < count; ++i, x += dx, y += dy) {
                if (x < 0 || y < 0 || x >= screen->width || y >= screen->height) return 2;
                std::printf("%06X\n", screen->at(x, y));
            }
            return 0;
        }
        const int bounds[4] = {std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]),
                               std::atoi(argv[7])};
        const karvo::Zoom zoom{std::atoi(argv[8]), std::atoi(argv[9])};
        if (zoom.in < 1 || zoom.out < 1 || (zoom.in > 1 && zoom.out > 1) || zoom.out > 4) return 2;
        return FindCanvas(*screen, argv[3], bounds, zoom, std::atoi(argv[10]), std::atoi(argv[11]));
    }
    std::fprintf(stderr,
                 "usage: canvas_on_screen picture FILE | canvas SCREEN FILE LEFT TOP RIGHT BOTTOM "
                 "IN OUT COLUMNS ROWS | line SCREEN X Y DX DY COUNT | step FILE X Y\n");
    return 2;
}
