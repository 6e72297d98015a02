// karvo and karvo-wide: one window each, in the layout the build of the executable names.
// They take no arguments; the picture lives in autosave.ast of the current folder.
#include <QApplication>

#include "app/ids.h"
#include "app/main_window.h"
#include "app/signals.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("karvo");  // the rescue folder: ~/.local/share/karvo
    karvo::MainWindow window(karvo::Layout::KARVO_WINDOW_LAYOUT);
    if (window.refused()) return 1;
    // A signal ends the program as the window's close request does, the exit save first.
    const karvo::CloseOnSignals closeOnSignals([&window] {
        window.turn(karvo::Event{karvo::EventKind::CloseRequest, karvo::kSignalId});
    });
    window.show();
    app.exec();
    return 0;
}
