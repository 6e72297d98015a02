// The Windows side of the test helpers: memory from the process's counters; no small disk can
// be made, so the full-disk tests skip themselves.
#include <windows.h>
// After windows.h, whose types it uses.
#include <psapi.h>

#include "test_support.h"

namespace karvo::test {

long ResidentKb(bool peak) {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return -1;
    return static_cast<long>((peak ? counters.PeakWorkingSetSize : counters.WorkingSetSize) / 1024);
}

SmallDisk::SmallDisk(std::size_t) {}

bool SmallDisk::remountReadOnly() {
    return false;
}

void SmallDisk::fill(std::size_t) {}

SmallDisk::~SmallDisk() = default;

}  // namespace karvo::test
