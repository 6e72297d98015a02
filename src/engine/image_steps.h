// Turning an image into Cells: the picture's size from the image's, the box filter that scales
// the image to the Canvas, and the choice of a Step and Ramp for every Cell. Plain 8-bit RGB
// buffers in, Cells out; every sum is in integers, so every machine gives the same Cells.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "model/cell.h"

namespace karvo {

// Pixels of three bytes, red first; stride is the bytes from one row to the next.
struct RgbView {
    const std::uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;
};

// How an image of width x height pixels (both at least 1) fills the picture.
struct ImageFit {
    // floor(height x 640 / width / 16 + 0.5), at least 1 and at most 1000.
    int rows = 1;
    // The rows past 1000 that are cut, 0 when none are.
    int rowsCut = 0;
    // The image rows, from the top, that make the kept rows: all of them unless rows were
    // cut, else 25 x width (1000 rows of 16 pixels at 640 / width), so the aspect holds.
    int sourceRowsKept = 0;
};
ImageFit FitImage(int width, int height);

// The kept rows of an image scaled to exactly 640 x 16 rows pixels (RGB, 1920 bytes a row):
// each pixel the average of the image pixels it covers, a pixel covered in part weighted by
// the part, rounded to the nearest. image holds at least fit.sourceRowsKept rows; more are
// ignored.
std::vector<std::uint8_t> ScaleToCanvas(const RgbView& image, const ImageFit& fit);

// ScaleToCanvas a row at a time, as a decoder hands them over, so that the image is never
// held whole: only the few scaled rows a source row still adds to are kept open.
class CanvasScaler {
  public:
    // For an image width pixels wide (at least 1).
    CanvasScaler(int width, const ImageFit& fit);
    // The next source row, from the top: width pixels of RGB. Rows past the kept ones are
    // ignored.
    void addRow(const std::uint8_t* row);
    // The scaled rows, once every kept row is added (rows never added count as black).
    std::vector<std::uint8_t> take();

  private:
    struct Span {
        int first = 0;
        std::vector<std::int32_t> weights;
    };
    int width_;
    int keptRows_;
    int outRows_;
    std::vector<Span> across_;
    std::vector<std::uint32_t> acrossRow_;
    // The sums of the scaled rows from firstOpen_ on that a source row has added to.
    std::vector<std::vector<std::uint64_t>> open_;
    int firstOpen_ = 0;
    int rowsAdded_ = 0;
    std::vector<std::uint8_t> out_;
    void finish(int outRow);
};

enum class Dither {
    None,       // every Cell the look nearest its own colour
    Ordered,    // a fixed 4 x 4 threshold pattern between the two looks around a Cell's colour
    Diffusion,  // a Cell's colour error carried on to the Cells not yet chosen, then the grain
                // that buys no tone taken out
};

struct ImageStepsOptions {
    // Palette indexes A, B, C, D: every Cell is a Step 0..11 of that Ramp. Without one, every
    // Cell is the best of all looks of the 16 colours, with a Ramp of its own.
    std::optional<std::array<int, 4>> ramp;
    Dither dither = Dither::Diffusion;
    // At most this many threads for the work; the Cells are the same for any number.
    int threads = 8;
};

// A Cell's patches of 4 x 4 pixels: 2 across and 4 down, row by row.
constexpr int kQuartersAcross = 2;
constexpr int kQuartersDown = 4;
constexpr int kQuarters = kQuartersAcross * kQuartersDown;

// The sums of the red, green and blue values of one Cell's 128 pixels, and of each of its
// eight patches (the shapes within the Cell, as seen from a little distance).
struct CellSum {
    std::int32_t red = 0;
    std::int32_t green = 0;
    std::int32_t blue = 0;
    std::array<std::array<std::int32_t, 3>, kQuarters> quarters{};
};

// The patch of a Cell that its pixel (x, y) (0..7, 0..15) lies in.
constexpr int QuarterOf(int x, int y) {
    return (y / 4) * kQuartersAcross + x / 4;
}

// The sums of every Cell of pixels that are 8 columns x 16 rows of Cells (row by row).
std::vector<CellSum> SumCells(const RgbView& pixels, int columns, int rows);

// The Cells (row by row, columns x rows of them) for the Cell sums. Where include is given
// (one entry a Cell), a Cell with 0 there is left out: its Cell is returned as zero, and no
// colour error is carried into it.
std::vector<Cell> StepsFromSums(std::span<const CellSum> sums, int columns, int rows,
                                const ImageStepsOptions& options,
                                std::span<const std::uint8_t> include = {});

// SumCells and StepsFromSums together, for pixels of 8 columns x 16 rows of Cells.
std::vector<Cell> ImageToSteps(const RgbView& pixels, int columns, int rows,
                               const ImageStepsOptions& options);

}  // namespace karvo
