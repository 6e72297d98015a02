#include "files/atomic_file.h"

#include <QFile>
#include <QSaveFile>

namespace karvo {

AtomicFile::AtomicFile(const std::string& path)
    : file_(std::make_unique<QSaveFile>(QFile::decodeName(path.c_str()))) {
    // Callers write large chunks; a buffer in between would only copy them once more.
    if (!file_->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        error_ = file_->errorString().toStdString();
}

AtomicFile::~AtomicFile() {
    if (file_->isOpen()) file_->cancelWriting();
}

void AtomicFile::write(std::span<const std::uint8_t> bytes) {
    if (!error_.empty()) return;
    const auto size = static_cast<qint64>(bytes.size());
    if (file_->write(reinterpret_cast<const char*>(bytes.data()), size) != size) {
        error_ = file_->errorString().toStdString();
        file_->cancelWriting();
    }
}

FileOutcome AtomicFile::commit() {
    if (!error_.empty()) return FileOutcome::Failure(error_);
    if (!file_->commit()) {
        error_ = file_->errorString().toStdString();
        return FileOutcome::Failure(error_);
    }
    return FileOutcome::Success();
}

}  // namespace karvo
