// karvo-export: writes the ANSI file and/or the PNG image of project files without a
// window, through the same loader, renderer and writers as the program's menu.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/render.h"
#include "files/export_formats.h"
#include "files/file_names.h"
#include "files/project_file.h"

namespace {

namespace fs = std::filesystem;
using namespace karvo;

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

constexpr const char* kUsage = R"(usage: karvo-export [options] PROJECT.ast...

Writes the ANSI file (.ans) and/or the PNG image (.png) of each project file, byte for
byte what the program's "export" menu writes for the same picture.

options:
  -f, --format FORMAT    ans, png, or ans,png; without it the format comes from the
                         extension of --output
  -o, --output PATH      the output file (one project, one format), or a folder for the
                         outputs; without it each output goes beside its project
      --layout LAYOUT    compact (PNG colour type 2, the default) or wide (colour type 6)
  -h, --help             this text

An output is named after its project: pic.ast gives pic.ans and pic.png. Outputs replace
existing files whole, or not at all; a project is never written over.

examples:
  karvo-export -f ans pic.ast                  writes pic.ans
  karvo-export -o poster.png pic.ast           writes poster.png
  karvo-export -f ans,png -o out/ *.ast        writes both of every picture into out/
  karvo-export --layout wide -f png pic.ast    writes pic.png with an alpha channel
)";

struct Options {
    // By row of kExportFormats; the outputs of a project are written in the table's order.
    std::array<bool, kExportFormats.size()> formats{};
    std::optional<std::string> output;
    PngPixels pixels = PngPixels::Rgb;
    std::vector<std::string> inputs;
};

bool EndsWithNoCase(const std::string& s, std::string_view end) {
    if (s.size() < end.size()) return false;
    for (std::size_t i = 0; i < end.size(); ++i) {
        const char c = s[s.size() - end.size() + i];
        if (std::tolower(static_cast<unsigned char>(c)) != end[i]) return false;
    }
    return true;
}

bool Usage(const std::string& problem) {
    std::fprintf(stderr, "karvo-export: %s\nTry 'karvo-export --help'.\n", problem.c_str());
    return false;
}

bool ParseFormats(const std::string& text, Options& o) {
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = text.find(',', start);
        const std::string one =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const ExportFormat* format = FindExportFormat(one);
        if (!format) return Usage("unknown format '" + one + "' (ans or png)");
        o.formats[static_cast<std::size_t>(format - kExportFormats.data())] = true;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return true;
}

// --output names a folder when one stands there or the name ends in a slash.
bool OutputIsFolder(const Options& o) {
    return o.output && (fs::is_directory(*o.output) || o.output->back() == '/');
}

// Fills o from the arguments; false on a usage error (already reported).
bool Parse(int argc, char** argv, Options& o, bool& help) {
    bool formatGiven = false;
    bool onlyInputs = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return Usage("option " + a + " needs a value");
            out = argv[++i];
            return true;
        };
        std::string v;
        if (onlyInputs || a.empty() || a[0] != '-' || a == "-") {
            o.inputs.push_back(a);
        } else if (a == "--") {
            onlyInputs = true;
        } else if (a == "-h" || a == "--help") {
            help = true;
        } else if (a == "-f" || a == "--format") {
            if (!value(v) || !ParseFormats(v, o)) return false;
            formatGiven = true;
        } else if (a == "-o" || a == "--output") {
            if (!value(v)) return false;
            o.output = v;
        } else if (a == "--layout") {
            if (!value(v)) return false;
            if (v == "compact") {
                o.pixels = PngPixels::Rgb;
            } else if (v == "wide") {
                o.pixels = PngPixels::Rgba;
            } else {
                return Usage("unknown layout '" + v + "' (compact or wide)");
            }
        } else {
            return Usage("unknown option " + a);
        }
    }
    if (help) return true;
    if (o.inputs.empty()) return Usage("no project file given");
    const bool toFolder = OutputIsFolder(o);
    if (!formatGiven) {
        for (std::size_t i = 0; i < kExportFormats.size() && o.output && !toFolder; ++i) {
            if (EndsWithNoCase(*o.output, kExportFormats[i].extension)) o.formats[i] = true;
        }
        if (std::count(o.formats.begin(), o.formats.end(), true) == 0) {
            return Usage("choose a format with --format, or an output ending in .ans or .png");
        }
    }
    const auto outputsPerInput = std::count(o.formats.begin(), o.formats.end(), true);
    if (o.output && !toFolder && (o.inputs.size() > 1 || outputsPerInput > 1)) {
        return Usage("several outputs need --output to name a folder");
    }
    return true;
}

std::string OutputPath(const Options& o, const std::string& input, std::string_view extension) {
    const bool toFolder = OutputIsFolder(o);
    if (o.output && !toFolder) return *o.output;
    fs::path name = fs::path(input).filename();
    if (EndsWithNoCase(name.string(), kProjectExtension)) name.replace_extension();
    const fs::path dir = toFolder ? fs::path(*o.output) : fs::path(input).parent_path();
    return (dir / name).string() + std::string(extension);
}

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    return fs::equivalent(a, b, error);
}

class Exporter {
  public:
    explicit Exporter(const Options& o) : options_(o) {}

    // Exports one project; false when anything about it failed (each failure reported).
    bool run(const std::string& input) {
        const FileOutcome loaded = LoadProject(input, *picture_);
        if (!loaded) return fail(input, loaded.reason);
        bool ok = true;
        bool drawn = false;
        for (std::size_t i = 0; i < kExportFormats.size(); ++i) {
            if (!options_.formats[i]) continue;
            const ExportFormat& format = kExportFormats[i];
            const std::string out = OutputPath(options_, input, format.extension);
            ok &= write(out, [&] {
                if (format.needsCanvas && !drawn) {
                    drawCanvas();
                    drawn = true;
                }
                return format.write(out, {*picture_, canvas_.get(), options_.pixels});
            });
        }
        return ok;
    }

  private:
    template <typename Write>
    bool write(const std::string& out, Write writeIt) {
        for (const std::string& other : options_.inputs) {
            if (SameFile(out, other)) return fail(out, "is one of the project files; not written");
        }
        const FileOutcome outcome = writeIt();
        return outcome ? true : fail(out, outcome.reason);
    }

    // The 40 MB Canvas only when a format asks for it.
    void drawCanvas() {
        if (!canvas_) {
            canvas_ = std::make_unique<Image>(kCanvasWidth, kCanvasHeight);
            preview_ = std::make_unique<Image>(kPreviewWidth, kPreviewHeight);
        }
        RedrawPictureNow(*picture_, *canvas_, *preview_);
    }

    static bool fail(const std::string& file, const std::string& reason) {
        std::fprintf(stderr, "karvo-export: %s: %s\n", file.c_str(), reason.c_str());
        return false;
    }

    const Options& options_;
    std::unique_ptr<Picture> picture_ = std::make_unique<Picture>();
    std::unique_ptr<Image> canvas_;
    std::unique_ptr<Image> preview_;
};

}  // namespace

int main(int argc, char** argv) {
    Options options;
    bool help = false;
    if (!Parse(argc, argv, options, help)) return kExitUsage;
    if (help) {
        std::fputs(kUsage, stdout);
        return kExitOk;
    }
    Exporter exporter(options);
    bool allOk = true;
    for (const std::string& input : options.inputs) allOk &= exporter.run(input);
    return allOk ? kExitOk : kExitFailed;
}
