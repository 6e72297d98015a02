// What the hand-off of FILE shares between its two sides, file_handoff_posix.cpp (a Unix socket)
// and file_handoff_windows.cpp (a named pipe): the message, its limits, and what each side gives
// the shared part in file_handoff.cpp. A start sends the file's absolute path as its length
// (4 bytes, little-endian) and its bytes; the window answers one byte, taken or not, and opens
// the file once it has answered.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <string>

#include "app/file_handoff.h"

namespace karvo::handoff {

constexpr int kLengthBytes = 4;
// Longer than Linux takes a path (PATH_MAX) is no file name.
constexpr std::uint32_t kMaxPathBytes = 4096;
constexpr char kTaken = 'y';
constexpr char kNotTaken = 'n';  // the window is ending
// The window answers from its event loop, which a long export holds for a moment.
constexpr int kAnswerMs = 10000;
// Starts served at once; one beyond them is closed unanswered, as if no window served.
constexpr int kMostConnections = 16;

// A message as it comes in, piece by piece.
class Incoming {
  public:
    enum class State { More, Broken, Complete };
    // How many bytes more it may take at most.
    std::size_t room() const;
    State add(const char* bytes, std::size_t count);
    // Once Complete: the path's bytes.
    std::string path() const;

  private:
    QByteArray message_;
};

// The window's answer to a complete message, given before the file opens: it may open with a
// message, whose loop the start would wait on.
char Answer(const HandoffServer::Window& window);
// Once answered and taken: the path opens in the window on the loop's next turn, with the
// server as the context (a file handed over as the window ends opens nowhere).
void OpenLater(const HandoffServer::Window& window, QObject* server, const std::string& path);

enum class Reply { Taken, NoWindow, Again, Failed };
struct Attempt {
    Reply reply;
    std::string why;  // for Again, what the window is doing; for Failed, what went wrong
};
inline constexpr const char* kBusy = "busy with other files";
std::string NoAnswer();

// The system's side. The channel of the current folder (HandoffSocketName), and the file that
// lets one start at a time look for it; both empty when there is none.
QString ChannelName();
QString StartLockName();
// Why the channel's name cannot be used, with the name it is about; empty when it can.
std::string ChannelNameProblem(const QString& channel);
// One offer of the message to the window at the channel.
Attempt Offer(const QString& channel, const QByteArray& message);

}  // namespace karvo::handoff
