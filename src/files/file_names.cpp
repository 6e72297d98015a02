#include "files/file_names.h"

#include <cctype>
#include <filesystem>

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
    if (!std::filesystem::is_symlink(path, error)) return {};
    const std::string target = std::filesystem::weakly_canonical(path, error).string();
    return !error && EndsWithNoCase(target, kProjectExtension) ? target : std::string();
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
