// The smallest Qt Widgets window program, built like karvo: the yardstick for start-up.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("minimal window");
    window.resize(744, 600);
    window.show();
    return app.exec();
}
