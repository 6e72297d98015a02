/*
 * Keeps undo steps as lists of changed Cells: record, between beginStep and endStep, keeps each
 * Cell's value before on its first write, and endStep reads its value after from the Picture and
 * drops Cells that ended unchanged. Undo writes the befores of steps_[done_ - 1], redo the afters
 * of steps_[done_].
 */
#include "engine/history.h"

namespace karvo {

void History::beginStep() {
    if (open_) return;
    open_ = true;
    // Made once, with a slot for every Cell of the picture, all -1.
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
        // Setting each recorded slot back to -1 leaves slotOf_ ready for the next step without
        // refilling it.
        slotOf_[change.index] = -1;
        change.after = picture.cells()[change.index];
        if (!(change.after == change.before)) step.push_back(change);
    }
    openStep_.clear();
    if (step.empty()) return;
    // Steps past done_, which could have been redone, go before the new one is pushed.
    while (steps_.size() > done_) {
        bytes_ -= BytesOf(steps_.back());
        steps_.pop_back();
    }
    // BytesOf counts capacity, so the shrink comes before the count.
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

void History::replaceAsStep(Picture& picture, const Picture& replacement) {
    beginStep();
    for (std::size_t i = 0; i < replacement.cells().size(); ++i) {
        if (!(replacement.cells()[i] == picture.cells()[i])) record(i, picture.cells()[i]);
    }
    picture = replacement;
    endStep(picture);
}

std::vector<std::uint32_t> History::undo(Picture& picture) {
    if (open_ || done_ == 0) return {};
    --done_;
    return Apply(steps_[done_], false, picture);
}

std::vector<std::uint32_t> History::redo(Picture& picture) {
    if (open_ || done_ == steps_.size()) return {};
    return Apply(steps_[done_++], true, picture);
}

std::vector<std::uint32_t> History::Apply(const Step& step, bool forward, Picture& picture) {
    std::vector<std::uint32_t> written;
    written.reserve(step.size());
    for (const Change& change : step) {
        picture.cells()[change.index] = forward ? change.after : change.before;
        written.push_back(change.index);
    }
    return written;
}

}  // namespace karvo
