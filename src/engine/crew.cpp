/*
 * Runs one job's items across the calling thread and helper threads that spin between jobs. run
 * publishes the job and its count, resets next_, sets busy_ to the helper count and then bumps
 * generation_. Each helper notices the new generation, pulls items from next_ alongside the caller
 * and then decrements busy_; run returns once busy_ is zero.
 */
#include "engine/crew.h"

#include <algorithm>
#include <system_error>

namespace karvo {

Crew::Crew(int most) {
    const int machine = static_cast<int>(std::thread::hardware_concurrency());
    // Example: most 8 on a 4-thread machine gives 4 threads, 3 of them helpers; a
    // hardware_concurrency of 0 counts as 1.
    const int threads = std::max(1, std::min(most, machine > 0 ? machine : 1));
    // A thread the system will not give is work the others do: never a failure.
    try {
        // Starts at 1 because the caller is one of the threads; helpers started before a failure
        // are kept.
        for (int i = 1; i < threads; ++i) helpers_.emplace_back([this] { help(); });
    } catch (const std::system_error&) {
    }
}

Crew::~Crew() {
    // Helpers check stopping_ only while waiting, so the destructor waits for a running job's
    // items.
    stopping_.store(true, std::memory_order_release);
    for (std::thread& t : helpers_) t.join();
}

void Crew::take() {
    // fetch_add hands out each index once across all threads, so no item runs twice.
    for (int item = next_.fetch_add(1); item < items_; item = next_.fetch_add(1)) (*work_)(item);
}

void Crew::help() {
    long seen = 0;
    for (;;) {
        long now;
        while ((now = generation_.load(std::memory_order_acquire)) == seen) {
            if (stopping_.load(std::memory_order_acquire)) return;
            std::this_thread::yield();
        }
        seen = now;
        take();
        busy_.fetch_sub(1, std::memory_order_acq_rel);
    }
}

void Crew::run(int items, const std::function<void(int)>& work) {
    if (items <= 0) return;
    if (helpers_.empty() || items == 1) {
        for (int item = 0; item < items; ++item) work(item);
        return;
    }
    work_ = &work;
    items_ = items;
    next_.store(0, std::memory_order_relaxed);
    // busy_ is set before generation_ changes, so no helper can decrement it early.
    busy_.store(static_cast<int>(helpers_.size()), std::memory_order_relaxed);
    generation_.fetch_add(1, std::memory_order_acq_rel);
    take();
    while (busy_.load(std::memory_order_acquire) != 0) std::this_thread::yield();
}

}  // namespace karvo
