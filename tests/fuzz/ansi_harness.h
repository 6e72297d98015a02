// One fuzz input for the ANSI reader: bytes read as an ANSI file, the picture they give
// checked, exported and read again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace karvo {

// Aborts when an invariant breaks; sanitizers catch what else goes wrong.
void CheckAnsiBytes(const std::uint8_t* data, std::size_t size);

// The seed inputs: exports of both flavours with and without a record, one small file per
// rule of the reader (cursor, clears, colours, wrapping, widths), and broken sequences.
// Writes one file per seed into folder.
void WriteAnsiSeeds(const std::string& folder);

}  // namespace karvo
