// The clipboard's text as raw bytes, whoever put it there.
#include "app/clipboard_text.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace karvo {

QByteArray ClipboardTextBytes(const QMimeData& data, qsizetype limit) {
    if (!QGuiApplication::clipboard()->ownsClipboard()) {
        if (std::optional<QByteArray> foreign = ForeignClipboardText(limit)) return *foreign;
    }
    // Kept by this program, or on a platform whose forms carry the bytes as they came.
    for (const char* form : {"text/plain;charset=utf-8", "text/plain"}) {
        const QByteArray bytes = data.data(form);
        if (!bytes.isEmpty()) return bytes;
    }
    return data.text().toUtf8();
}

}  // namespace karvo
