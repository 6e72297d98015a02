// The clipboard's text as the bytes its owner wrote, for a paste that reads them as "open"
// reads a file. Qt hands text over as a QString, and bytes that are not UTF-8 (CP437 art) do
// not survive one: each becomes U+FFFD.
#pragma once

#include <QByteArray>
#include <optional>

class QMimeData;

namespace karvo {

// The text of data, the clipboard's: asked of its owner by the platform's own means when
// another program holds it, else the raw forms of the text Qt keeps. Empty when it has none.
QByteArray ClipboardTextBytes(const QMimeData& data, qsizetype limit);

// The platform's side: the bytes of the clipboard's text as another program offers it, or
// nothing when the platform has no way to ask (then Qt's forms are used). Reads at most
// limit + 1 bytes, so that a caller can tell text longer than limit.
std::optional<QByteArray> ForeignClipboardText(qsizetype limit);

}  // namespace karvo
