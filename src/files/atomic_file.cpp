#include "files/atomic_file.h"

#include <QFile>
#include <QSaveFile>

namespace karvo {

FileOutcome WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes) {
    QSaveFile file(QFile::decodeName(path.c_str()));
    if (!file.open(QIODevice::WriteOnly)) {
        return FileOutcome::Failure(file.errorString().toStdString());
    }
    const auto size = static_cast<qint64>(bytes.size());
    if (file.write(reinterpret_cast<const char*>(bytes.data()), size) != size) {
        std::string why = file.errorString().toStdString();
        file.cancelWriting();
        return FileOutcome::Failure(why);
    }
    if (!file.commit()) {
        return FileOutcome::Failure(file.errorString().toStdString());
    }
    return FileOutcome::Success();
}

}  // namespace karvo
