// libFuzzer entry: arbitrary bytes as an ANSI file.
#include "ansi_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    karvo::CheckAnsiBytes(data, size);
    return 0;
}
