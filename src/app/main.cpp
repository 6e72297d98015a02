// karvo and karvo-wide: one window each, in the layout the build of the executable names.
// They take no arguments; the picture lives in autosave.ast of the current folder.
#include <QApplication>

#include "app/main_window.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    karvo::MainWindow window(karvo::Layout::KARVO_WINDOW_LAYOUT);
    window.show();
    app.exec();
    return 0;
}
