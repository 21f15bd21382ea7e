// The baseline: an empty Qt window, started and shown the plainest way.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(567, 180);
    window.show();
    return app.exec();
}
