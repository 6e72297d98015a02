// The modal dialogs the program asks the user through, behind one small interface so that
// tests can answer them.
#pragma once

#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

class QWidget;

namespace karvo {

struct FileRequest {
    QString title;
    QString defaultFile;  // "*.ast"
    // The file dialog's filters, ";;" between two: "*.ast;;ANSI file (*.ans *.ANS)"; the
    // first is chosen at first.
    QString pattern;
};

// The images that open as a reference image: those of Qt's PNG and JPEG readers.
inline constexpr const char* kImageFilesPattern = "image (*.png *.jpg *.jpeg *.PNG *.JPG *.JPEG)";

// A file's name as every message of the window shows it: printable (PrintableName), and a long
// one with its middle left out ("/home/me/pictures/a-very-lo…d-story/sky.ans"), so that
// the box fits on the screen. Lines on stderr keep the whole name.
std::string MessageName(std::string_view name);

class Requesters {
  public:
    virtual ~Requesters() = default;
    // The chosen path, or an empty text when the user cancelled.
    virtual QString openFile(const FileRequest& request) = 0;
    virtual QString saveFile(const FileRequest& request) = 0;
    virtual void message(const QString& title, const QString& text) = 0;
    // "NAME already exists. Replace it?": true for Replace, false for Cancel.
    virtual bool confirmReplace(const QString& name) = 0;
};

// Passes every request on, and knows while one is being answered: the window's keys do
// nothing then. A box never opens over another: a message asked for while a dialog is open
// (the autosave's, from the timer's tick) waits until that dialog is closed.
class WatchedRequesters : public Requesters {
  public:
    explicit WatchedRequesters(std::unique_ptr<Requesters> inner) : inner_(std::move(inner)) {}
    bool answering() const { return answering_ > 0; }
    // Runs each time a dialog is about to open over the window, which it then holds: the
    // dialog takes the mouse from whatever was under way.
    void onOpen(std::function<void()> hook) { onOpen_ = std::move(hook); }
    // From now on every request is answered at once, as if cancelled; waiting messages too.
    void closeForGood() {
        closed_ = true;
        waiting_.clear();
    }
    QString openFile(const FileRequest& request) override;
    QString saveFile(const FileRequest& request) override;
    void message(const QString& title, const QString& text) override;
    bool confirmReplace(const QString& name) override;

  private:
    template <typename Ask>
    auto watched(Ask ask) {
        if (closed_) return decltype(ask(*inner_)){};
        if (answering_ == 0 && onOpen_) onOpen_();
        auto answer = [&] {
            ++answering_;
            struct Done {
                int& count;
                ~Done() { --count; }
            } done{answering_};
            return ask(*inner_);
        }();
        tellWaiting();
        return answer;
    }
    // The messages that waited for the last dialog to close, in their order.
    void tellWaiting();

    std::unique_ptr<Requesters> inner_;
    std::function<void()> onOpen_;
    int answering_ = 0;
    bool closed_ = false;
    bool telling_ = false;
    std::deque<std::pair<QString, QString>> waiting_;  // title and text
};

// The desktop's dialogs, owned by the given window. They never change the current directory.
class DialogRequesters : public Requesters {
  public:
    explicit DialogRequesters(QWidget* owner) : owner_(owner) {}
    QString openFile(const FileRequest& request) override;
    QString saveFile(const FileRequest& request) override;
    void message(const QString& title, const QString& text) override;
    bool confirmReplace(const QString& name) override;

  private:
    QWidget* owner_;
};

}  // namespace karvo
