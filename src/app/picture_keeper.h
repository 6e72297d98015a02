// Keeping the picture safe: the folder's lock, reading autosave.ast at start, the saves at
// the end of the program, and rescue copies when autosave.ast cannot take the picture.
#pragma once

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
    // autosave.ast, or the rescue copy that stands in for an unreadable one.
    std::string savePath() const;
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
};

}  // namespace karvo
