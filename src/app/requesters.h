// The modal dialogs the program asks the user through, behind one small interface so that
// tests can answer them.
#pragma once

#include <QString>

class QWidget;

namespace karvo {

struct FileRequest {
    QString title;
    QString defaultFile;  // "*.ast"
    QString pattern;      // "description|pattern", or just the pattern
};

// The pattern as Qt's file dialog takes it: "ANSI file (*.ANS)|*.ANS" becomes
// "ANSI file (*.ANS)"; a bare "*.ast" stays as it is.
QString QtNameFilter(const QString& pattern);

class Requesters {
  public:
    virtual ~Requesters() = default;
    // The chosen path, or an empty text when the user cancelled.
    virtual QString openFile(const FileRequest& request) = 0;
    virtual QString saveFile(const FileRequest& request) = 0;
    virtual void message(const QString& title, const QString& text) = 0;
};

// The desktop's dialogs, owned by the given window. They never change the current directory.
class DialogRequesters : public Requesters {
  public:
    explicit DialogRequesters(QWidget* owner) : owner_(owner) {}
    QString openFile(const FileRequest& request) override;
    QString saveFile(const FileRequest& request) override;
    void message(const QString& title, const QString& text) override;

  private:
    QWidget* owner_;
};

}  // namespace karvo
