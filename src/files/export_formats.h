// The formats a picture leaves the program in, one row each, shared by the menu's "export"
// and karvo-export.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "engine/image.h"
#include "files/file_names.h"
#include "files/file_outcome.h"
#include "files/png_export.h"
#include "files/sauce.h"
#include "model/cell.h"

namespace karvo {

// What an export may read: the Picture, and the Canvas as drawn for the formats that need it;
// and how it is written.
struct ExportSource {
    const Picture& picture;
    const Image* canvas = nullptr;
    PngPixels pixels = PngPixels::Rgb;
    int rows = kVisibleRows;             // Cell rows from the top
    const SauceFields* sauce = nullptr;  // for the formats that carry a SAUCE record
    WriteTarget target = WriteTarget::ReplaceRegular;
    bool compact = false;  // cropped: the PNG in its compact form (indexed when it can be)
};

// How a format is offered in a window: its item's label and its save requester's texts; a
// format without a label is karvo-export's only. The window's command table gives the item
// its id and key.
struct ExportMenuItem {
    std::string_view label;
    std::string_view title;
    std::string_view defaultFile;
    std::string_view pattern;  // as file dialogs take it: "ANSI file (*.ANS)"; ";;" between
};

struct ExportFormat {
    std::string_view name;       // as --format takes it
    std::string_view extension;  // added to the file's name by the extension rule, lower case
    bool needsCanvas;
    bool takesSauce;
    FileOutcome (*write)(const std::string& path, const ExportSource& source);
    ExportMenuItem menu;
};

FileOutcome WriteAnsiExport(const std::string& path, const ExportSource& source);
FileOutcome WritePngExport(const std::string& path, const ExportSource& source);
FileOutcome WriteTerminalExport(const std::string& path, const ExportSource& source);
// The project file of the picture, whole (rows do not crop it). It is written only as a new
// file (WriteNewFile), or to standard output that is not a file with something in it: a
// project made from another file never replaces anything.
FileOutcome WriteProjectExport(const std::string& path, const ExportSource& source);

inline constexpr std::array<ExportFormat, 4> kExportFormats = {{
    {"ans",
     kAnsiExtension,
     false,
     true,
     WriteAnsiExport,
     {".ANS", "export ANSI file", "*.ANS", "ANSI file (*.ANS)"}},
    {"png",
     kPngExtension,
     false,  // drawn from the Picture a Cell row at a time
     false,
     WritePngExport,
     {".PNG", "Save PNG", "*.PNG", "Portable Networks Graphic (*.PNG)"}},
    // For terminals and wherever only UTF-8 text goes; karvo-export's only.
    {"utf8", kTerminalExtension, false, false, WriteTerminalExport, {}},
    // A project of ANSI art, for karvo-export; the window has "save" for it.
    {"ast", kProjectExtension, false, false, WriteProjectExport, {}},
}};

// The row of the name, or nullptr.
const ExportFormat* FindExportFormat(std::string_view name);
// The names of the formats for a message: "ans or png".
std::string ExportFormatNames(std::string_view lastJoin = " or ");
// The extensions, as the extension rule adds them: ".ans or .png".
std::string ExportExtensions();

}  // namespace karvo
