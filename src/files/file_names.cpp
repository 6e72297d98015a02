#include "files/file_names.h"

#include <cctype>
#include <filesystem>

#include "files/file_system.h"

namespace karvo {

std::string WithExtension(std::string answer, std::string_view extension) {
    const std::size_t n = extension.size();
    const bool has =
        answer.size() >= n && std::string_view(answer).substr(answer.size() - n) == extension;
    if (!has) answer += extension;
    return answer;
}

bool EndsWithNoCase(std::string_view name, std::string_view end) {
    if (name.size() < end.size()) return false;
    for (std::size_t i = 0; i < end.size(); ++i) {
        const char c = name[name.size() - end.size() + i];
        if (std::tolower(static_cast<unsigned char>(c)) != end[i]) return false;
    }
    return true;
}

std::string LinkedProject(const std::string& path) {
    std::error_code error;
    if (!IsLink(path)) return {};
    const std::string target = FinalPath(path, error);
    return !error && EndsWithNoCase(target, kProjectExtension) ? target : std::string();
}

std::string FinalPath(const std::string& path, std::error_code& error) {
    namespace fs = std::filesystem;
    // As many links as the system itself follows in one name (Linux's MAXSYMLINKS).
    constexpr int kMostLinks = 40;
    fs::path name = fs::absolute(AsPath(path), error);
    for (int links = 0; !error && links <= kMostLinks; ++links) {
        const fs::path last = name.filename();
        if (last.empty() || last == "." || last == "..") {
            const fs::path folder = fs::weakly_canonical(name, error);
            return error ? std::string() : folder.string();
        }
        // weakly_canonical stops following at the first name that is not there; the last
        // part, a link whose end is missing, is followed here.
        const fs::path folder = fs::weakly_canonical(name.parent_path(), error);
        if (error) break;
        name = folder / last;
        // A file not there yet, or one in a folder not there: the write will say which.
        const NameHolds holds = LookAtName(name.string(), error);
        if (error) break;
        if (holds != NameHolds::Link) return name.string();
        const fs::path target = LinkTarget(name.string(), error);
        name = folder / target;  // an absolute target replaces the folder
        if (links == kMostLinks)
            error = std::make_error_code(std::errc::too_many_symbolic_link_levels);
    }
    return {};
}

std::string PrintableName(std::string_view name) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u != 0x7F) {
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else {
            out += "\\x";
            out += kHex[u >> 4];
            out += kHex[u & 15];
        }
    }
    return out;
}

}  // namespace karvo
