// Platforms whose clipboard Qt hands over with the bytes as they came: nothing of their own.
#include "app/clipboard_text.h"

namespace karvo {

std::optional<QByteArray> ForeignClipboardText(qsizetype) {
    return std::nullopt;
}

}  // namespace karvo
