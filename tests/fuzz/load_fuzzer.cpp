// libFuzzer entry: arbitrary bytes as a project file.
#include "load_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    karvo::CheckProjectBytes(data, size);
    return 0;
}
