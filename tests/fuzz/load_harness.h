// One fuzz input: bytes read as a project file, then everything that draws, paints and
// exports the loaded Cells.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace karvo {

// Aborts when an invariant breaks; sanitizers catch what else goes wrong.
void CheckProjectBytes(const std::uint8_t* data, std::size_t size);

// The seed inputs: empty, one Cell, short, exact, long, every Step from -20 to 40, and
// colours outside the Palette. Writes one file per seed into folder.
void WriteSeeds(const std::string& folder);

}  // namespace karvo
