// karvo and karvo-wide: one window each, in the layout the build of the executable names.
// They take no arguments; the picture lives in autosave.ast of the current folder.
#include <QApplication>
#include <cstdlib>

#include "app/main_window.h"
#include "app/signals.h"

namespace {

// The keeper of the window that is open, for the process's exit path.
karvo::PictureKeeper* gKeeper = nullptr;

// Qt ends the process with exit() when the display connection is lost; what runs on that
// path needs no display.
void SaveAtExit() {
    if (gKeeper && !gKeeper->ended()) gKeeper->endUnasked();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("karvo");  // the rescue folder: ~/.local/share/karvo
    karvo::MainWindow window(karvo::Layout::KARVO_WINDOW_LAYOUT);
    if (window.refused()) return 1;
    // A signal ends the program as the window's close request does, the exit save first.
    const karvo::CloseOnSignals closeOnSignals([&window] { window.endBySignal(); });
    gKeeper = &window.keeper();
    std::atexit(SaveAtExit);
    window.show();
    app.exec();
    gKeeper = nullptr;
    return 0;
}
