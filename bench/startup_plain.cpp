// A second baseline: the tool's controls, captions and font in plain Qt Widgets, without the
// layer. What the tool takes beyond it is the layer's; what this takes beyond the empty
// window is Qt's own cost of the controls and of drawing their text.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Quorel Unicode转换工具"));
    window.resize(567, 180);
    QFont font(QStringLiteral("AR PL UMing CN"));
    font.setPixelSize(12);
    window.setFont(font);
    const auto place = [&](QWidget* w, int left, int top, int width, int height) {
        w->setParent(&window);
        w->setGeometry(left, top, width, height);
    };
    place(new QLabel(QStringLiteral("字符串:")), 16, 8, 60, 12);
    place(new QLineEdit, 16, 32, 537, 20);
    place(new QPushButton(QStringLiteral("GB2UniCode")), 16, 64, 97, 25);
    place(new QPushButton(QStringLiteral("UniCode2GB")), 456, 64, 97, 25);
    place(new QLabel(QStringLiteral("转换后:")), 16, 96, 60, 12);
    place(new QLineEdit, 16, 112, 537, 20);
    place(new QPushButton(QStringLiteral("复制到剪贴板")), 16, 144, 97, 25);
    place(new QLabel(QStringLiteral("Quorel软件")), 504, 152, 60, 12);
    window.show();
    return app.exec();
}
