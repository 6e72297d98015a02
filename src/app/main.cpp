// karvo: takes no arguments; the picture lives in autosave.ast of the current folder.
#include <fontconfig/fontconfig.h>

#include <QApplication>
#include <thread>

#include "app/main_window.h"
#include "app/program_style.h"

int main(int argc, char** argv) {
    // Qt reads the font configuration when the first text is measured, just before the window
    // shows, and that takes about 7 ms here; begun on a second thread now, while Qt starts,
    // it is ready by then. Fontconfig is safe to start from two threads at once.
    const std::jthread fonts([] { FcInit(); });
    QApplication app(argc, argv);
    QApplication::setStyle(new karvo::ProgramStyle);
    karvo::MainWindow window;
    window.show();
    app.exec();
    return 0;
}
