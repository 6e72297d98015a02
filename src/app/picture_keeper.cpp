#include "app/picture_keeper.h"

#include <QDateTime>
#include <QDir>
#include <QLockFile>
#include <cstdio>
#include <filesystem>

#include "files/atomic_file.h"
#include "files/file_system.h"
#include "files/file_names.h"
#include "files/project_file.h"

namespace karvo {
namespace {

QString Shown(const std::string& path) {
    return QString::fromStdString(MessageName(path));
}

}  // namespace

PictureKeeper::PictureKeeper(Picture& picture, Requesters& requesters)
    : picture_(picture), requesters_(requesters) {}

PictureKeeper::~PictureKeeper() {
    letGoOfTheLock();
}

bool PictureKeeper::lockTheFolder() {
    const std::string lockPath = AutosavePath() + ".lock";
    // QLockFile reads a lock it finds with a blocking open: a pipe there would hold the window.
    if (KindAt(lockPath) == NameKind::Other) {
        requesters_.message("KARVO", QString("this folder could not be locked: %1 is not a regular "
                                             "file; a second window here will not be kept out")
                                         .arg(Shown(lockPath)));
        return true;
    }
    lock_ = std::make_unique<QLockFile>(QString::fromStdString(lockPath));
    lock_->setStaleLockTime(0);  // stale only when its process has gone, however old
    if (lock_->tryLock(0)) return taken(lockPath);
    qint64 pid = 0;
    QString host, program;
    const bool held = lock_->error() == QLockFile::LockFailedError &&
                      lock_->getLockInfo(&pid, &host, &program) && pid > 0;
    if (!held && lock_->error() == QLockFile::LockFailedError &&
        KindAt(lockPath) != NameKind::Folder) {
        // An empty or garbled file names no live window: taken over like a dead one's.
        if (lock_->removeStaleLockFile() && lock_->tryLock(0)) return taken(lockPath);
    }
    if (!held) {
        lock_.reset();
        requesters_.message("KARVO", QString("this folder could not be locked: %1; a second "
                                             "window here will not be kept out")
                                         .arg(QString::fromStdString(WhyNoFile(lockPath))));
        return true;
    }
    lock_.reset();
    refused_ = true;
    requesters_.message("KARVO",
                        QString("The picture of this folder is open in another KARVO window "
                                "(process %1). This window ends without reading or writing %2.")
                            .arg(pid)
                            .arg(Shown(AutosavePath())));
    return false;
}

bool PictureKeeper::taken(const std::string& lockPath) {
    lockStamp_ = StampOf(lockPath).name;
    return true;
}

bool PictureKeeper::loadTheAutosave() {
    if (refused_) return false;
    read_ = true;
    const std::string path = AutosavePath();
    const FileOutcome outcome = LoadProject(path, picture_);
    noteAutosave(path);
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
    return RescueFolderOfTheUser();
}

// A new file in the rescue folder, named for the moment, unless path already names one.
FileOutcome PictureKeeper::saveRescueCopy(std::string& path, bool lastTry) {
    bool claimedNow = false;
    if (path.empty()) {
        const QString folder = QString::fromStdString(RescueFolder());
        QDir().mkpath(folder);
        const QString stamp = QDateTime::currentDateTime().toString("yyyy-MM-ddTHH-mm-ss");
        // In the system's own separators, as the messages show the name.
        QString name = QDir::toNativeSeparators(folder + "/" + stamp + ".ast");
        // Tried a bounded number of times: a folder that takes no file fails at once.
        Claimed claimed = Claim(name.toStdString());
        for (int n = 2; !claimed.made && claimed.taken && n < 10000; ++n) {
            name = QDir::toNativeSeparators(QString("%1/%2-%3.ast").arg(folder, stamp).arg(n));
            claimed = Claim(name.toStdString());
        }
        path = name.toStdString();
        if (!claimed.made) return FileOutcome::Failure(claimed.why);
        claimedNow = true;
    }
    const FileOutcome outcome = write(path);
    if (!outcome && claimedNow && lastTry) {
        // Still the empty file the claim made: the failed write replaced nothing.
        std::error_code error;
        if (std::filesystem::file_size(AsPath(path), error) == 0 && !error) {
            std::filesystem::remove(AsPath(path), error);
        }
    }
    return outcome;
}

FileOutcome PictureKeeper::write(const std::string& path) {
    const std::unique_ptr<Picture> laid = asLaid_ ? asLaid_() : nullptr;
    // The name itself is written, never through a link put there after the look at it. A
    // link that autosave.ast already was when this keeper read or wrote it is the user's
    // choice: the file it leads to is written, as that file's own name.
    std::string target = path;
    if (path == AutosavePath() && autosaveStamp_.name.link) {
        std::error_code error;
        target = FinalPath(path, error);
        if (error) return FileOutcome::Failure(error.message());
    }
    AtomicFile file(target, WriteTarget::ReplaceRegular, LinkRule::NeverThroughALink);
    file.write(EncodeProject(laid ? *laid : picture_));
    return file.commit();
}

std::string PictureKeeper::savePath() const {
    return rescueInstead_.empty() ? AutosavePath() : rescueInstead_;
}

void PictureKeeper::noteAutosave(const std::string& path) {
    if (path == AutosavePath()) autosaveStamp_ = StampOf(path);
}

void PictureKeeper::noteOwnWrite(const std::string& path) {
    const Stamp written = StampOf(path);
    const Stamp autosave = StampOf(AutosavePath());
    if (written.leadsTo.exists && written.leadsTo == autosave.leadsTo) autosaveStamp_ = autosave;
}

void PictureKeeper::tell(const QString& text) {
    std::fprintf(stderr, "karvo: %s\n", text.toLocal8Bit().constData());
    if (!quiet_) requesters_.message("KARVO", text);
}

std::string PictureKeeper::pathToSave() {
    const std::string path = savePath();
    if (path != AutosavePath()) return path;
    const Stamp now = StampOf(path);
    // Nothing there is nothing to write over; the same file as before is this window's.
    if (!now.name.exists || now == autosaveStamp_) return path;
    // Another window has written it meanwhile, or a link into somewhere else stands there
    // now: what it holds stays, and this window's picture goes elsewhere from now on.
    saveRescueCopy(rescueInstead_);
    QString why = QString(
                      "%1 has changed on disk since this window last read or wrote it, so "
                      "it is not written over")
                      .arg(Shown(path));
    if (now.name.link && !autosaveStamp_.name.link) {
        std::error_code error;
        // UTF-8 both ways, as the names are on every system.
        const std::u8string link =
            std::filesystem::read_symlink(std::u8string(path.begin(), path.end()), error)
                .u8string();
        const std::string target(link.begin(), link.end());
        why = QString(
                  "%1 has become a link to %2 since this window last read or wrote it, so "
                  "nothing is written through it")
                  .arg(Shown(path), Shown(target));
    }
    tell(QString("%1: this window saves the picture to %2.").arg(why, Shown(rescueInstead_)));
    return rescueInstead_;
}

FileOutcome PictureKeeper::save(std::string& path) {
    path = pathToSave();
    FileOutcome outcome = write(path);
    // Refused because autosave.ast changed (a link put in place) after the look: a look
    // again finds it, and the picture goes where that says.
    if (!outcome && path == AutosavePath() && StampOf(path) != autosaveStamp_) {
        path = pathToSave();
        outcome = write(path);
    }
    if (outcome) noteAutosave(path);
    return outcome;
}

void PictureKeeper::autosave() {
    if (refused_ || ended_ || !read_) return;
    std::string path;
    const FileOutcome outcome = save(path);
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
    std::string path;
    FileOutcome outcome = save(path);
    if (!outcome) {
        path.clear();
        outcome = saveRescueCopy(path, true);
    }
    if (outcome) {
        std::fprintf(stderr, "karvo: the picture is saved to %s\n", PrintableName(path).c_str());
    } else {
        std::fprintf(stderr, "karvo: the picture could not be saved: %s\n", outcome.reason.c_str());
    }
}

void PictureKeeper::letGoOfTheLock() {
    if (!lock_) return;
    const FileStamp now = StampOf(lock_->fileName().toStdString()).name;
    if (now.device != lockStamp_.device || now.inode != lockStamp_.inode) {
        // The lock was deleted and the name may be another window's lock now, which
        // QLockFile would remove by name: this one is kept, still reachable, unreleased
        // until the process ends.
        static auto* const parked = new std::vector<std::unique_ptr<QLockFile>>;
        parked->push_back(std::move(lock_));
    }
    lock_.reset();  // the folder is free for the next window
}

void PictureKeeper::release() {
    ended_ = true;
    letGoOfTheLock();
}

void PictureKeeper::endUnasked() {
    if (ended_) return;
    // A signal ends the program whatever happens: stderr is all it can leave on the way.
    quiet_ = true;
    if (!refused_ && read_) saveWherever();
    release();
}

bool PictureKeeper::endOnRequest() {
    if (ended_) return true;
    if (refused_ || !read_) {
        release();
        return true;
    }
    std::string path;
    const FileOutcome outcome = save(path);
    if (outcome || endWithoutSaving_) {
        release();
        return true;
    }
    if (!endFailedOnce_) {
        // Losing the picture without a word is worse than staying open once more. What is
        // said here the timer's next failure need not say again.
        endFailedOnce_ = true;
        autosaveFailureShown_ = true;
        requesters_.message(
            "KARVO",
            QString("The picture could not be saved to %1: %2.\n\nSave it under "
                    "another name, or close again: it then goes to a rescue copy in %3.")
                .arg(Shown(path), QString::fromStdString(outcome.reason), Shown(RescueFolder())));
        return false;
    }
    std::string rescue;
    const FileOutcome rescued = saveRescueCopy(rescue, true);
    const QString told =
        rescued ? QString("The picture could not be saved to %1, so it is saved to %2.")
                      .arg(Shown(path), Shown(rescue))
                : QString("The picture could not be saved to %1 (%2), nor to %3 (%4).")
                      .arg(Shown(path), QString::fromStdString(outcome.reason), Shown(rescue),
                           QString::fromStdString(rescued.reason));
    std::fprintf(stderr, "karvo: %s\n", told.toLocal8Bit().constData());
    if (rescued) {
        release();  // first: a tick while the message is open has nothing more to do
        requesters_.message("KARVO", told);
        return true;
    }
    endWithoutSaving_ = true;
    requesters_.message("KARVO", told +
                                     "\n\nSave it under another name, or close again to "
                                     "quit without it.");
    return false;
}

}  // namespace karvo
