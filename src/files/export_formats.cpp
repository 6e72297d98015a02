#include "files/export_formats.h"

#include "files/ansi_export.h"
#include "model/palette.h"
#include "model/shade_masks.h"

namespace karvo {

FileOutcome WriteAnsiExport(const std::string& path, const ExportSource& source) {
    return ExportAnsi(path, source.picture, kPalette, {source.rows, source.sauce, source.target});
}

FileOutcome WritePngExport(const std::string& path, const ExportSource& source) {
    if (!source.canvas) return FileOutcome::Failure("no Canvas to export");
    return ExportPng(path, *source.canvas, source.pixels, source.target, source.rows * kTileHeight);
}

const ExportFormat* FindExportFormat(std::string_view name) {
    for (const ExportFormat& format : kExportFormats) {
        if (format.name == name) return &format;
    }
    return nullptr;
}

}  // namespace karvo
