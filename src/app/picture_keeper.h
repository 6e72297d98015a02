// Keeping the picture safe: the folder's lock, reading autosave.ast at start, the saves at
// the end of the program, and rescue copies when autosave.ast cannot take the picture.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "app/keeper_files.h"
#include "app/requesters.h"
#include "files/file_outcome.h"
#include "model/cell.h"

class QLockFile;

namespace karvo {

class PictureKeeper {
  public:
    PictureKeeper(Picture& picture, Requesters& requesters);
    ~PictureKeeper();
    PictureKeeper(const PictureKeeper&) = delete;
    PictureKeeper& operator=(const PictureKeeper&) = delete;

    // Two windows in one folder would each write autosave.ast. False when another KARVO
    // window holds this folder: that has been said, and this keeper reads and writes nothing.
    // A lock without a live process's id is taken over. A lock that cannot be made (a full
    // disk, a folder in its place) is said once. Locked or not, autosave.ast is never written
    // over once it has changed on disk since this keeper last read or wrote it (a lock can be
    // deleted), nor through a link that was not there then.
    bool lockTheFolder();
    bool refused() const { return refused_; }
    // The folder's lock is this keeper's now: not after the end, nor when none could be made.
    bool locked() const { return lock_ != nullptr; }

    // Reads autosave.ast into the Picture; true when the Picture changed. An unreadable one
    // is never written over: the run saves to a rescue copy instead, as has been said.
    // Nothing is saved before this: the blank Picture would stand for one not yet read.
    bool loadTheAutosave();

    // The timer's save; a failure is said once until a save succeeds again.
    void autosave();

    // The window itself has just written the file at path ("save" under any name): when that
    // is autosave.ast, it is no change on disk.
    void noteOwnWrite(const std::string& path);

    // The window's close request or "quit": true when the picture is kept and the program
    // may end. The first failure keeps the window open; the next goes to a rescue copy.
    bool endOnRequest();
    // An end nobody asked for (a signal, the display lost): the picture goes wherever it can,
    // and stderr says where. Nothing is asked.
    void endUnasked();
    bool ended() const { return ended_; }

    // What every save writes, whoever asks for it, when the window holds more than the Picture
    // (a floating block): a copy of the Picture with that laid, or null when there is none.
    // The window stays as it is; a save never lays the block itself.
    void setPictureAsLaid(std::function<std::unique_ptr<Picture>()> asLaid) {
        asLaid_ = std::move(asLaid);
    }

    // Where rescue copies go: the user's data folder for the program.
    static std::string RescueFolder();
    // A rescue copy in a file of its own, whose name no other process can take meanwhile;
    // path names it afterwards, or names the copy to write again when already set.
    // A last try (lastTry) takes back the name it claimed when its write fails: no later
    // save comes to it, and an empty file would read as a blank picture saved there.
    FileOutcome saveRescueCopy(std::string& path, bool lastTry = false);

  private:
    // autosave.ast, or the rescue copy that stands in for an unreadable one or for one that
    // has changed on disk meanwhile (another window's picture, a link put in its place).
    std::string savePath() const;
    // savePath(), after the check of what stands at autosave.ast now.
    std::string pathToSave();
    // Says it on stderr, and in a message unless the end was not asked for.
    void tell(const QString& text);
    // The picture to pathToSave(), which path then names; autosave.ast noted when written.
    FileOutcome save(std::string& path);
    // What is known of autosave.ast after this keeper read or wrote it.
    void noteAutosave(const std::string& path);
    void saveWherever();
    void release();

    // The picture as the window shows it to path.
    FileOutcome write(const std::string& path);

    Picture& picture_;
    std::function<std::unique_ptr<Picture>()> asLaid_;
    Requesters& requesters_;
    std::unique_ptr<QLockFile> lock_;
    bool refused_ = false;
    bool read_ = false;  // autosave.ast has been read, or found missing or unreadable
    bool ended_ = false;
    bool quiet_ = false;                 // an end nobody asked for: stderr only
    bool endFailedOnce_ = false;         // until a save succeeds again
    bool autosaveFailureShown_ = false;  // until an autosave succeeds again
    bool endWithoutSaving_ = false;      // after a failed rescue copy was told
    std::string rescueInstead_;
    Stamp autosaveStamp_;
    // The lock file this keeper made, told apart from one that another window made after it
    // was deleted.
    FileStamp lockStamp_;
    bool taken(const std::string& lockPath);
    void letGoOfTheLock();
};

}  // namespace karvo
