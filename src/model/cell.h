// One character cell of the picture and the picture of 81 x 1001 of them.
#pragma once

#include <cstdint>
#include <vector>

namespace karvo {

// Five signed 32-bit values, in the order the project file stores them.
struct Cell {
    std::int32_t step = 0;
    std::int32_t colourA = 0;
    std::int32_t colourB = 0;
    std::int32_t colourC = 0;
    std::int32_t colourD = 0;
    bool operator==(const Cell&) const = default;
};

constexpr int kVisibleColumns = 80;
constexpr int kVisibleRows = 1000;
// One column and one row more than are shown: they are only saved and loaded.
constexpr int kPictureColumns = kVisibleColumns + 1;
constexpr int kPictureRows = kVisibleRows + 1;

// Allocated once, all zero (Step 0 in black), never resized. Stored row by row, the
// order of the project file.
class Picture {
  public:
    Picture() : cells_(kPictureColumns * kPictureRows) {}

    Cell& at(int x, int y) { return cells_[static_cast<std::size_t>(y * kPictureColumns + x)]; }
    const Cell& at(int x, int y) const {
        return cells_[static_cast<std::size_t>(y * kPictureColumns + x)];
    }
    using Cells = std::vector<Cell>;
    // Rows 0..1000, each of columns 0..80.
    Cells& cells() { return cells_; }
    const Cells& cells() const { return cells_; }

    bool operator==(const Picture&) const = default;

  private:
    Cells cells_;
};

}  // namespace karvo
