// Keeping the picture safe: the folder's lock, reading autosave.ast at start, the saves at
// the end of the program, and rescue copies when autosave.ast cannot take the picture.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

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
    // disk, a folder in its place) is said once; autosave.ast is then never written over
    // once it has changed on disk since this keeper last read or wrote it.
    bool lockTheFolder();
    bool refused() const { return refused_; }

    // Reads autosave.ast into the Picture; true when the Picture changed. An unreadable one
    // is never written over: the run saves to a rescue copy instead, as has been said.
    bool loadTheAutosave();

    // The timer's save; a failure is said once until a save succeeds again.
    void autosave();

    // The window's close request or "quit": true when the picture is kept and the program
    // may end. The first failure keeps the window open; the next goes to a rescue copy.
    bool endOnRequest();
    // An end nobody asked for (a signal, the display lost): the picture goes wherever it can,
    // and stderr says where. Nothing is asked.
    void endUnasked();
    bool ended() const { return ended_; }

    // Where rescue copies go: the user's data folder for the program.
    static std::string RescueFolder();
    // A rescue copy in a file of its own, whose name no other process can take meanwhile;
    // path names it afterwards, or names the copy to write again when already set.
    FileOutcome saveRescueCopy(std::string& path);

  private:
    // autosave.ast, or the rescue copy that stands in for an unreadable one or for one that
    // another window has written meanwhile.
    std::string savePath() const;
    // savePath(), after the check of an unlocked folder's autosave.ast.
    std::string pathToSave();
    // The picture to pathToSave(), which path then names; autosave.ast noted when written.
    FileOutcome save(std::string& path);
    // What is known of autosave.ast after this keeper read or wrote it.
    void noteAutosave(const std::string& path);
    void saveWherever();
    void release();

    Picture& picture_;
    Requesters& requesters_;
    std::unique_ptr<QLockFile> lock_;
    bool refused_ = false;
    bool ended_ = false;
    bool endFailedOnce_ = false;         // until a save succeeds again
    bool autosaveFailureShown_ = false;  // until an autosave succeeds again
    bool endWithoutSaving_ = false;      // after a failed rescue copy was told
    std::string rescueInstead_;
    bool unlocked_ = false;  // the lock could not be made
    struct Stamp {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        long long modified = 0;  // nanoseconds
        bool operator==(const Stamp&) const = default;
    };
    static Stamp StampOf(const std::string& path);
    Stamp autosaveStamp_;
};

}  // namespace karvo
