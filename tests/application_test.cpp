// TApplication as a program runs it, from Initialize to Run: the program's icon, with every
// size of MAINICON, is there when the window's first frame is painted. The
// application's title stays out of the frame's title, and Qt's own strings come in the
// system's language where Qt has them.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QLocale>
#include <QSize>
#include <QTimer>

#include <cstdio>

#include "platform/vcl/qt/QtVcl.h"

namespace {

int Fail(const char* what) {
    std::fprintf(stderr, "FAIL: %s\n", what);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    vcl::TApplication application;
    application.Initialize(argc, argv);
    const QString title = QStringLiteral("Unicode转GB2312工具");
    application.SetTitle(title.toStdU16String());
    vcl::TForm* form = nullptr;
    application.CreateForm(form);
    form->SetCaption(u"Quorel Unicode转换工具");
    if (vcl::ToQString(application.Title()) != title) return Fail("the title is not kept");
    // Qt's X11 backend appends the application display name to every frame title.
    if (!QGuiApplication::applicationDisplayName().isEmpty() &&
        QGuiApplication::applicationDisplayName() != QCoreApplication::applicationName()) {
        return Fail("the title went into the application display name");
    }

    // Under a Chinese locale Qt's context menu is in Chinese; otherwise in English.
    const QString paste = QCoreApplication::translate("QLineEdit", "&Paste");
    const bool chinese = QLocale::system().name().startsWith(QLatin1String("zh"));
    if (chinese && !paste.contains(QStringLiteral("粘贴"))) return Fail("Qt is not translated");
    if (!chinese && paste != QLatin1String("&Paste")) return Fail("Qt's strings are not English");
    if (!QGuiApplication::windowIcon().isNull()) return Fail("the icon is there before Run");

    bool painted = false;
    bool iconBeforePaint = false;
    struct PaintWatch : QObject {
        bool* painted;
        bool* iconBeforePaint;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint && !*painted) {
                *painted = true;
                *iconBeforePaint = !QGuiApplication::windowIcon().isNull();
            }
            return false;
        }
    } watch;
    watch.painted = &painted;
    watch.iconBeforePaint = &iconBeforePaint;
    vcl::Widget(form)->installEventFilter(&watch);

    // Polled rather than awaited on a signal: the test must end even if no frame comes.
    QTimer poll;
    int waited = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (painted || ++waited > 1000) form->Close();
    });
    poll.start(10);
    application.Run();

    if (!painted) return Fail("the form was never painted");
    if (vcl::Widget(form)->windowIconText() != title) return Fail("the icon name is not the title");
    if (vcl::Widget(form)->windowTitle() != QStringLiteral("Quorel Unicode转换工具")) {
        return Fail("the frame title is not the caption");
    }
    if (!iconBeforePaint) return Fail("the icon came after the first frame");
    const QIcon icon = QGuiApplication::windowIcon();
    for (int size : {MAINICON_SIZES}) {
        if (!icon.availableSizes().contains(QSize(size, size))) return Fail("a size is missing");
        // The pixels the program carries are the PNG's, alpha and all.
        const QImage png(QStringLiteral(MAINICON_DIR "/%1.png").arg(size));
        const QImage shown = icon.pixmap(QSize(size, size)).toImage();
        if (png.isNull() || shown.convertToFormat(QImage::Format_ARGB32_Premultiplied) !=
                                png.convertToFormat(QImage::Format_ARGB32_Premultiplied)) {
            return Fail("an image differs from its PNG");
        }
    }
    std::puts("ok");
    return 0;
}
