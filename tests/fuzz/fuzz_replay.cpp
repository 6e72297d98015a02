// Runs fuzz inputs once each, without libFuzzer: the seeds it writes itself and the kept
// regression inputs. Usage: fuzz_replay [--ansi|--image] [--write-seeds FOLDER] FILE-OR-FOLDER...
// With --ansi the inputs go to the ANSI reader's harness, with --image to the image
// decoder's, else to the project loader's.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ansi_harness.h"
#include "image_harness.h"
#include "load_harness.h"

namespace fs = std::filesystem;

namespace {

using Check = void (*)(const std::uint8_t*, std::size_t);

int Replay(Check check, const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    check(bytes.data(), bytes.size());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    Check check = karvo::CheckProjectBytes;
    void (*writeSeeds)(const std::string&) = karvo::WriteSeeds;
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--ansi") {
            check = karvo::CheckAnsiBytes;
            writeSeeds = karvo::WriteAnsiSeeds;
        } else if (arg == "--image") {
            check = karvo::CheckImageBytes;
            writeSeeds = karvo::WriteImageSeeds;
        } else if (arg == "--write-seeds" && i + 1 < argc) {
            fs::create_directories(argv[i + 1]);
            writeSeeds(argv[++i]);
            count += static_cast<int>(std::distance(fs::directory_iterator(argv[i]), {}));
            for (const auto& e : fs::directory_iterator(argv[i])) Replay(check, e.path());
        } else if (fs::is_directory(arg)) {
            for (const auto& e : fs::directory_iterator(arg)) {
                if (e.is_regular_file() && e.path().filename() != "README.md")
                    count += Replay(check, e.path());
            }
        } else {
            count += Replay(check, arg);
        }
    }
    std::printf("replayed %d inputs\n", count);
    return count > 0 ? 0 : 1;
}
