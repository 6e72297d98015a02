// Reading a file by path, without hanging on a pipe and without reading more than can be used.
// Whether a file holds a project is told by picture_file_posix.cpp or picture_file_windows.cpp.
#include "files/picture_file.h"

#include <algorithm>
#include <string>
#include <vector>

#include "files/ansi_import.h"
#include "files/project_file.h"
#include "files/read_file.h"

namespace karvo {
namespace {

constexpr int kLowestStep = -1;
constexpr int kHighestStep = 15;

// The rest of an open file as ANSI art, after the bytes already read.
void ReadAnsiRest(const ReadableFile& file, std::vector<std::uint8_t>& bytes, const Ramp& ramp,
                  OpenedPicture& opened) {
    const ReadError error = ReadWhole(file, kMaxAnsiFileBytes, bytes);
    if (error.kind == ReadFailure::TooLarge) {
        opened.outcome = FileOutcome::Failure("larger than 64 MB, too large for ANSI art");
        return;
    }
    opened.outcome = ToOutcome(error);
    if (!opened.outcome) return;
    opened.picture = std::make_unique<Picture>();
    opened.report = ReadAnsi(bytes, ramp, *opened.picture);
}

// How a file is read: as ANSI art whatever it holds, or as what its first bytes say.
enum class Content { AnsiArt, AsItHolds };

OpenedPicture Read(const std::string& path, const Ramp& ramp, Content content) {
    OpenedPicture opened;
    ReadableFile file;
    opened.outcome = ToOutcome(OpenForReading(path, file));
    if (!opened.outcome) return opened;
    std::vector<std::uint8_t> bytes;
    if (content == Content::AsItHolds) {
        // As much as a project can use; the content is told from its first bytes.
        opened.outcome = ToOutcome(ReadUpTo(file, kProjectFileBytes, bytes));
        if (!opened.outcome) return opened;
        opened.content = ContentOf(bytes);
    } else {
        opened.content = FileContent::AnsiArt;
    }
    switch (opened.content) {
        case FileContent::Project:
            opened.picture = std::make_unique<Picture>();
            DecodeProject(bytes, *opened.picture);
            break;
        case FileContent::PngImage:
            opened.outcome = FileOutcome::Failure("is a PNG image, not a KARVO project",
                                                  FailureKind::NotAProject);
            break;
        case FileContent::AnsiArt:
            ReadAnsiRest(file, bytes, ramp, opened);
            break;
    }
    return opened;
}

}  // namespace

bool LooksLikeProject(std::span<const std::uint8_t> bytes) {
    std::uint8_t first[kBytesPerCell] = {};
    std::copy_n(bytes.begin(), std::min(bytes.size(), kBytesPerCell), first);
    const std::int32_t step = GetLittleEndian(first);
    if (step < kLowestStep || step > kHighestStep) return false;
    // Bytes 7, 11, 15 and 19: the top bytes of colours A to D.
    for (std::size_t top = 7; top < kBytesPerCell; top += 4) {
        if (first[top] != 0) return false;
    }
    return true;
}

bool IsProjectCell(const Cell& cell) {
    std::uint8_t bytes[kBytesPerCell];
    PutCell(bytes, cell);
    return LooksLikeProject(bytes);
}

Cell NearestProjectCell(const Cell& cell) {
    constexpr std::int32_t kColourBits = 0x00FFFFFF;
    return Cell{std::clamp<std::int32_t>(cell.step, kLowestStep, kHighestStep),
                cell.colourA & kColourBits, cell.colourB & kColourBits, cell.colourC & kColourBits,
                cell.colourD & kColourBits};
}

FileContent ContentOf(std::span<const std::uint8_t> bytes) {
    if (LooksLikeProject(bytes)) return FileContent::Project;
    if (StartsAsPng(bytes)) return FileContent::PngImage;
    return FileContent::AnsiArt;
}

OpenedPicture ReadAnsiFile(const std::string& path, const Ramp& ramp) {
    return Read(path, ramp, Content::AnsiArt);
}

OpenedPicture OpenPicture(const std::string& path, const Ramp& ramp) {
    return Read(path, ramp, Content::AsItHolds);
}

}  // namespace karvo
