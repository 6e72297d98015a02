// One fuzz input: bytes read as a PNG or JPEG image by the decoder, then turned into Steps
// as karvo-export turns an image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace karvo {

// Aborts when an invariant breaks; sanitizers catch what else goes wrong.
void CheckImageBytes(const std::uint8_t* data, std::size_t size);

// The seed inputs: PNGs of each colour type and depth, interlaced too, and JPEGs with and
// without an Exif orientation. Writes one file per seed into folder.
void WriteImageSeeds(const std::string& folder);

}  // namespace karvo
