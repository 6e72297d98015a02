#include "app/requesters.h"

#include <QFileDialog>
#include <QMessageBox>

namespace karvo {

QString QtNameFilter(const QString& pattern) {
    const qsizetype bar = pattern.indexOf('|');
    return bar < 0 ? pattern : pattern.left(bar);
}

namespace {

QString Ask(QWidget* owner, const FileRequest& request, QFileDialog::AcceptMode mode) {
    QFileDialog dialog(owner, request.title);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                       : QFileDialog::AnyFile);
    dialog.setNameFilter(QtNameFilter(request.pattern));
    dialog.selectNameFilter(QtNameFilter(request.pattern));
    dialog.selectFile(request.defaultFile);
    // The program adds extensions by its own rule; the dialog must not.
    dialog.setDefaultSuffix(QString());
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

}  // namespace karvo
