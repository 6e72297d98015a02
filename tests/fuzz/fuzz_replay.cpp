// Runs fuzz inputs once each, without libFuzzer: the seeds it writes itself and the kept
// regression inputs. Usage: fuzz_replay [--write-seeds FOLDER] FILE-OR-FOLDER...
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "load_harness.h"

namespace fs = std::filesystem;

namespace {

int Replay(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    karvo::CheckProjectBytes(bytes.data(), bytes.size());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--write-seeds" && i + 1 < argc) {
            fs::create_directories(argv[i + 1]);
            karvo::WriteSeeds(argv[++i]);
            count += static_cast<int>(std::distance(fs::directory_iterator(argv[i]), {}));
            for (const auto& e : fs::directory_iterator(argv[i])) Replay(e.path());
        } else if (fs::is_directory(arg)) {
            for (const auto& e : fs::directory_iterator(arg)) {
                if (e.is_regular_file() && e.path().filename() != "README.md")
                    count += Replay(e.path());
            }
        } else {
            count += Replay(arg);
        }
    }
    std::printf("replayed %d inputs\n", count);
    return count > 0 ? 0 : 1;
}
