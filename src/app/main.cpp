// karvo: takes no arguments; the picture lives in autosave.ast of the current folder.
#include <QApplication>

#include "app/main_window.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    karvo::MainWindow window;
    window.show();
    app.exec();
    return 0;
}
