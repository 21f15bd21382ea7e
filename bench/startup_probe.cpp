// Linked into a program to time its start-up: ends the process right after the first frame
// of its first window has been painted and flushed.
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <unistd.h>

namespace {

class FirstFrame : public QObject {
  public:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen_) {
            auto* widget = qobject_cast<QWidget*>(object);
            if (widget != nullptr && widget->isWindow()) {
                seen_ = true;
                // Queued, so that it runs once this paint has been flushed to the window.
                QMetaObject::invokeMethod(
                    qApp, [] { _exit(0); }, Qt::QueuedConnection);
            }
        }
        return false;
    }

  private:
    bool seen_ = false;
};

void InstallProbe() {
    qApp->installEventFilter(new FirstFrame);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallProbe)
