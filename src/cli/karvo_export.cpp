// karvo-export: writes the ANSI file, the PNG image, the terminal text or the project file of
// projects, ANSI art and PNG or JPEG images without a window, through the same readers, renderer
// and writers as the program's menu.
#include <QCommandLineParser>
#include <QThread>
#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cli/arguments.h"
#include "cli/interrupts.h"
#include "engine/render.h"
#include "engine/step_tiles.h"
#include "files/ansi_import.h"
#include "files/export_formats.h"
#include "files/file_names.h"
#include "files/file_system.h"
#include "files/picture_file.h"
#include "files/sauce.h"
#include "files/standard_streams.h"

namespace {

namespace fs = std::filesystem;
using namespace karvo;

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

constexpr const char* kUsage = R"(usage: karvo-export [options] FILE...

Writes the ANSI file (.ans), the PNG image (.png), the text for terminals (.utf8.ans)
and/or the project file (.ast) of each project, piece of ANSI art or image; the first two
byte for byte what the program's "export" menu writes for the same picture.

inputs:
  A file is a project, an image or ANSI art by what it holds, whatever its name: a project
  when its first Cell is one KARVO could have written, an image when it is a PNG or JPEG
  file, and anything else is read as ANSI art (at most 64 MB), as the window's "open"
  reads it, with the ramp the window starts with (colours 0, 8, 7 and 15). What the reading
  changed (characters KARVO does not draw, colours outside the 16, Cells past column 80,
  rows past row 1000) is one line on stderr; the run still succeeds.
  An image (at most 64 megapixels, turned as its EXIF orientation says, what is
  transparent over black) becomes the picture's first rows: scaled to 640 pixels wide and
  16 pixels a row, floor(height x 640 / width / 16 + 0.5) rows, at least 1 and at most
  1000 (the rows past them are cut, in one line on stderr), each Cell the Step that shows
  the image over its 8 x 16 pixels best; the rest of the picture is as a new one's.

formats:
  ans     the ANSI file for the scene's viewers and archives: code page 437, iCE
          colours (bright backgrounds by the blink bit), no line breaks
  png     the 640 x 16000 image of the picture
  utf8    the picture for terminals and UTF-8 text: its rows with line breaks,
          standard colours (bright ones as 90-97 and 100-107), the shade characters
          in UTF-8; `cat` and `less -R` show it
  ast     the project file, as the window's "save" writes it, to open and go on
          painting; written only as a new file, over no file at all (not even one
          that comes there while it runs), or to standard output

options:
  -f, --format FORMATS   @FORMATS@, or several joined by commas
                         (ans,png); without it the format comes from the extension
                         of --output (.ast: ast)
  -o, --output PATH      the output file (one input, one format), a folder for the
                         outputs (made, with its parents, when it ends in / and is not
                         there), or - for standard output; without it each output goes
                         beside its input
      --layout LAYOUT    compact (PNG colour type 2, the default) or wide (colour type 6)
      --crop             leaves out the rows at the bottom that show only solid black (at
                         least one row stays), in every format but ast: a project keeps
                         every row
      --sauce            appends a SAUCE record to the ANSI file: 80 columns, its rows,
                         iCE colours (bright backgrounds), the font IBM VGA, today's date
      --title TEXT       the record's title, at most 35 characters of code page 437
      --author TEXT      its author, at most 20 characters
      --group TEXT       its group, at most 20 characters
      --ramp A,B,C,D     for images: every Cell a Step of the Ramp of these four Palette
                         colours (0 to 15), as a drawing made with it; without it each
                         Cell takes the look of any two of the 16 colours that fits best
      --dither MODE      for images: none (each Cell the nearest look), ordered (a fixed
                         4 x 4 pattern) or diffusion (the default: each Cell's error goes
                         on to the next, then the grain that buys no colour is taken out)
  -j, --jobs N           converts up to N pictures at once (default: one per processor)
  -h, --help             this text
      --version          the version

An output is named after its input less a final .ans, .ast, .png, .jpg or .jpeg (in any
case): pic.ast gives pic.ans, pic.png and pic.utf8.ans, art.ans gives art.png and art.ast,
photo.jpg gives photo.ast. Outputs
replace existing files whole, or not at all; a device or a pipe is written in place, but
a project only ever goes to a new file (-f ast -o /dev/null is a usage error).
A project is never written over: a file that holds one (as "open" tells it, whatever its
name: a copy, a second name, standard output opened on one) is not written. A name ending
in .ast is a project's alone: only -f ast writes one, and its outputs must end so (-f ans
-o x.ast and -f ast -o x.png are usage errors). -f ast writes over no file at all, by any
name, through a link or as standard output that is a file that is not empty
(-o - >> pic.ast). The other formats are not written through a link to a project, nor to
standard output opened on one. Every output is checked before any
is written: one that is one of the inputs (-f ans art.ans), or that two inputs would
both write (by any names, through links, even to a file not there yet), is not written
(the first input keeps it).

Exit status: 0 when everything was written (a line on what the reading of ANSI art
changed included), 1 when any file failed (one line each on stderr) or standard output
was closed or could not take what was meant for it (| head, once head has gone), 2 for a
usage error.

examples:
  karvo-export -f ans pic.ast                  writes pic.ans
  karvo-export -o poster.png pic.ast           writes poster.png
  karvo-export -f png art.ans                  writes art.png
  karvo-export -f ast art.ans                  writes art.ast, to open in the window
  karvo-export -f ast -o photo.ast photo.jpg   turns the photograph into Steps
  karvo-export --ramp 0,8,7,15 -f png -o grey.png sky.png
                                               the image in the greys' Steps, as a PNG
  karvo-export -f ans,png -o out/ *.ast        writes both of every picture into out/
  karvo-export --layout wide -f png pic.ast    writes pic.png with an alpha channel
  karvo-export --crop --sauce --title "Dawn" --author me -f ans pic.ast
  karvo-export -f utf8 -o - pic.ast | less -R  the picture in the terminal
  karvo-export --crop --sauce --title Dawn --author me --group zUK -f ans,png,utf8 -o pub/ pic.ast
                                               all three, ready to publish, into pub/
)";

// The row that writes project files; its outputs are the only ones whose names end in .ast.
constexpr std::size_t kProjectFormat = [] {
    std::size_t row = 0;
    while (kExportFormats[row].extension != kProjectExtension) ++row;
    return row;
}();

struct Options {
    // By row of kExportFormats; the outputs of an input are written in the table's order.
    std::array<bool, kExportFormats.size()> formats{};
    std::optional<std::string> output;
    bool toFolder = false;  // the output names a folder
    bool toStandardOutput = false;
    bool standardOutputClosed = false;  // closed when the program started
    PngPixels pixels = PngPixels::Rgb;
    bool crop = false;
    std::optional<SauceFields> sauce;
    int jobs = 1;
    ImageStepsOptions image;  // how an image input becomes Steps
    std::vector<std::string> inputs;
};

bool Usage(const std::string& problem) {
    std::fprintf(stderr, "karvo-export: %s\nTry 'karvo-export --help'.\n",
                 PrintableName(problem).c_str());
    return false;
}

std::string Text(const QString& s) {
    return NameBytes(s);
}

bool ParseFormats(const QStringList& values, Options& o) {
    for (const QString& value : values) {
        for (const QString& one : value.split(',')) {
            const ExportFormat* format = FindExportFormat(Text(one));
            if (!format) {
                return Usage("unknown format '" + Text(one) + "' (" + ExportFormatNames() + ")");
            }
            o.formats[static_cast<std::size_t>(format - kExportFormats.data())] = true;
        }
    }
    return true;
}

// A SAUCE text field, in code page 437 and no longer than the field.
bool ParseSauceText(const QString& value, const char* option, std::size_t length,
                    std::string& out) {
    const QList<uint> ucs4 = value.toUcs4();
    const std::vector<char32_t> chars(ucs4.begin(), ucs4.end());
    const std::optional<std::string> text = ToCp437({chars.data(), chars.size()});
    if (!text) {
        return Usage(std::string(option) +
                     ": only printable characters of code page 437 fit a SAUCE record");
    }
    if (text->size() > length) {
        return Usage(std::string(option) + ": at most " + std::to_string(length) +
                     " characters, not " + std::to_string(text->size()));
    }
    out = *text;
    return true;
}

// --output names a folder when one stands there or the name ends in a slash (or in the
// system's own separator, Windows's backslash). A name that cannot be looked up is left to
// the plan, which says why.
bool OutputIsFolder(const Options& o) {
    std::error_code unknown;
    if (!o.output || o.toStandardOutput) return false;
    const char last = o.output->back();
    return fs::is_directory(AsPath(*o.output), unknown) || last == '/' ||
           last == static_cast<char>(fs::path::preferred_separator);
}

// The options whose value is the next argument, or follows '=' or the letter.
constexpr std::pair<char, std::string_view> kValueOptions[] = {
    {'f', "format"}, {'o', "output"}, {0, "layout"}, {0, "title"}, {0, "author"},
    {0, "group"},    {'j', "jobs"},   {0, "ramp"},   {0, "dither"}};

// What argument i is: the long name of the option whose value it is ("title" for "--title X"
// or "--title=X"), "-" for an option itself, empty for an input. It tells what to say of a
// bad argument.
std::string_view RoleOf(const Arguments& argv, int i) {
    std::string_view pending;
    for (int n = 1; n <= i; ++n) {
        const std::string_view a = argv[n];
        if (!pending.empty()) {
            if (n == i) return pending;
            pending = {};
            continue;
        }
        if (a == "--") return n == i ? "-" : "";  // only inputs follow
        if (a.size() < 2 || a[0] != '-') continue;
        const bool isLong = a[1] == '-';
        const std::size_t equals = a.find('=');
        const std::string_view name = isLong ? a.substr(2, equals - 2) : a.substr(1, 1);
        const auto option = std::find_if(
            std::begin(kValueOptions), std::end(kValueOptions),
            [&](const auto& o) { return isLong ? o.second == name : o.first == name[0]; });
        const bool takesValue = option != std::end(kValueOptions);
        const bool valueHere = isLong ? equals != std::string_view::npos : a.size() > 2;
        if (n == i) return takesValue && valueHere ? option->second : "-";
        if (takesValue && !valueHere) pending = option->second;
    }
    return {};
}

// An argument that does not come back byte for byte from Qt's text: a usage error that says
// what it is and what to do.
bool NotInTheEncoding(const Arguments& argv, int i) {
    std::string shown;
    for (const char* c = argv[i].c_str(); *c; ++c) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(*c));
        shown += static_cast<unsigned char>(*c) < 0x80 ? std::string(1, *c) : hex;
    }
    const std::string argument = "argument " + std::to_string(i) + " (" + shown + ")";
    const std::string_view role = RoleOf(argv, i);
    if (role == "title" || role == "author" || role == "group") {
        return Usage("--" + std::string(role) +
                     " must be text in this system's character encoding; " + argument + " is not");
    }
    std::string advice;
    if (role.empty()) advice = "; rename the file";
    if (role == "output") advice = "; choose another name";
    return Usage(argument + " is not in this system's character encoding" + advice);
}

// The options karvo-export takes, and Qt's parser of them.
struct CommandLine {
    const QCommandLineOption format = QCommandLineOption({"f", "format"}, "", "FORMAT");
    const QCommandLineOption output = QCommandLineOption({"o", "output"}, "", "PATH");
    const QCommandLineOption layout = QCommandLineOption("layout", "", "LAYOUT");
    const QCommandLineOption crop = QCommandLineOption("crop");
    const QCommandLineOption sauce = QCommandLineOption("sauce");
    const QCommandLineOption title = QCommandLineOption("title", "", "TEXT");
    const QCommandLineOption author = QCommandLineOption("author", "", "TEXT");
    const QCommandLineOption group = QCommandLineOption("group", "", "TEXT");
    const QCommandLineOption jobs = QCommandLineOption({"j", "jobs"}, "", "N");
    const QCommandLineOption ramp = QCommandLineOption("ramp", "", "A,B,C,D");
    const QCommandLineOption dither = QCommandLineOption("dither", "", "MODE");
    const QCommandLineOption help = QCommandLineOption(QStringList{"h", "help"});
    const QCommandLineOption version = QCommandLineOption("version");
    QCommandLineParser parser;

    CommandLine() {
        parser.addOptions({format, output, layout, crop, sauce, title, author, group, jobs, ramp,
                           dither, help, version});
    }
};

// What the arguments said that the rules between them look at, beyond Options.
struct Given {
    bool format = false;                   // --format; without it the output's name chooses
    std::vector<std::string> sauceFields;  // the long names of the record's fields given
    std::string imageOption;               // --ramp or --dither when given, for images only
};

// The arguments as Qt's text; false (reported) for one that does not come back byte for byte,
// which would name another file.
bool ArgumentsAsText(const Arguments& argv, QStringList& arguments) {
    for (int i = 0; i < static_cast<int>(argv.size()); ++i) {
        arguments << ArgumentText(argv[i]);
        if (NameBytes(arguments.back()) != argv[i]) return NotInTheEncoding(argv, i);
    }
    return true;
}

bool ParseOutput(const QString& value, Options& o) {
    o.output = Text(value);
    if (o.output->empty()) return Usage("the output may not be empty (-o -: standard output)");
    o.toStandardOutput = *o.output == "-";
    return true;
}

bool ParseLayout(const QString& value, Options& o) {
    const std::string v = Text(value);
    const auto known = std::find_if(kLayoutPixels.begin(), kLayoutPixels.end(),
                                    [&](const LayoutPixels& l) { return l.layout == v; });
    if (known == kLayoutPixels.end()) return Usage("unknown layout '" + v + "' (compact or wide)");
    o.pixels = known->pixels;
    return true;
}

bool ParseJobs(const QString& value, Options& o) {
    bool number = false;
    o.jobs = value.toInt(&number);
    if (!number || o.jobs < 1) {
        return Usage("--jobs takes a whole number from 1 up, not '" + Text(value) + "'");
    }
    return true;
}

bool ParseRamp(const QString& value, Options& o) {
    const QStringList parts = value.split(',');
    std::array<int, 4> ramp{};
    bool ok = parts.size() == 4;
    for (int i = 0; ok && i < 4; ++i) {
        ramp[static_cast<std::size_t>(i)] = parts[i].toInt(&ok);
        ok = ok && ramp[static_cast<std::size_t>(i)] >= 0 && ramp[static_cast<std::size_t>(i)] < 16;
    }
    if (!ok) {
        return Usage("--ramp takes four Palette colours 0 to 15 apart by commas (0,8,7,15), not '" +
                     Text(value) + "'");
    }
    o.image.ramp = ramp;
    return true;
}

bool ParseDither(const QString& value, Options& o) {
    const std::string v = Text(value);
    if (v == "none") {
        o.image.dither = Dither::None;
    } else if (v == "ordered") {
        o.image.dither = Dither::Ordered;
    } else if (v == "diffusion") {
        o.image.dither = Dither::Diffusion;
    } else {
        return Usage("unknown dither '" + v + "' (none, ordered or diffusion)");
    }
    return true;
}

// The SAUCE record's fields, dated today.
bool ParseSauce(const CommandLine& c, Options& o) {
    SauceFields fields;
    const QCommandLineParser& p = c.parser;
    if (!ParseSauceText(p.value(c.title), "--title", kSauceTitleLength, fields.title) ||
        !ParseSauceText(p.value(c.author), "--author", kSauceAuthorLength, fields.author) ||
        !ParseSauceText(p.value(c.group), "--group", kSauceGroupLength, fields.group)) {
        return false;
    }
    fields.date = SauceDate(std::time(nullptr));
    o.sauce = fields;
    return true;
}

// Each option's value, read and checked on its own, into o; false on a usage error (already
// reported).
bool ParseValues(const CommandLine& c, Options& o, Given& given) {
    const QCommandLineParser& p = c.parser;
    given.format = p.isSet(c.format);
    if (given.format && !ParseFormats(p.values(c.format), o)) return false;
    if (p.isSet(c.output) && !ParseOutput(p.value(c.output), o)) return false;
    if (p.isSet(c.layout) && !ParseLayout(p.value(c.layout), o)) return false;
    o.crop = p.isSet(c.crop);
    o.jobs = std::max(1, QThread::idealThreadCount());
    if (p.isSet(c.jobs) && !ParseJobs(p.value(c.jobs), o)) return false;
    for (const QCommandLineOption* field : {&c.title, &c.author, &c.group}) {
        if (p.isSet(*field)) given.sauceFields.push_back(Text(field->names().first()));
    }
    if (p.isSet(c.sauce) && !ParseSauce(c, o)) return false;
    if (p.isSet(c.ramp) && !ParseRamp(p.value(c.ramp), o)) return false;
    if (p.isSet(c.dither) && !ParseDither(p.value(c.dither), o)) return false;
    if (p.isSet(c.ramp)) given.imageOption = "--ramp";
    if (p.isSet(c.dither)) given.imageOption = "--dither";
    for (const QString& input : p.positionalArguments()) o.inputs.push_back(Text(input));
    return true;
}

// Without --format, the format whose extension ends the output's name, the longest that does:
// pic.utf8.ans is for terminals.
bool FormatFromOutputName(Options& o) {
    std::size_t chosen = kExportFormats.size();
    for (std::size_t i = 0; i < kExportFormats.size() && o.output && !o.toFolder; ++i) {
        const std::string_view extension = kExportFormats[i].extension;
        if (EndsWithNoCase(*o.output, extension) &&
            (chosen == kExportFormats.size() ||
             extension.size() > kExportFormats[chosen].extension.size())) {
            chosen = i;
        }
    }
    if (chosen < kExportFormats.size()) o.formats[chosen] = true;
    if (std::count(o.formats.begin(), o.formats.end(), true) == 0) {
        return Usage("choose a format with --format, or an output ending in " + ExportExtensions());
    }
    return true;
}

// Where the outputs may go: standard output and a named file take one each, and a name
// ending in .ast is a project's, and only a project's. (Named after the inputs, the outputs
// end so exactly when they are projects.)
bool CheckOutputs(const Options& o) {
    const auto outputsPerInput = std::count(o.formats.begin(), o.formats.end(), true);
    const bool several = o.inputs.size() > 1 || outputsPerInput > 1;
    if (o.toStandardOutput && several) {
        return Usage("standard output takes one input and one format");
    }
    if (!o.output || o.toFolder) return true;
    if (several) return Usage("several outputs need --output to name a folder");
    if (o.toStandardOutput) return true;
    const bool projectName = EndsWithNoCase(*o.output, kProjectExtension);
    const bool project = o.formats[kProjectFormat];
    if (projectName && !project) {
        return Usage("the output " + *o.output +
                     " ends in .ast, the name of a project: only -f ast writes one");
    }
    if (!projectName && project) {
        return Usage("the output " + *o.output + " of -f ast must end in .ast");
    }
    return true;
}

// The rules between the options, once each is read; false on a usage error (already reported).
bool CheckRules(const Given& given, Options& o) {
    if (!o.sauce && !given.sauceFields.empty()) {
        return Usage("--" + given.sauceFields.front() +
                     " fills the SAUCE record: it needs --sauce");
    }
    if (o.inputs.empty()) return Usage("no input file given");
    if (!given.imageOption.empty()) {
        // By what each input holds; one that cannot be read fails on its own, later.
        for (const std::string& input : o.inputs) {
            const std::optional<FileContent> content = ContentOfFile(input);
            if (!content || *content == FileContent::PngImage ||
                *content == FileContent::JpegImage) {
                continue;
            }
            return Usage(given.imageOption + " goes with image inputs (PNG or JPEG); " + input +
                         " is " + (*content == FileContent::Project ? "a project" : "ANSI art"));
        }
    }
    o.toFolder = OutputIsFolder(o);
    if (!given.format && !FormatFromOutputName(o)) return false;
    if (!CheckOutputs(o)) return false;
    if (o.sauce) {
        bool ansi = false;
        for (std::size_t i = 0; i < kExportFormats.size(); ++i)
            ansi |= o.formats[i] && kExportFormats[i].takesSauce;
        if (!ansi) return Usage("--sauce goes with the ANSI file (-f ans)");
    }
    return true;
}

// Fills o from the arguments: each value read, then the rules between them; false on a usage
// error (already reported). help or version are set when asked for.
bool Parse(const Arguments& argv, Options& o, bool& help, bool& version) {
    CommandLine c;
    QStringList arguments;
    if (!ArgumentsAsText(argv, arguments)) return false;
    if (!c.parser.parse(arguments)) return Usage(Text(c.parser.errorText()));
    help = c.parser.isSet(c.help);
    version = c.parser.isSet(c.version);
    if (help || version) return true;
    Given given;
    return ParseValues(c, o, given) && CheckRules(given, o);
}

// Standard output is named so in the lines; the writers use the name in messages only.
constexpr const char* kStandardOutputName = "standard output";

std::string OutputPath(const Options& o, const std::string& input, std::string_view extension) {
    if (o.toStandardOutput) return kStandardOutputName;
    if (o.output && !o.toFolder) return *o.output;
    fs::path name = AsPath(input).filename();
    for (const std::string_view extension :
         {kProjectExtension, kAnsiExtension, std::string_view(".png"), std::string_view(".jpg"),
          std::string_view(".jpeg")}) {
        if (EndsWithNoCase(name.string(), extension)) {
            name.replace_extension();
            break;
        }
    }
    const fs::path dir = o.toFolder ? AsPath(*o.output) : AsPath(input).parent_path();
    return (dir / name).string() + std::string(extension);
}

std::string FailureLine(const std::string& file, const std::string& reason) {
    return "karvo-export: " + PrintableName(file) + ": " + reason + "\n";
}

// One output of one input, and why it is not to be written when it is not.
struct PlannedOutput {
    std::size_t format;
    std::string path;
    std::string refusal;
};

struct Conversion {
    std::string input;
    std::vector<PlannedOutput> outputs;
};

constexpr const char* kOneOfTheInputs = "is one of the inputs; not written";

// Why an output that is not a project may not go into the file, by what the file holds
// (whatever its name, by whatever name or link it is reached), or empty.
std::string HeldProjectRefusal(HeldProject held) {
    switch (held) {
        case HeldProject::None:
            break;
        case HeldProject::Project:
            return "holds a project; not written over";
        case HeldProject::Unknown:
            return "cannot be read to tell whether it holds a project; not written over";
    }
    return {};
}

// The same, looked at again just before the write: the file at the path or on standard output.
std::string HeldProjectRefusal(const Options& o, const PlannedOutput& out) {
    if (out.format == kProjectFormat) return {};  // its writer makes only new files
    return HeldProjectRefusal(o.toStandardOutput ? HoldsProject(kStandardOutput)
                                                 : HoldsProject(out.path));
}

// Why standard output is not to be written in the format, or empty. It is written in place:
// a regular file there that is a project (the shell's ">> pic.ast", "1<> pic.bak" of a hard
// link) would have the project written over. The project format's writer refuses any file
// there that is not empty.
std::string StandardOutputRefusal(const Options& o, std::size_t format,
                                  const std::set<FileIdentity>& inputs) {
    if (o.standardOutputClosed) return "is closed; not written";
    const std::optional<OpenFileFacts> out = FactsOf(kStandardOutput);
    if (!out || !out->regular) return {};
    if (out->identity && inputs.count(*out->identity)) return kOneOfTheInputs;
    if (format == kProjectFormat) return {};
    // The name the shell opened it by, as the system keeps it for the open file.
    const std::string name = NameOf(kStandardOutput);
    if (!name.empty() && EndsWithNoCase(name, kProjectExtension)) {
        return "leads to " + PrintableName(name) + ", a project file; not written";
    }
    return HeldProjectRefusal(HoldsProject(kStandardOutput));
}

// Every output of the run, checked against the whole run before any is written, so that
// the answers do not depend on the order the conversions finish in.
std::vector<Conversion> Plan(const Options& o) {
    std::set<FileIdentity> inputs;
    for (const std::string& input : o.inputs) {
        if (const auto id = IdentityOf(input)) inputs.insert(*id);
    }
    std::map<std::string, std::size_t> claimed;  // an output's place -> the input writing it
    std::vector<Conversion> plan;
    for (std::size_t n = 0; n < o.inputs.size(); ++n) {
        Conversion c{o.inputs[n], {}};
        for (std::size_t f = 0; f < kExportFormats.size(); ++f) {
            if (!o.formats[f]) continue;
            PlannedOutput out{f, OutputPath(o, c.input, kExportFormats[f].extension), {}};
            if (o.toStandardOutput) {
                out.refusal = StandardOutputRefusal(o, f, inputs);
                c.outputs.push_back(out);
                continue;
            }
            std::error_code unreachable;
            const std::string finalPath = FinalPath(out.path, unreachable);
            if (unreachable) {
                // A loop of links, a folder that may not be searched, a name too long.
                out.refusal = unreachable.message();
                c.outputs.push_back(out);
                continue;
            }
            const auto id = IdentityOf(out.path);
            // An existing file by its identity (a hard link is another name of it), a new one
            // by the name its links end at.
            std::string place(1, '#');
            if (id) {
                place.append(std::to_string(id->device))
                    .append(":")
                    .append(std::to_string(id->number));
            } else {
                place = finalPath;
            }
            const auto [first, isNew] = claimed.emplace(place, n);
            // A project is written through a link, but not over a file: its writer sees to it.
            const std::string project = f == kProjectFormat ? "" : LinkedProject(out.path);
            const std::string held =
                f == kProjectFormat || !id ? "" : HeldProjectRefusal(HoldsProject(out.path));
            if (id && inputs.count(*id)) {
                out.refusal = kOneOfTheInputs;
            } else if (!project.empty()) {
                out.refusal =
                    "leads to " + PrintableName(project) + ", a project file; not written";
            } else if (!held.empty()) {
                out.refusal = held;
            } else if (!isNew) {
                out.refusal = "is the output of both " + PrintableName(o.inputs[first->second]) +
                              " and " + PrintableName(c.input) + "; written from the first only";
            }
            c.outputs.push_back(out);
        }
        plan.push_back(std::move(c));
    }
    return plan;
}

// One input's outputs, with what they print; each worker thread has one.
class Exporter {
  public:
    explicit Exporter(const Options& o) : options_(o) {}

    struct Result {
        bool ok = true;
        std::string lines;
    };

    Result run(const Conversion& c) {
        Result result;
        OpenedPicture opened = OpenPicture(c.input, ramp_, &options_.image);
        if (!opened.outcome) return {false, FailureLine(c.input, opened.outcome.reason)};
        picture_ = std::move(opened.picture);
        if (opened.rowsCut > 0) {
            result.lines += "karvo-export: " + PrintableName(c.input) + ": " +
                            std::to_string(opened.rowsCut) + " rows past row 1000 cut\n";
        }
        if (opened.content == FileContent::AnsiArt) {
            // What the reading changed is said, and is no failure: the picture is the file's
            // as near as KARVO draws it.
            const std::string note = AnsiReportText(c.input, opened.report);
            if (!note.empty()) result.lines += "karvo-export: " + note + "\n";
        }
        const int rows = options_.crop ? RowsAfterCrop(*picture_) : kVisibleRows;
        bool drawn = false;
        for (const PlannedOutput& out : c.outputs) {
            if (!out.refusal.empty()) {
                result.ok = false;
                result.lines += FailureLine(out.path, out.refusal);
                continue;
            }
            // A project may have come there since the plan looked.
            if (const std::string held = HeldProjectRefusal(options_, out); !held.empty()) {
                result.ok = false;
                result.lines += FailureLine(out.path, held);
                continue;
            }
            const ExportFormat& format = kExportFormats[out.format];
            if (format.needsCanvas && !drawn) {
                drawCanvas();
                drawn = true;
            }
            const WriteTarget target = options_.toStandardOutput ? WriteTarget::StandardOutput
                                                                 : WriteTarget::InPlaceIfNotRegular;
            const FileOutcome outcome = format.write(
                out.path, {*picture_, canvas_.get(), options_.pixels, rows,
                           format.takesSauce && options_.sauce ? &*options_.sauce : nullptr, target,
                           options_.crop});
            if (!outcome) {
                result.ok = false;
                result.lines += FailureLine(out.path, outcome.reason);
            }
        }
        return result;
    }

  private:
    // The 40 MB Canvas only when a format asks for it.
    void drawCanvas() {
        if (!canvas_) {
            canvas_ = std::make_unique<Image>(kCanvasWidth, kCanvasHeight);
            preview_ = std::make_unique<Image>(kPreviewWidth, kPreviewHeight);
        }
        RedrawPictureNow(*picture_, *canvas_, *preview_);
    }

    const Options& options_;
    // karvo-export has no colour selectors: ANSI art is read with the ones the window starts
    // with, so a file it exported from that ramp comes back as the same Steps.
    const Ramp ramp_ = ReadRamp(kStartingSelection);
    std::unique_ptr<Picture> picture_;
    std::unique_ptr<Image> canvas_;
    std::unique_ptr<Image> preview_;
};

// Converts on up to options.jobs threads, each taking the next input as it finishes; the
// lines are printed in the order of the inputs, each as soon as those before it are done.
bool ConvertAll(const Options& given, const std::vector<Conversion>& plan) {
    const std::size_t threads = std::min(plan.size(), static_cast<std::size_t>(given.jobs));
    // An image's conversion shares its work among threads too: together no more than the
    // processors.
    Options options = given;
    options.image.threads = std::max(
        1, QThread::idealThreadCount() / static_cast<int>(std::max<std::size_t>(threads, 1)));
    std::vector<std::promise<Exporter::Result>> promises(plan.size());
    std::vector<std::future<Exporter::Result>> results;
    for (auto& promise : promises) results.push_back(promise.get_future());
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        Exporter exporter(options);
        for (std::size_t i = next++; i < plan.size(); i = next++) {
            // Whatever goes wrong (memory, say) is this input's failure, one line.
            try {
                promises[i].set_value(exporter.run(plan[i]));
            } catch (const std::exception& e) {
                promises[i].set_value({false, FailureLine(plan[i].input, e.what())});
            }
        }
    };
    std::vector<std::jthread> workers;
    for (std::size_t t = 0; t < threads; ++t) workers.emplace_back(work);
    bool allOk = true;
    for (auto& result : results) {
        const Exporter::Result r = result.get();
        std::fputs(r.lines.c_str(), stderr);
        allOk &= r.ok;
    }
    return allOk;
}

// A folder named with a final slash is made, with its parents, when it is not there; every
// output needs it, so a failure is the run's.
bool MakeOutputFolder(const Options& o) {
    if (!o.toFolder) return true;
    std::error_code error;
    if (fs::is_directory(AsPath(*o.output), error)) return true;
    fs::create_directories(AsPath(*o.output), error);
    if (!error) return true;
    std::fputs(FailureLine(*o.output, error.message()).c_str(), stderr);
    return false;
}

// What goes to standard output alone (the help, the version); a closed or failing standard
// output makes it a failure.
int Show(const std::string& text, const Options& o) {
    if (o.standardOutputClosed) {
        std::fputs(FailureLine(kStandardOutputName, "is closed; nothing written").c_str(), stderr);
        return kExitFailed;
    }
    if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
        std::fputs(FailureLine(kStandardOutputName, std::strerror(errno)).c_str(), stderr);
        return kExitFailed;
    }
    return kExitOk;
}

int Run(const Arguments& arguments, Options& options) {
    bool help = false, version = false;
    if (!Parse(arguments, options, help, version)) return kExitUsage;
    if (help) {
        std::string usage = kUsage;
        const std::string token = "@FORMATS@";
        usage.replace(usage.find(token), token.size(), ExportFormatNames(", "));
        return Show(usage, options);
    }
    if (version) return Show(std::string("karvo-export ") + KARVO_VERSION + "\n", options);
    if (!MakeOutputFolder(options)) return kExitFailed;
    return ConvertAll(options, Plan(options)) ? kExitOk : kExitFailed;
}

}  // namespace

int main(int argc, char** argv) {
    // A reader that goes away (| head) is a failed write with its line and exit 1, never an
    // end without a word; an interrupt leaves no temporary file behind.
    PrepareForInterrupts();
    // Before anything opens a file: one opened on a closed descriptor 2 would take the lines.
    const StandardStreams streams = OpenStandardStreams();
    if (!streams.ok) {
        std::fputs("karvo-export: /dev/null could not be opened for a closed standard stream\n",
                   stderr);
        return kExitFailed;
    }
    Options options;
    options.standardOutputClosed = streams.outputWasClosed;
    try {
        return Run(ProgramArguments(argc, argv), options);
    } catch (const std::exception& e) {
        // Nothing is meant to throw; should something, it is one line and a failure, no abort.
        std::fprintf(stderr, "karvo-export: %s\n", PrintableName(e.what()).c_str());
        return kExitFailed;
    }
}
