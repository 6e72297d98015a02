// The POSIX side of the test helpers: memory from /proc, a small tmpfs by mount(2).
#include <sys/mount.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace karvo::test {

// Scans /proc/self/status for the line starting with the field; for "VmRSS:   10240 kB", std::stol
// skips the spaces and stops at " kB", giving 10240. Returns -1 when the file can't be read or no
// line matches.
long ResidentKb(bool peak) {
    std::ifstream status("/proc/self/status");
    const std::string field = peak ? "VmHWM:" : "VmRSS:";
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(field.size()));
    }
    return -1;
}

SmallDisk::SmallDisk(std::size_t kilobytes) {
    // Only root may call mount(2); otherwise mounted_ stays false and tests can skip on mounted().
    if (geteuid() != 0) return;
    const std::string options = "size=" + std::to_string(kilobytes) + "k";
    mounted_ = mount("karvo-test", dir_.path().c_str(), "tmpfs", 0, options.c_str()) == 0;
}

bool SmallDisk::remountReadOnly() {
    const std::string where = dir_.path().string();
    return mount("karvo-test", where.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

void SmallDisk::fill(std::size_t leave) {
    const std::filesystem::space_info space = std::filesystem::space(dir_.path());
    if (space.available <= leave) return;
    std::ofstream out(dir_.path() / "filler", std::ios::binary);
    const std::vector<char> block(4096, 'f');
    // Writes whole 4096-byte blocks only, so up to 4095 more bytes than leave may stay free: with
    // 10000 available and leave 1000, two blocks go in and about 1808 bytes remain.
    for (std::size_t left = space.available - leave; left >= block.size(); left -= block.size())
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
}

SmallDisk::~SmallDisk() {
    // The detached unmount runs in the body, before dir_'s destructor removes the folder.
    if (mounted_) umount2(dir_.path().c_str(), MNT_DETACH);
}

}  // namespace karvo::test
