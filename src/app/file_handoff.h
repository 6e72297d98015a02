// A FILE for the window that already holds this folder: a local channel named after the
// folder (a Unix socket on Linux, a named pipe on Windows), served by that window while it
// holds the folder's lock, and one start at a time.
#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <string>

class QLockFile;

namespace karvo {

// The current folder's socket: in the user's runtime folder, named after the folder's device
// and inode, so that every path to the folder (a link, a renamed parent) finds the same one,
// and a deep folder never makes the name too long for a socket. Empty when there is no
// runtime folder. On Windows the pipe \\.\pipe\karvo-USER-VOLUME-INDEX, of the folder's
// volume serial number and file index.
QString HandoffSocketName();

// One start at a time in a folder, from its look for a window that serves the folder until
// its own window serves it (or has been refused). Without it, two files opened together (the
// file manager starts one program per file) would both find no window, and the second
// window would be refused the folder. Waits a few seconds for a start under way; a start
// that takes longer (its window shows a message) is then no longer waited for.
class StartInFolder {
  public:
    StartInFolder();
    ~StartInFolder();
    StartInFolder(const StartInFolder&) = delete;
    StartInFolder& operator=(const StartInFolder&) = delete;
    // The next start may look now.
    void release();

  private:
    std::unique_ptr<QLockFile> lock_;
};

// What came of offering a FILE to the window that serves this folder.
struct HandOffOutcome {
    bool taken = false;
    // When not taken: why the file could not reach a window that holds the folder, should
    // there be one, and the name that reason is about (none when empty).
    std::string why;
    std::string named;
};

// Offers path (made absolute here) to the window that serves this folder. A window busy with
// other starts is asked again for a few seconds, which this start says once on stderr: files
// opened together all reach the one window.
HandOffOutcome HandOff(const std::string& path);

// The process of the window that holds this folder's picture (its lock), or 0 when none does.
qint64 FolderHolder();

// Serves the current folder's socket while the window holds the folder's lock: each path it
// is handed by a process of the same user is opened in the window as from the file manager.
// A window without the lock (one that could not be made) serves nothing: another window in
// the folder may be serving. A plain Unix socket (or an overlapped named pipe) watched by Qt's
// loop, so that the program loads no network library for it.
class HandoffServer : public QObject {
  public:
    // What the server asks of the window it serves.
    struct Window {
        bool holdsTheFolder = false;       // the folder's lock: without it nothing is served
        std::function<bool()> takesFiles;  // false once the window has ended
        // Opens a handed path as from the file manager; false when nothing more opens.
        std::function<bool(const std::string&)> open;
    };
    explicit HandoffServer(Window window);
    ~HandoffServer() override;
    HandoffServer(const HandoffServer&) = delete;
    HandoffServer& operator=(const HandoffServer&) = delete;
    bool listening() const { return listener_ != nullptr; }
    // The starts being served now; up to 16 at once.
    int connections() const { return *live_; }

    // The system's side: the socket or the pipe, and what watches it.
    class Listener;

  private:
    Window window_;
    std::shared_ptr<int> live_ = std::make_shared<int>(0);  // connections being served
    std::unique_ptr<Listener> listener_;
};

}  // namespace karvo
