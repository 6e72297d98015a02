// Opening a picture from a file: a project, ANSI art or a PNG or JPEG image, told apart by
// what the file holds, never by its name. ANSI art is read whole, up to 64 MB.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "engine/image_steps.h"
#include "files/ansi_screen.h"
#include "files/file_outcome.h"
#include "model/cell.h"
#include "model/palette.h"

namespace karvo {

// No ANSI art comes near it; a larger file is refused before it is read.
constexpr std::size_t kMaxAnsiFileBytes = std::size_t{64} * 1024 * 1024;

enum class FileContent { Project, AnsiArt, PngImage, JpegImage };

// Any bytes load as a project, so a file is one when its first Cell is one the program could
// have written: a Step from -1 to 15 and colours whose top byte is 0. Bytes missing from a
// short file count as 0, as the loader reads them, so an empty file is a project.
bool LooksLikeProject(std::span<const std::uint8_t> bytes);
// The same rule for one Cell: a file that starts with it is a project.
bool IsProjectCell(const Cell& cell);
// The Cell that passes the rule and shows as this one does: its Step brought into -1..15 (all
// beyond show solid D, as those do), the unused top byte of each colour cleared.
Cell NearestProjectCell(const Cell& cell);

// From the first bytes of a file (20 are enough): a project, a PNG or JPEG image, or ANSI art.
FileContent ContentOf(std::span<const std::uint8_t> bytes);
// The same from the file at the path; nothing when it cannot be opened or read.
std::optional<FileContent> ContentOfFile(const std::string& path);

// Whether a file holds a project, by the rule "open" uses, for a writer that must not write
// over one whatever the file is called: a regular file that is not empty and whose first Cell
// LooksLikeProject. An empty file, a missing one, a folder, a pipe or a device holds none.
// Unknown when a regular file that is not empty cannot be read: it may be one.
enum class HeldProject { None, Project, Unknown };
// The file that a write to the path reaches, its links followed; None when the name cannot
// be looked up, which no write gets past either. Never opens anything but a regular file,
// and never waits.
HeldProject HoldsProject(const std::string& path);
// The file open on the descriptor (standard output the shell opened, say), read from its
// start without moving its offset; one open only for writing is read through /proc.
HeldProject HoldsProject(int fd);

// What reading a file gave: the picture, or the reason there is none.
struct OpenedPicture {
    FileOutcome outcome;
    FileContent content = FileContent::Project;
    std::unique_ptr<Picture> picture;  // null when the file could not be read or was refused
    AnsiReport report;                 // for ANSI art
    int rowsCut = 0;                   // for an image: its rows past row 1000, left out
};

class ImageFile;
// An image opened and its header read, decoded and turned into Steps: the picture's first rows
// are the image scaled to 640 pixels wide (FitImage, ScaleToCanvas, ImageToSteps), the rest
// zero Cells. Only the image rows the kept rows need are decoded. Empty, or why it failed.
std::string PictureFromImage(ImageFile& image, const ImageStepsOptions& options, Picture& picture,
                             int& rowsCut);

// The file as ANSI art, whatever it holds.
OpenedPicture ReadAnsiFile(const std::string& path, const Ramp& ramp);

// The file as what it holds: a project is loaded as LoadProject does, ANSI art read with
// ReadAnsi, a PNG or JPEG image turned into Steps by image's options, or refused without them
// (kind NotAProject).
OpenedPicture OpenPicture(const std::string& path, const Ramp& ramp,
                          const ImageStepsOptions* image = nullptr);

}  // namespace karvo
