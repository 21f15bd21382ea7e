// A 1 MB paste into the upper box, then each conversion: how long until the window
// handles events again, on the offscreen platform.
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <cstdio>

#include "platform/vcl/qt/QtVcl.h"
#include "ui/Unit1.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TfrmMain form;
    vcl::Widget(&form)->show();
    if (!QTest::qWaitForWindowExposed(vcl::Widget(&form))) return 1;

    // 1 MB of GBK: Chinese with some ASCII.
    QString paste;
    // size() counts UTF-16 units: each pass adds 24, so the loop ends after 21846 passes at
    // 524304, the first multiple not below 524288.
    while (paste.size() < 512 * 1024)
        paste += QStringLiteral("你好，世界。Hello, world! 中文测试");
    QElapsedTimer timer;
    timer.start();
    vcl::Widget(form.Edit1)->setText(paste);
    // Handles the events that setText left pending, such as the repaint, before the timer is read,
    // so that their cost is part of the figure.
    QCoreApplication::processEvents();
    const qint64 pasted = timer.restart();
    QTest::mouseClick(vcl::Widget(form.Button1), Qt::LeftButton);
    QCoreApplication::processEvents();
    const qint64 encoded = timer.restart();
    // The hex becomes the input of the way back; the restart below discards the time this copy
    // takes.
    vcl::Widget(form.Edit1)->setText(vcl::Widget(form.Edit2)->text());
    QCoreApplication::processEvents();
    timer.restart();
    QTest::mouseClick(vcl::Widget(form.Button2), Qt::LeftButton);
    QCoreApplication::processEvents();
    const qint64 decoded = timer.elapsed();
    std::printf(
        "1 MB paste into Edit1: %lld ms; GB2UniCode until the window answers: %lld ms "
        "(%lld characters of hex); UniCode2GB of that hex: %lld ms\n",
        static_cast<long long>(pasted), static_cast<long long>(encoded),
        static_cast<long long>(vcl::Widget(form.Edit1)->text().size()),
        static_cast<long long>(decoded));
    // The round trip must give back the pasted text exactly, or the exit status is 1 whatever the
    // timings were.
    return vcl::Widget(form.Edit2)->text() == paste ? 0 : 1;
}
