#include "files/file_names.h"

namespace karvo {

std::string WithExtension(std::string answer, std::string_view extension) {
    const std::size_t n = extension.size();
    const bool has =
        answer.size() >= n && std::string_view(answer).substr(answer.size() - n) == extension;
    if (!has) answer += extension;
    return answer;
}

}  // namespace karvo
