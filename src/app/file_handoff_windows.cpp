// The Windows side of the hand-off: a named pipe of the user and the folder, overlapped, its
// events watched by Qt's loop through QWinEventNotifier; a start checks that the pipe's server
// runs as its own user.
#include <windows.h>

#include <QDeadlineTimer>
#include <QStandardPaths>
#include <QTimer>
#include <QWinEventNotifier>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/handoff_channel.h"
#include "files/file_system.h"
#include "files/system_windows.h"

namespace karvo {
namespace handoff {
namespace {

using windows::Utf8;
using windows::Wide;
using windows::Words;

// The folder by its volume and file index, so that every path to it finds the same pipe.
QString FolderKey() {
    const std::optional<FileIdentity> folder = IdentityOf(".");
    if (!folder) return {};
    wchar_t user[256 + 1] = {};
    DWORD size = static_cast<DWORD>(std::size(user));
    if (!GetUserNameW(user, &size)) return {};
    return QString("karvo-%1-%2-%3")
        .arg(QString::fromWCharArray(user))
        .arg(static_cast<qulonglong>(folder->device), 0, 16)
        .arg(static_cast<qulonglong>(folder->number), 0, 16);
}

// The user a process runs as, as a SID's bytes; empty when it cannot be told.
std::vector<unsigned char> UserOf(HANDLE process) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token)) return {};
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> info(size);
    std::vector<unsigned char> sid;
    if (size && GetTokenInformation(token, TokenUser, info.data(), size, &size)) {
        const PSID user = reinterpret_cast<TOKEN_USER*>(info.data())->User.Sid;
        const auto* bytes = static_cast<const unsigned char*>(user);
        sid.assign(bytes, bytes + GetLengthSid(user));
    }
    CloseHandle(token);
    return sid;
}

bool ServerIsThisUser(HANDLE pipe) {
    ULONG pid = 0;
    if (!GetNamedPipeServerProcessId(pipe, &pid)) return false;
    const HANDLE server = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!server) return false;
    const std::vector<unsigned char> theirs = UserOf(server);
    CloseHandle(server);
    return !theirs.empty() && theirs == UserOf(GetCurrentProcess());
}

class Handle {
  public:
    explicit Handle(HANDLE h) : h_(h) {}
    ~Handle() {
        if (*this) CloseHandle(h_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return h_; }
    explicit operator bool() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }

  private:
    HANDLE h_;
};

// One overlapped transfer on the start's side, waited for until the deadline: the count moved,
// or -1 with the system's error (WAIT_TIMEOUT when the time is up).
long Transfer(HANDLE pipe, HANDLE event, bool write, void* bytes, DWORD count,
              const QDeadlineTimer& deadline, DWORD& error) {
    OVERLAPPED overlapped{};
    overlapped.hEvent = event;
    ResetEvent(event);
    const BOOL done = write ? WriteFile(pipe, bytes, count, nullptr, &overlapped)
                            : ReadFile(pipe, bytes, count, nullptr, &overlapped);
    if (!done && GetLastError() != ERROR_IO_PENDING) {
        error = GetLastError();
        return -1;
    }
    const auto wait = static_cast<DWORD>(std::max<qint64>(deadline.remainingTime(), 0));
    if (WaitForSingleObject(event, wait) != WAIT_OBJECT_0) {
        CancelIoEx(pipe, &overlapped);
        DWORD ignored = 0;
        GetOverlappedResult(pipe, &overlapped, &ignored, TRUE);
        error = WAIT_TIMEOUT;
        return -1;
    }
    DWORD moved = 0;
    if (!GetOverlappedResult(pipe, &overlapped, &moved, FALSE)) {
        error = GetLastError();
        return -1;
    }
    return static_cast<long>(moved);
}

bool Gone(DWORD error) {
    return error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA ||
           error == ERROR_PIPE_NOT_CONNECTED;
}

// One start's connection to the server: its message read as it comes and answered; then the
// pipe stays open until the start has read the answer and gone, or the time is up.
class Connection : public QObject {
  public:
    Connection(HANDLE pipe, const HandoffServer::Window& window, std::shared_ptr<int> live,
               QObject* parent)
        : QObject(parent),
          pipe_(pipe),
          event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          window_(window),
          live_(std::move(live)) {
        ++*live_;
        QTimer::singleShot(kAnswerMs, this, [this] { end(); });
        if (!event_) {
            end();
            return;
        }
        notifier_ = new QWinEventNotifier(event_, this);
        connect(notifier_, &QWinEventNotifier::activated, this, [this] { done(); });
        startRead();
    }

    ~Connection() override {
        stop();
        if (event_) CloseHandle(event_);
        --*live_;
    }

  private:
    void startRead() {
        ResetEvent(event_);
        overlapped_ = {};
        overlapped_.hEvent = event_;
        const auto wanted = static_cast<DWORD>(
            answered_ ? sizeof chunk_ : std::min(sizeof chunk_, message_.room()));
        reading_ = true;
        if (!ReadFile(pipe_, chunk_, wanted, nullptr, &overlapped_) &&
            GetLastError() != ERROR_IO_PENDING) {
            reading_ = false;
            end();
        }
    }

    void done() {
        if (!reading_) return;
        DWORD n = 0;
        reading_ = false;
        if (!GetOverlappedResult(pipe_, &overlapped_, &n, FALSE)) return end();  // it has gone
        if (answered_) return startRead();  // anything more is no message: read until it goes
        const Incoming::State state = message_.add(chunk_, n);
        if (state == Incoming::State::More) return startRead();
        if (state == Incoming::State::Broken) return end();
        const char answer = Answer(window_);
        DWORD written = 0;
        OVERLAPPED overlapped{};
        overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        bool told = overlapped.hEvent &&
                    (WriteFile(pipe_, &answer, 1, nullptr, &overlapped) ||
                     GetLastError() == ERROR_IO_PENDING) &&
                    GetOverlappedResult(pipe_, &overlapped, &written, TRUE) && written == 1;
        if (overlapped.hEvent) CloseHandle(overlapped.hEvent);
        if (answer == kTaken && told) OpenLater(window_, parent(), message_.path());
        if (!told) return end();
        // Closed now, the pipe could lose the answer before the start has read it.
        answered_ = true;
        startRead();
    }

    void stop() {
        if (notifier_) notifier_->setEnabled(false);
        if (pipe_ == INVALID_HANDLE_VALUE) return;
        if (reading_) {
            CancelIoEx(pipe_, &overlapped_);
            DWORD ignored = 0;
            GetOverlappedResult(pipe_, &overlapped_, &ignored, TRUE);
            reading_ = false;
        }
        CloseHandle(pipe_);
        pipe_ = INVALID_HANDLE_VALUE;
    }

    void end() {
        stop();
        deleteLater();
    }

    HANDLE pipe_;
    HANDLE event_;
    const HandoffServer::Window& window_;    // the server's
    std::shared_ptr<int> live_;              // the server's count of connections
    QWinEventNotifier* notifier_ = nullptr;  // a child: it goes with the connection
    OVERLAPPED overlapped_{};
    char chunk_[4096];
    bool reading_ = false;
    bool answered_ = false;
    Incoming message_;
};

}  // namespace

QString ChannelName() {
    const QString key = FolderKey();
    return key.isEmpty() ? QString() : "\\\\.\\pipe\\" + key;
}

QString StartLockName() {
    const QString key = FolderKey();
    const QString temporary = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    if (key.isEmpty() || temporary.isEmpty()) return {};
    return temporary + "/" + key + ".start";
}

std::string ChannelNameProblem(const QString&) {
    return {};  // a pipe's name has room for any user and folder
}

Attempt Offer(const QString& channel, const QByteArray& message) {
    const Handle pipe(CreateFileW(reinterpret_cast<const wchar_t*>(channel.utf16()),
                                  GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OVERLAPPED, nullptr));
    if (!pipe) {
        const DWORD error = GetLastError();
        if (error == ERROR_PIPE_BUSY) return {Reply::Again, kBusy};
        if (error == ERROR_FILE_NOT_FOUND) return {Reply::NoWindow, "nothing answers at its pipe"};
        return {Reply::Failed, Words(error)};
    }
    if (!ServerIsThisUser(pipe.get())) return {Reply::Failed, "its pipe is another user's"};
    const Handle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event) return {Reply::Failed, Words(GetLastError())};
    const QDeadlineTimer deadline(kAnswerMs);
    QByteArray bytes = message;
    DWORD error = 0;
    for (qsizetype sent = 0; sent < bytes.size();) {
        const long n = Transfer(pipe.get(), event.get(), true, bytes.data() + sent,
                                static_cast<DWORD>(bytes.size() - sent), deadline, error);
        if (n > 0) {
            sent += n;
        } else if (n < 0 && Gone(error)) {
            return {Reply::Again, kBusy};  // closed unanswered: it serves all it may at once
        } else if (n < 0) {
            return {Reply::Failed, error == WAIT_TIMEOUT ? NoAnswer() : Words(error)};
        }
    }
    char answer = 0;
    const long n = Transfer(pipe.get(), event.get(), false, &answer, 1, deadline, error);
    if (n == 1) {
        return answer == kTaken ? Attempt{Reply::Taken, {}} : Attempt{Reply::Again, "closing"};
    }
    if (n == 0 || Gone(error)) return {Reply::Again, kBusy};
    return {Reply::Failed, error == WAIT_TIMEOUT ? NoAnswer() : Words(error)};
}

}  // namespace handoff

using namespace handoff;

// One instance of the pipe always waits for the next start; a start that connects is handed
// to a Connection, and a new instance waits.
class HandoffServer::Listener {
  public:
    Listener(HandoffServer& server, std::wstring name, HANDLE event)
        : server_(server), name_(std::move(name)), event_(event) {}

    ~Listener() {
        if (notifier_) notifier_->setEnabled(false);
        closeWaiting();
        CloseHandle(event_);
    }

    // Waits for the first start; why not when the pipe cannot be made (another window of the
    // user serves the folder's pipe already).
    std::string start() {
        if (!wait(true)) return Words(GetLastError());
        notifier_ = new QWinEventNotifier(event_, &server_);
        QObject::connect(notifier_, &QWinEventNotifier::activated, &server_,
                         [this] { connected(); });
        return {};
    }

  private:
    bool wait(bool first) {
        waiting_ = CreateNamedPipeW(
            name_.c_str(),
            PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0),
            PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
            PIPE_UNLIMITED_INSTANCES, 4096, 4096, 0, nullptr);
        if (waiting_ == INVALID_HANDLE_VALUE) return false;
        ResetEvent(event_);
        overlapped_ = {};
        overlapped_.hEvent = event_;
        pending_ = false;
        if (!ConnectNamedPipe(waiting_, &overlapped_)) {
            const DWORD error = GetLastError();
            if (error == ERROR_IO_PENDING) {
                pending_ = true;
            } else if (error == ERROR_PIPE_CONNECTED) {
                SetEvent(event_);  // a start came between the making and the wait
            } else {
                closeWaiting();
                return false;
            }
        }
        return true;
    }

    void closeWaiting() {
        if (waiting_ == INVALID_HANDLE_VALUE) return;
        if (pending_) {
            CancelIoEx(waiting_, &overlapped_);
            DWORD ignored = 0;
            GetOverlappedResult(waiting_, &overlapped_, &ignored, TRUE);
            pending_ = false;
        }
        CloseHandle(waiting_);
        waiting_ = INVALID_HANDLE_VALUE;
    }

    void connected() {
        if (waiting_ == INVALID_HANDLE_VALUE) return;
        DWORD ignored = 0;
        const bool ok = !pending_ || GetOverlappedResult(waiting_, &overlapped_, &ignored, FALSE);
        pending_ = false;
        const HANDLE client = waiting_;
        waiting_ = INVALID_HANDLE_VALUE;
        if (!ok || *server_.live_ >= kMostConnections) {
            CloseHandle(client);  // unanswered, as if no window served
        } else {
            new Connection(client, server_.window_, server_.live_, &server_);
        }
        if (!wait(false)) {
            std::fprintf(stderr, "karvo: this window takes no more files handed over: %s\n",
                         Words(GetLastError()).c_str());
            notifier_->setEnabled(false);
        }
    }

    HandoffServer& server_;
    std::wstring name_;
    HANDLE event_;
    HANDLE waiting_ = INVALID_HANDLE_VALUE;
    OVERLAPPED overlapped_{};
    bool pending_ = false;
    QWinEventNotifier* notifier_ = nullptr;  // the server's child
};

HandoffServer::HandoffServer(Window window) : window_(std::move(window)) {
    if (!window_.holdsTheFolder) return;
    const QString name = ChannelName();
    if (name.isEmpty()) return;
    const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!event) return;
    auto listener = std::make_unique<Listener>(*this, name.toStdWString(), event);
    const std::string why = listener->start();
    if (!why.empty()) {
        std::fprintf(stderr,
                     "karvo: a file opened later in this folder cannot be handed to this "
                     "window: %s\n",
                     why.c_str());
        return;
    }
    listener_ = std::move(listener);
}

HandoffServer::~HandoffServer() = default;

}  // namespace karvo
