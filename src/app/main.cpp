// karvo: takes no arguments; the picture lives in autosave.ast of the current folder.
#include <QApplication>

#include "app/main_window.h"
#include "app/program_style.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setStyle(new karvo::ProgramStyle);
    karvo::MainWindow window;
    window.show();
    app.exec();
    return 0;
}
