/*
 * Each Write*Export turns an ExportSource into the options of one writer, and kExportFormats in
 * the header points at them by name. FindExportFormat finds a row by its --format name. Listed
 * joins one field of every row for messages.
 */
#include "files/export_formats.h"

#include "files/ansi_export.h"
#include "files/atomic_file.h"
#include "files/file_system.h"
#include "files/new_file.h"
#include "files/project_file.h"
#include "model/palette.h"
#include "model/shade_masks.h"

namespace karvo {

FileOutcome WriteAnsiExport(const std::string& path, const ExportSource& source) {
    // Rows crop the picture from the top, and the sauce pointer may be null when no SAUCE record
    // is wanted.
    return ExportAnsi(path, source.picture, kPalette, {source.rows, source.sauce, source.target});
}

FileOutcome WritePngExport(const std::string& path, const ExportSource& source) {
    return ExportPicturePng(path, source.picture,
                            {source.pixels, source.rows, source.compact, source.target});
}

FileOutcome WriteTerminalExport(const std::string& path, const ExportSource& source) {
    // The terminal text never carries SAUCE: its middle option is nullptr whatever source.sauce
    // holds.
    return ExportTerminalText(path, source.picture, kPalette,
                              {source.rows, nullptr, source.target});
}

FileOutcome WriteProjectExport(const std::string& path, const ExportSource& source) {
    if (source.target != WriteTarget::StandardOutput) {
        // Published only under a name no file has, at the moment of the publish.
        return WriteNewFile(path, EncodeProject(source.picture));
    }
    // The shell opened it; checked here, just before the write, however long ago the caller
    // looked.
    const std::optional<OpenFileFacts> out = FactsOf(kStandardOutput);
    // A pipe, a terminal or an empty file passes, and so does a descriptor FactsOf cannot
    // describe.
    if (out && out->regular && out->size > 0) {
        return FileOutcome::Failure("is a file that is not empty; not written over");
    }
    AtomicFile file(path, source.target);
    file.write(EncodeProject(source.picture));
    return file.commit();
}

const ExportFormat* FindExportFormat(std::string_view name) {
    for (const ExportFormat& format : kExportFormats) {
        if (format.name == name) return &format;
    }
    return nullptr;
}

namespace {

template <typename Part>
std::string Listed(Part part, std::string_view lastJoin) {
    std::string text;
    for (std::size_t i = 0; i < kExportFormats.size(); ++i) {
        // With the four rows and " or ", i = 1 and 2 add ", " and i = 3 adds lastJoin: "ans, png,
        // utf8 or ast".
        if (i > 0) text += i + 1 == kExportFormats.size() ? std::string(lastJoin) : ", ";
        text += part(kExportFormats[i]);
    }
    return text;
}

}  // namespace

std::string ExportFormatNames(std::string_view lastJoin) {
    return Listed([](const ExportFormat& f) { return std::string(f.name); }, lastJoin);
}

std::string ExportExtensions() {
    return Listed([](const ExportFormat& f) { return std::string(f.extension); }, " or ");
}

}  // namespace karvo
