// Undo and redo: the steps that changed Cells (a stroke, an "open"), each holding only the
// Cells it changed, with their values before and after.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "model/cell.h"

namespace karvo {

class History {
  public:
    static constexpr std::size_t kDefaultLimitBytes = std::size_t{64} << 20;  // 64 MiB
    explicit History(std::size_t limitBytes = kDefaultLimitBytes) : limitBytes_(limitBytes) {}

    // Between these two, every Cell that is about to be written is recorded. A step that
    // leaves every Cell as it was is no step; one that does drops the steps that could have
    // been redone, and the oldest steps while the history holds more than its limit.
    void beginStep();
    void endStep(const Picture& picture);
    bool stepOpen() const { return open_; }

    // The Cell at index (row * 81 + column) is about to be written: its value before the
    // step is kept the first time. Nothing is kept while no step is open.
    void record(std::size_t index, const Cell& before) {
        if (open_ && slotOf_[index] < 0) addToOpenStep(index, before);
    }

    // Replaces the Picture with another as one step, holding the Cells that differ.
    void replaceAsStep(Picture& picture, const Picture& replacement);

    // Puts back the Cells of the last step (undo) or of the last undone one (redo), and gives
    // the indexes of the Cells it wrote, for the caller to redraw. Nothing happens while a
    // step is open, or when there is nothing to undo or redo: no index then.
    std::vector<std::uint32_t> undo(Picture& picture);
    std::vector<std::uint32_t> redo(Picture& picture);

    std::size_t undoCount() const { return done_; }
    std::size_t redoCount() const { return steps_.size() - done_; }
    // What the kept steps hold, in bytes.
    std::size_t bytes() const { return bytes_; }

  private:
    struct Change {
        std::uint32_t index;
        Cell before;
        Cell after;
    };
    using Step = std::vector<Change>;

    void addToOpenStep(std::size_t index, const Cell& before);
    static std::size_t BytesOf(const Step& step) { return step.capacity() * sizeof(Change); }
    static std::vector<std::uint32_t> Apply(const Step& step, bool forward, Picture& picture);

    std::size_t limitBytes_;
    std::deque<Step> steps_;
    std::size_t done_ = 0;  // steps_[0 .. done_) are applied, the rest can be redone
    std::size_t bytes_ = 0;
    bool open_ = false;
    Step openStep_;                     // its values after are read from the Picture when it ends
    std::vector<std::int32_t> slotOf_;  // by Cell: its place in openStep_, or -1
};

}  // namespace karvo
