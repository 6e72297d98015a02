/*
 * Shortens file names for messages, shows the desktop's file dialogs and message boxes through
 * DialogRequesters, and wraps another Requesters in WatchedRequesters. Each WatchedRequesters call
 * goes through watched(), which counts the dialogs open, runs the open hook before the outermost
 * one, and afterwards shows any messages that were held back. A message asked for while a dialog
 * is open is queued, and tellWaiting shows the queue in order once that dialog closes. After
 * closeForGood every call answers at once with an empty text or false.
 */
#include "app/requesters.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <vector>

#include "files/file_names.h"

namespace karvo {
namespace {

// Characters of a name in a message, at most: about half the width of a small screen.
constexpr std::size_t kLongestMessageName = 100;
// With at most 100 characters, 49 are kept from the start and 50 from the end, and the ellipsis is
// the 100th.
constexpr std::size_t kNameHead = (kLongestMessageName - 1) / 2;
constexpr std::size_t kNameTail = kLongestMessageName - 1 - kNameHead;
constexpr std::string_view kLeftOut = "\u2026";

// A byte of the form 10xxxxxx continues a UTF-8 sequence; counting only the others measures
// characters, so a cut never splits a multi-byte character.
bool StartsCharacter(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;  // not a UTF-8 continuation
}

}  // namespace

std::string MessageName(std::string_view name) {
    const std::string printable = PrintableName(name);
    std::vector<std::size_t> starts;  // where each character begins
    for (std::size_t i = 0; i < printable.size(); ++i) {
        if (StartsCharacter(printable[i])) starts.push_back(i);
    }
    // A name of 101 characters keeps characters 0..48, the ellipsis, then characters 51..100 from
    // starts[51]: 100 in all. Up to 100 characters it is returned whole.
    if (starts.size() <= kLongestMessageName) return printable;
    return printable.substr(0, starts[kNameHead]) + std::string(kLeftOut) +
           printable.substr(starts[starts.size() - kNameTail]);
}

namespace {

// Open mode accepts only an existing file, save mode any name. Cancelling, or an empty selection,
// gives an empty text; otherwise the first selected path.
QString Ask(QWidget* owner, const FileRequest& request, QFileDialog::AcceptMode mode) {
    QFileDialog dialog(owner, request.title);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                       : QFileDialog::AnyFile);
    // Several filters stand apart by ";;", the first one chosen.
    const QStringList filters = request.pattern.split(";;");
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.first());
    dialog.selectFile(request.defaultFile);
    // The program adds extensions by its own rule; the dialog must not.
    dialog.setDefaultSuffix(QString());
    // The dialog asks nothing about an existing file; a question about replacing it is left to the
    // caller.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

}  // namespace

QString DialogRequesters::openFile(const FileRequest& request) {
    return Ask(owner_, request, QFileDialog::AcceptOpen);
}

QString DialogRequesters::saveFile(const FileRequest& request) {
    return Ask(owner_, request, QFileDialog::AcceptSave);
}

void DialogRequesters::message(const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, owner_);
    box.exec();
}

bool DialogRequesters::confirmReplace(const QString& name) {
    QMessageBox box(QMessageBox::Warning, "KARVO",
                    QString("%1 already exists. Replace it?").arg(name), QMessageBox::NoButton,
                    owner_);
    QPushButton* replace = box.addButton("Replace", QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    // Cancel is both the default and the Escape button, so Enter or Escape keeps the file; any
    // close other than Replace returns false.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == replace;
}

QString WatchedRequesters::openFile(const FileRequest& request) {
    return watched([&](Requesters& r) { return r.openFile(request); });
}

QString WatchedRequesters::saveFile(const FileRequest& request) {
    return watched([&](Requesters& r) { return r.saveFile(request); });
}

void WatchedRequesters::message(const QString& title, const QString& text) {
    if (closed_) return;
    // Opening a box over the dialog being answered is avoided: the message waits in the queue
    // instead.
    if (answering()) {
        waiting_.emplace_back(title, text);
        return;
    }
    // watched() must return a value, so the lambda gives 0, which is thrown away.
    watched([&](Requesters& r) {
        r.message(title, text);
        return 0;
    });
}

void WatchedRequesters::tellWaiting() {
    // One loop at a time: a waiting message, once shown, returns here through watched().
    if (telling_ || answering()) return;
    telling_ = true;
    // Each message() shown here passes through watched(), which calls tellWaiting again; telling_
    // makes that inner call return at once and this loop takes the next. A message queued
    // meanwhile is shown by this loop too, and closeForGood empties the queue and ends it.
    while (!waiting_.empty() && !closed_) {
        // Copied before pop_front, which destroys the front element.
        const auto [title, text] = waiting_.front();
        waiting_.pop_front();
        message(title, text);
    }
    telling_ = false;
}

bool WatchedRequesters::confirmReplace(const QString& name) {
    return watched([&](Requesters& r) { return r.confirmReplace(name); });
}

}  // namespace karvo
