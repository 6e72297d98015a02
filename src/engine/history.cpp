#include "engine/history.h"

namespace karvo {

void History::beginStep() {
    if (open_) return;
    open_ = true;
    if (slotOf_.empty()) slotOf_.assign(std::size_t{kPictureColumns} * kPictureRows, -1);
}

void History::addToOpenStep(std::size_t index, const Cell& before) {
    slotOf_[index] = static_cast<std::int32_t>(openStep_.size());
    openStep_.push_back({static_cast<std::uint32_t>(index), before, before});
}

void History::endStep(const Picture& picture) {
    if (!open_) return;
    open_ = false;
    Step step;
    for (Change& change : openStep_) {
        slotOf_[change.index] = -1;
        change.after = picture.cells()[change.index];
        if (!(change.after == change.before)) step.push_back(change);
    }
    openStep_.clear();
    if (step.empty()) return;
    while (steps_.size() > done_) {
        bytes_ -= BytesOf(steps_.back());
        steps_.pop_back();
    }
    step.shrink_to_fit();
    bytes_ += BytesOf(step);
    steps_.push_back(std::move(step));
    ++done_;
    // The step just made always stays, however large.
    while (bytes_ > limitBytes_ && steps_.size() > 1) {
        bytes_ -= BytesOf(steps_.front());
        steps_.pop_front();
        --done_;
    }
}

bool History::undo(Picture& picture, Canvas& canvas, Image& preview) {
    if (open_ || done_ == 0) return false;
    --done_;
    apply(steps_[done_], false, picture, canvas, preview);
    return true;
}

bool History::redo(Picture& picture, Canvas& canvas, Image& preview) {
    if (open_ || done_ == steps_.size()) return false;
    apply(steps_[done_], true, picture, canvas, preview);
    ++done_;
    return true;
}

void History::apply(const Step& step, bool forward, Picture& picture, Canvas& canvas,
                    Image& preview) {
    for (const Change& change : step) {
        picture.cells()[change.index] = forward ? change.after : change.before;
        RedrawCellLater(picture, canvas, preview, static_cast<int>(change.index % kPictureColumns),
                        static_cast<int>(change.index / kPictureColumns));
    }
}

}  // namespace karvo
