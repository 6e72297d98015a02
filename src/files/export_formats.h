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
};

struct ExportFormat {
    std::string_view name;       // as --format takes it
    std::string_view extension;  // added to the file's name, lower case
    bool needsCanvas;
    bool takesSauce;
    FileOutcome (*write)(const std::string& path, const ExportSource& source);
};

FileOutcome WriteAnsiExport(const std::string& path, const ExportSource& source);
FileOutcome WritePngExport(const std::string& path, const ExportSource& source);

inline constexpr std::array<ExportFormat, 2> kExportFormats = {{
    {"ans", kAnsiExtension, false, true, WriteAnsiExport},
    {"png", kPngExtension, true, false, WritePngExport},
}};

// The row of the name, or nullptr.
const ExportFormat* FindExportFormat(std::string_view name);

}  // namespace karvo
