#include "app/picture_keeper.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QStandardPaths>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "files/file_names.h"
#include "files/project_file.h"

namespace karvo {
namespace {

QString Shown(const std::string& path) {
    return QString::fromStdString(PrintableName(path));
}

// Creates the file only when nothing stands at the name, so two processes never share one.
bool Claim(const QString& name) {
    const int fd = ::open(QFile::encodeName(name).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

}  // namespace

PictureKeeper::PictureKeeper(Picture& picture, Requesters& requesters)
    : picture_(picture), requesters_(requesters) {}

PictureKeeper::~PictureKeeper() = default;

bool PictureKeeper::lockTheFolder() {
    lock_ = std::make_unique<QLockFile>(QString::fromStdString(AutosavePath() + ".lock"));
    lock_->setStaleLockTime(0);  // stale only when its process has gone, however old
    if (lock_->tryLock(0)) return true;
    if (lock_->error() != QLockFile::LockFailedError) {
        lock_.reset();  // a folder where no lock can be made: no autosave can be written either
        return true;
    }
    qint64 pid = 0;
    QString host, program;
    lock_->getLockInfo(&pid, &host, &program);
    lock_.reset();
    refused_ = true;
    requesters_.message("KARVO",
                        QString("The picture of this folder is open in another KARVO window "
                                "(process %1). This window ends without reading or writing %2.")
                            .arg(pid)
                            .arg(Shown(AutosavePath())));
    return false;
}

bool PictureKeeper::loadTheAutosave() {
    if (refused_) return false;
    const std::string path = AutosavePath();
    const FileOutcome outcome = LoadProject(path, picture_);
    // Missing, or something other than a file (a folder, a pipe): the picture starts blank.
    if (outcome) return true;
    if (outcome.kind == FailureKind::Missing || outcome.kind == FailureKind::NotRegular) {
        return false;
    }
    saveRescueCopy(rescueInstead_);  // a failure here is told by the first autosave
    requesters_.message(
        "KARVO",
        QString("%1 could not be read: %2.\n\nThe picture starts blank, and %1 is not written "
                "over: this run saves the picture to %3.")
            .arg(Shown(path), QString::fromStdString(outcome.reason), Shown(rescueInstead_)));
    std::fprintf(stderr, "karvo: %s could not be read (%s); saving to %s instead\n",
                 PrintableName(path).c_str(), outcome.reason.c_str(),
                 PrintableName(rescueInstead_).c_str());
    return false;
}

std::string PictureKeeper::RescueFolder() {
    return (QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/rescue")
        .toStdString();
}

// A new file in the rescue folder, named for the moment, unless path already names one.
FileOutcome PictureKeeper::saveRescueCopy(std::string& path) {
    if (path.empty()) {
        const QString folder = QString::fromStdString(RescueFolder());
        QDir().mkpath(folder);
        const QString stamp = QDateTime::currentDateTime().toString("yyyy-MM-ddTHH-mm-ss");
        QString name = folder + "/" + stamp + ".ast";
        // Tried a bounded number of times: a folder that takes no file fails at once.
        bool claimed = Claim(name);
        for (int n = 2; !claimed && errno == EEXIST && n < 10000; ++n) {
            name = QString("%1/%2-%3.ast").arg(folder, stamp).arg(n);
            claimed = Claim(name);
        }
        path = name.toStdString();
        if (!claimed) return FileOutcome::Failure(std::strerror(errno));
    }
    return SaveProject(path, picture_);
}

std::string PictureKeeper::savePath() const {
    return rescueInstead_.empty() ? AutosavePath() : rescueInstead_;
}

void PictureKeeper::autosave() {
    if (refused_) return;
    const std::string path = savePath();
    const FileOutcome outcome = SaveProject(path, picture_);
    if (outcome) {
        autosaveFailureShown_ = false;
        endFailedOnce_ = false;
        return;
    }
    // Said once, not every minute, until an autosave has worked again.
    if (autosaveFailureShown_) return;
    autosaveFailureShown_ = true;
    requesters_.message("KARVO", QString("The picture could not be saved to %1: %2.\n\nIt is "
                                         "not saved; save it under another name.")
                                     .arg(Shown(path), QString::fromStdString(outcome.reason)));
}

void PictureKeeper::saveWherever() {
    std::string path = savePath();
    FileOutcome outcome = SaveProject(path, picture_);
    if (!outcome) {
        path.clear();
        outcome = saveRescueCopy(path);
    }
    if (outcome) {
        std::fprintf(stderr, "karvo: the picture is saved to %s\n", PrintableName(path).c_str());
    } else {
        std::fprintf(stderr, "karvo: the picture could not be saved: %s\n", outcome.reason.c_str());
    }
}

void PictureKeeper::release() {
    ended_ = true;
    lock_.reset();  // the folder is free for the next window
}

void PictureKeeper::endUnasked() {
    if (ended_) return;
    // A signal ends the program whatever happens: stderr is all it can leave on the way.
    if (!refused_) saveWherever();
    release();
}

bool PictureKeeper::endOnRequest() {
    if (ended_) return true;
    if (refused_) {
        release();
        return true;
    }
    const std::string path = savePath();
    const FileOutcome outcome = SaveProject(path, picture_);
    if (outcome || endWithoutSaving_) {
        release();
        return true;
    }
    if (!endFailedOnce_) {
        // Losing the picture without a word is worse than staying open once more.
        endFailedOnce_ = true;
        requesters_.message(
            "KARVO", QString("The picture could not be saved to %1: %2.\n\nSave it under "
                             "another name, or close again: it then goes to a rescue copy in %3.")
                         .arg(Shown(path), QString::fromStdString(outcome.reason),
                              Shown(RescueFolder())));
        return false;
    }
    std::string rescue;
    const FileOutcome rescued = saveRescueCopy(rescue);
    const QString told =
        rescued ? QString("The picture could not be saved to %1, so it is saved to %2.")
                      .arg(Shown(path), Shown(rescue))
                : QString("The picture could not be saved to %1 (%2), nor to %3 (%4).")
                      .arg(Shown(path), QString::fromStdString(outcome.reason), Shown(rescue),
                           QString::fromStdString(rescued.reason));
    std::fprintf(stderr, "karvo: %s\n", told.toLocal8Bit().constData());
    if (rescued) {
        requesters_.message("KARVO", told);
        release();
        return true;
    }
    endWithoutSaving_ = true;
    requesters_.message("KARVO", told +
                                     "\n\nSave it under another name, or close again to "
                                     "quit without it.");
    return false;
}

}  // namespace karvo
