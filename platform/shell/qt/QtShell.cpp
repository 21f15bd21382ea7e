/*
 * Hands a checked address to Qt's desktop services and turns the yes-or-no answer into
 * ShellExecuteA's number convention.
 */
#include "platform/shell/Shell.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include <cstring>

namespace platform {

std::intptr_t ShellExecuteA(void* /*owner*/, const char* verb, const char* file,
                            const char* /*parameters*/, const char* /*directory*/,
                            int /*showCommand*/) {
    if (verb != nullptr && std::strcmp(verb, "open") != 0) return kNoAssociation;
    if (file == nullptr || *file == '\0') return kFileNotFound;
    const QUrl url(QString::fromUtf8(file), QUrl::StrictMode);
    if (!IsWebAddress(file) || !url.isValid()) return kNoAssociation;
    // 42 has no meaning beyond being above 32, the bound over which callers read success.
    return QDesktopServices::openUrl(url) ? 42 : kNoAssociation;
}

}  // namespace platform
