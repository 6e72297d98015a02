// Reading a file by path, without hanging on a pipe and without reading more than can be used.
// Whether a file holds a project is told by picture_file_posix.cpp or picture_file_windows.cpp.
#include "files/picture_file.h"

#include <algorithm>
#include <string>
#include <vector>

#include "files/ansi_import.h"
#include "files/image_file.h"
#include "files/project_file.h"
#include "files/read_file.h"
#include "model/shade_masks.h"

namespace karvo {
namespace {

// The Step range a project Cell's first field may hold for LooksLikeProject to accept it.
constexpr int kLowestStep = -1;
constexpr int kHighestStep = 15;

// The rest of an open file as ANSI art, after the bytes already read.
void ReadAnsiRest(const ReadableFile& file, std::vector<std::uint8_t>& bytes, const Ramp& ramp,
                  OpenedPicture& opened) {
    // A file over the limit gets its own message; every other read error goes through ToOutcome.
    const ReadError error = ReadWhole(file, kMaxAnsiFileBytes, bytes);
    if (error.kind == ReadFailure::TooLarge) {
        opened.outcome = FileOutcome::Failure("larger than 64 MB, too large for ANSI art");
        return;
    }
    opened.outcome = ToOutcome(error);
    if (!opened.outcome) return;
    // The Picture is made only once every byte has been read, and ReadAnsi's report goes with it.
    opened.picture = std::make_unique<Picture>();
    opened.report = ReadAnsi(bytes, ramp, *opened.picture);
}

// How a file is read: as ANSI art whatever it holds, or as what its first bytes say.
enum class Content { AnsiArt, AsItHolds };

// An image file as a picture.
void ReadImage(const std::string& path, const ImageStepsOptions& options, OpenedPicture& opened) {
    ImageFile image;
    std::string why = image.open(path);
    auto picture = std::make_unique<Picture>();
    // The image is converted only if its header was accepted. The Picture is moved into opened
    // only on success, so a failure leaves opened.picture empty.
    if (why.empty()) why = PictureFromImage(image, options, *picture, opened.rowsCut);
    if (!why.empty()) {
        opened.outcome = FileOutcome::Failure(why);
        return;
    }
    opened.picture = std::move(picture);
}

OpenedPicture Read(const std::string& path, const Ramp& ramp, Content content,
                   const ImageStepsOptions* image) {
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
        case FileContent::JpegImage:
            // Without image options an image is refused as not a project, not read as ANSI art.
            if (image) {
                // Opened again by the decoder, which reads it as it goes.
                ReadImage(path, *image, opened);
                break;
            }
            opened.outcome = FileOutcome::Failure(opened.content == FileContent::PngImage
                                                      ? "is a PNG image, not a KARVO project"
                                                      : "is a JPEG image, not a KARVO project",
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
    // A span shorter than one cell is padded with zeros so the test always reads a full 20-byte
    // cell: a 4-byte Step, then colours A to D.
    std::uint8_t first[kBytesPerCell] = {};
    std::copy_n(bytes.begin(), std::min(bytes.size(), kBytesPerCell), first);
    // The Step is the little-endian integer in bytes 0 to 3.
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
    // The Cell is laid out as it would be written and judged by the same test, so it passes
    // exactly when its file form would be taken for a project.
    PutCell(bytes, cell);
    return LooksLikeProject(bytes);
}

Cell NearestProjectCell(const Cell& cell) {
    // This clamps the Step and clears each colour's top byte, the two things LooksLikeProject
    // checks. For example, Step 20 becomes 15 and 0x12345678 becomes 0x00345678.
    constexpr std::int32_t kColourBits = 0x00FFFFFF;
    return Cell{std::clamp<std::int32_t>(cell.step, kLowestStep, kHighestStep),
                cell.colourA & kColourBits, cell.colourB & kColourBits, cell.colourC & kColourBits,
                cell.colourD & kColourBits};
}

FileContent ContentOf(std::span<const std::uint8_t> bytes) {
    if (LooksLikeProject(bytes)) return FileContent::Project;
    if (StartsAsPng(bytes)) return FileContent::PngImage;
    if (StartsAsJpeg(bytes)) return FileContent::JpegImage;
    // ANSI art has no signature, so anything not recognised above is taken as ANSI art.
    return FileContent::AnsiArt;
}

std::optional<FileContent> ContentOfFile(const std::string& path) {
    ReadableFile file;
    // A failure to open or read gives no answer rather than a guess.
    if (OpenForReading(path, file)) return std::nullopt;
    std::uint8_t head[kBytesPerCell] = {};
    ReadError error;
    // Fewer bytes than a cell may come back, and only those n bytes are judged.
    const std::size_t n = ReadStart(file, head, error);
    if (error) return std::nullopt;
    return ContentOf({head, n});
}

std::string PictureFromImage(ImageFile& image, const ImageStepsOptions& options, Picture& picture,
                             int& rowsCut) {
    // FitImage settles how many source rows are kept, how many Picture rows result and how many
    // are cut.
    const ImageFit fit = FitImage(image.width(), image.height());
    const std::ptrdiff_t stride = std::ptrdiff_t{image.width()} * 3;
    std::vector<std::uint8_t> canvas;
    // An image that can hand over its rows in order is scaled row by row; any other is decoded
    // whole into memory first.
    if (image.givesRowsInOrder()) {
        // Scaled as the rows come: the image's own pixels are never held whole.
        CanvasScaler scaler(image.width(), fit);
        std::vector<std::uint8_t> row(static_cast<std::size_t>(stride));
        // Each row is scaled as soon as it is decoded into the one shared buffer, before the next
        // row overwrites it; the row number is not needed.
        if (std::string why = image.decodeRows(fit.sourceRowsKept, row.data(),
                                               [&](int) { scaler.addRow(row.data()); });
            !why.empty()) {
            return why;
        }
        canvas = scaler.take();
    } else {
        // This holds all kept rows at 3 bytes a pixel: stride * sourceRowsKept bytes.
        std::vector<std::uint8_t> rgb(static_cast<std::size_t>(stride) *
                                      static_cast<std::size_t>(fit.sourceRowsKept));
        if (std::string why =
                image.decode(fit.sourceRowsKept, rgb.data(), stride, ImagePixels::Rgb);
            !why.empty()) {
            return why;
        }
        canvas = ScaleToCanvas({rgb.data(), image.width(), fit.sourceRowsKept, stride}, fit);
    }
    // The canvas is kVisibleColumns tiles wide at 3 bytes a pixel, and ImageToSteps turns each
    // tile into one Cell.
    constexpr int kWidth = kVisibleColumns * kTileWidth;
    const std::vector<Cell> cells =
        ImageToSteps({canvas.data(), kWidth, fit.rows * kTileHeight, kWidth * 3}, kVisibleColumns,
                     fit.rows, options);
    // The Picture is reset before the copy, so rows past fit.rows are left as a new Picture has
    // them.
    picture = Picture();
    for (int y = 0; y < fit.rows; ++y) {
        std::copy_n(cells.begin() + static_cast<std::ptrdiff_t>(y) * kVisibleColumns,
                    kVisibleColumns, &picture.at(0, y));
    }
    // rowsCut is set only on success.
    rowsCut = fit.rowsCut;
    return {};
}

OpenedPicture ReadAnsiFile(const std::string& path, const Ramp& ramp) {
    // The file is read as ANSI art whatever its first bytes hold, so no image options are needed.
    return Read(path, ramp, Content::AnsiArt, nullptr);
}

OpenedPicture OpenPicture(const std::string& path, const Ramp& ramp,
                          const ImageStepsOptions* image) {
    // The first bytes decide the content; with image null, a PNG or JPEG is refused.
    return Read(path, ramp, Content::AsItHolds, image);
}

}  // namespace karvo
