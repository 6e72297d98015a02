// The extension rule shared by "save" and the two exports.
#pragma once

#include <string>
#include <string_view>
#include <system_error>

namespace karvo {

constexpr std::string_view kProjectExtension = ".ast";
constexpr std::string_view kAnsiExtension = ".ans";
constexpr std::string_view kPngExtension = ".png";
constexpr std::string_view kTerminalExtension = ".utf8.ans";

// Appends extension unless the last four characters are exactly it, case included:
// "pic.ANS" becomes "pic.ANS.ans", "ab" becomes "ab.ans".
std::string WithExtension(std::string answer, std::string_view extension);

// True when name ends in the lower-case end, in any case: "PIC.AST" ends in ".ast".
bool EndsWithNoCase(std::string_view name, std::string_view end);

// Where the name finally leads (links followed, whether or not their end exists yet) when it
// is a link and that ends in ".ast", in any case: writing through it would make or replace a
// project. Empty otherwise.
std::string LinkedProject(const std::string& path);

// The file a write to the name would reach, whether or not it exists yet: links followed to
// their end (as a write follows them), as an absolute name free of links, "." and "..". Two
// names are one output when this is the same. Empty, with the reason in error, when the system
// cannot follow the name (a loop of links, a folder that may not be searched, too long).
std::string FinalPath(const std::string& path, std::error_code& error);

// The name as a message may show it on one line: control characters (a newline, a tab, an
// escape) become \n, \t or \xNN; everything else stays as it is.
std::string PrintableName(std::string_view name);

}  // namespace karvo
