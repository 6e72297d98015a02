// The project file's bytes, and loading and saving them whole.
#include "files/project_file.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "files/atomic_file.h"
#include "files/read_file.h"

namespace karvo {

std::vector<std::uint8_t> EncodeProject(const Picture& picture) {
    std::vector<std::uint8_t> bytes(kProjectFileBytes);
    std::uint8_t* out = bytes.data();
    for (const Cell& cell : picture.cells()) {
        PutCell(out, cell);
        out += kBytesPerCell;
    }
    return bytes;
}

void DecodeProject(std::span<const std::uint8_t> bytes, Picture& picture) {
    // A short file reads as if padded with zero bytes up to the full length: the Cells it
    // holds whole straight from it, the one it cuts from a zero-padded copy, the rest zero.
    bytes = bytes.first(std::min(bytes.size(), kProjectFileBytes));
    const std::size_t whole = bytes.size() / kBytesPerCell;
    Picture::Cells& cells = picture.cells();
    for (std::size_t i = 0; i < whole; ++i) cells[i] = GetCell(bytes.data() + i * kBytesPerCell);
    if (whole == cells.size()) return;
    std::uint8_t cut[kBytesPerCell] = {};
    std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(whole * kBytesPerCell), bytes.end(), cut);
    cells[whole] = GetCell(cut);
    std::fill(cells.begin() + static_cast<std::ptrdiff_t>(whole) + 1, cells.end(), Cell{});
}

FileOutcome LoadProject(const std::string& path, Picture& picture) {
    ReadableFile file;
    if (const ReadError error = OpenForReading(path, file)) return ToOutcome(error);
    // Not zeroed first: only the bytes read are decoded, and zeroing 1.6 MB of new memory
    // costs as much as the read itself.
    const auto bytes = std::make_unique_for_overwrite<std::uint8_t[]>(kProjectFileBytes);
    ReadError error;
    const std::size_t got = ReadInto(file, {bytes.get(), kProjectFileBytes}, error);
    // Any read error leaves the Picture as it was: nothing is decoded before the end.
    if (error) return ToOutcome(error);
    DecodeProject({bytes.get(), got}, picture);
    return FileOutcome::Success();
}

FileOutcome SaveProject(const std::string& path, const Picture& picture) {
    AtomicFile file(path);
    file.write(EncodeProject(picture));
    return file.commit();
}

std::string AutosavePath() {
    std::error_code error;
    const std::filesystem::path dir = std::filesystem::current_path(error);
    if (error) return "autosave.ast";
    // With the system's separator: "/home/me/autosave.ast", "C:\Users\me\autosave.ast".
    return (dir / "autosave.ast").string();
}

}  // namespace karvo
