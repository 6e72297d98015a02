// The project file: 1001 rows of 81 Cells, five little-endian 32-bit integers a Cell, no
// header. Also the path of the autosave file.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "files/file_outcome.h"
#include "model/cell.h"

namespace karvo {

constexpr std::size_t kIntsPerCell = 5;
constexpr std::size_t kBytesPerCell = kIntsPerCell * 4;
constexpr std::size_t kProjectFileBytes =
    std::size_t{kPictureRows} * kPictureColumns * kBytesPerCell;  // 1621620

// One Cell's five values as the project file writes them, little-endian; the clipboard's
// cells use the same bytes. Inline: the loader runs them for every Cell of a picture.
inline void PutLittleEndian(std::uint8_t* out, std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    // On a little-endian machine the bytes are the value's own, copied in one store: GCC 12
    // kept the four byte stores apart, and the save took 1.9 x a plain write, not 1.3 x.
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, &v, sizeof v);
    } else {
        out[0] = static_cast<std::uint8_t>(v);
        out[1] = static_cast<std::uint8_t>(v >> 8);
        out[2] = static_cast<std::uint8_t>(v >> 16);
        out[3] = static_cast<std::uint8_t>(v >> 24);
    }
}

inline std::int32_t GetLittleEndian(const std::uint8_t* in) {
    return static_cast<std::int32_t>(std::uint32_t{in[0]} | std::uint32_t{in[1]} << 8 |
                                     std::uint32_t{in[2]} << 16 | std::uint32_t{in[3]} << 24);
}

inline void PutCell(std::uint8_t* out, const Cell& cell) {
    PutLittleEndian(out, cell.step);
    PutLittleEndian(out + 4, cell.colourA);
    PutLittleEndian(out + 8, cell.colourB);
    PutLittleEndian(out + 12, cell.colourC);
    PutLittleEndian(out + 16, cell.colourD);
}

inline Cell GetCell(const std::uint8_t* in) {
    return Cell{GetLittleEndian(in), GetLittleEndian(in + 4), GetLittleEndian(in + 8),
                GetLittleEndian(in + 12), GetLittleEndian(in + 16)};
}

std::vector<std::uint8_t> EncodeProject(const Picture& picture);
// Integers past the end of bytes count as 0 (a partial integer keeps its low bytes); bytes
// past a full file are ignored. Values are stored unchecked.
void DecodeProject(std::span<const std::uint8_t> bytes, Picture& picture);

// Replaces the Picture with the file's content, whatever it holds. When the file cannot be
// read the Picture is left as it was, and the outcome's kind says why. The caller redraws.
FileOutcome LoadProject(const std::string& path, Picture& picture);
FileOutcome SaveProject(const std::string& path, const Picture& picture);

// The current directory and "autosave.ast", built afresh on every call.
std::string AutosavePath();

}  // namespace karvo
