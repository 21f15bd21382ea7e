#include "Shell.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include <cstring>

namespace platform {

std::intptr_t ShellExecuteA(void* /*owner*/, const char* verb, const char* file,
                            const char* /*parameters*/, const char* /*directory*/,
                            int /*showCommand*/) {
    if (verb != nullptr && std::strcmp(verb, "open") != 0) return SE_ERR_NOASSOC;
    if (file == nullptr || *file == '\0') return SE_ERR_FNF;
    const QUrl url(QString::fromUtf8(file), QUrl::StrictMode);
    // Only web pages: a path or another scheme could start a program.
    if (!url.isValid() ||
        (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))) {
        return SE_ERR_NOASSOC;
    }
    return QDesktopServices::openUrl(url) ? 42 : SE_ERR_NOASSOC;
}

}  // namespace platform
