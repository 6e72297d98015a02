// libFuzzer entry: arbitrary bytes as a PNG or JPEG image.
#include "image_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    karvo::CheckImageBytes(data, size);
    return 0;
}
