// Measures what one edit box costs for a text of a given length on this Qt: setting it and
// painting the window, one full repaint of the box, and the process's peak memory. Each
// length runs in a child process, so that a crash is reported and the next one still runs.
// Usage: lineedit_probe [-chinese|-hex] LENGTH... (offscreen unless QT_QPA_PLATFORM says)
#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/vcl/qt/QtVcl.h"

namespace {

int Probe(qsizetype length, bool chinese, int argc, char** argv) {
    QApplication app(argc, argv);
    vcl::TForm form;
    form.SetClientSize(567, 180);
    form.SetFont({u"宋体", 12, 0, vcl::fcAnsiCharset, vcl::clWindowText});
    auto* edit = new vcl::TEdit(&form);
    edit->SetBounds(16, 32, 537, 20);
    QLineEdit* box = vcl::Widget(edit);
    box->setMaxLength(INT_MAX);  // past the layer's limit, which is what is measured
    QString text(length, Qt::Uninitialized);
    for (qsizetype i = 0; i < length; ++i) {
        text[i] = chinese ? QChar(char16_t(0x4E00 + i % 20000))
                          : QChar(char16_t("0123456789ABCDEF"[i % 16]));
    }
    form.Show();
    app.processEvents();
    QElapsedTimer timer;
    timer.start();
    box->setText(text);
    (void)vcl::Widget(&form)->grab();
    const qint64 set = timer.restart();
    box->repaint();
    const qint64 repaint = timer.restart();
    box->home(false);
    box->repaint();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%12lld units  set and paint %6lld ms  repaint %6lld ms  peak %6ld MB\n",
                static_cast<long long>(length), static_cast<long long>(set),
                static_cast<long long>(repaint), usage.ru_maxrss / 1024);
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    bool chinese = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-hex") == 0 || std::strcmp(argv[i], "-chinese") == 0) {
            chinese = argv[i][1] == 'c';
            continue;
        }
        const qsizetype length = std::atoll(argv[i]);
        const pid_t child = fork();
        if (child == 0) _exit(Probe(length, chinese, 1, argv));
        int status = 0;
        waitpid(child, &status, 0);
        if (WIFSIGNALED(status)) {
            std::printf("%12lld units  crashed with signal %d\n", static_cast<long long>(length),
                        WTERMSIG(status));
        }
    }
    return 0;
}
