#include "InputMethod.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace platform::ime {
namespace {

Switcher* gCurrent = nullptr;

const QString kService = QStringLiteral("org.fcitx.Fcitx5");
const QString kPath = QStringLiteral("/controller");
const QString kInterface = QStringLiteral("org.fcitx.Fcitx.Controller1");

bool SameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// AvailableInputMethods answers a(ssssssb): unique name, name, native name, icon, label,
// language, configurable.
std::vector<InputMethod> ReadInputMethods(const QDBusMessage& reply) {
    std::vector<InputMethod> list;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return list;
    const QVariant first = reply.arguments().constFirst();
    if (!first.canConvert<QDBusArgument>()) return list;
    const QDBusArgument arg = first.value<QDBusArgument>();
    if (arg.currentSignature() != QLatin1String("a(ssssssb)")) return list;
    arg.beginArray();
    while (!arg.atEnd()) {
        QString unique, name, native, icon, label, language;
        bool configurable = false;
        arg.beginStructure();
        arg >> unique >> name >> native >> icon >> label >> language >> configurable;
        arg.endStructure();
        list.push_back({unique, name});
    }
    arg.endArray();
    return list;
}

}  // namespace

struct Fcitx5Backend::State {
    QDBusConnection bus;
    std::vector<InputMethod> installed;
    QString startup;
    int pending = 0;
};

Fcitx5Backend::Fcitx5Backend(const QDBusConnection& bus)
    : state_(std::make_shared<State>(State{bus, {}, {}, 0})) {
    if (!bus.isConnected()) return;
    // The watchers hold the state, so an answer that comes after the backend is gone
    // lands harmlessly.
    auto ask = [this](const QString& method, auto keep) {
        const QDBusMessage call =
            QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
        auto* watcher = new QDBusPendingCallWatcher(state_->bus.asyncCall(call));
        ++state_->pending;
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                         [state = state_, keep, watcher] {
                             keep(*state, watcher->reply());
                             --state->pending;
                             watcher->deleteLater();
                         });
    };
    ask(QStringLiteral("AvailableInputMethods"),
        [](State& s, const QDBusMessage& reply) { s.installed = ReadInputMethods(reply); });
    ask(QStringLiteral("CurrentInputMethod"), [](State& s, const QDBusMessage& reply) {
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            s.startup = reply.arguments().constFirst().toString();
        }
    });
}

Fcitx5Backend::~Fcitx5Backend() = default;

std::vector<InputMethod> Fcitx5Backend::InstalledInputMethods() const {
    return state_->installed;
}

QString Fcitx5Backend::StartupInputMethod() const {
    return state_->startup;
}

bool Fcitx5Backend::Ready() const {
    return state_->pending == 0;
}

void Fcitx5Backend::Activate(const QString& uniqueName) {
    if (uniqueName.isEmpty() || !state_->bus.isConnected()) return;
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("SetCurrentIM"));
    call << uniqueName;
    state_->bus.asyncCall(call);  // the outcome is not needed
}

bool IsFarEastLocale(const QLocale& locale) {
    switch (locale.language()) {
        case QLocale::Chinese:
        case QLocale::Japanese:
        case QLocale::Korean:
            return true;
        default:
            return false;
    }
}

Switcher::Switcher(std::unique_ptr<Backend> backend, bool farEast)
    : backend_(std::move(backend)), farEast_(farEast) {}

std::unique_ptr<Switcher> Switcher::ForSystem() {
    const bool farEast = IsFarEastLocale(QLocale::system());
    std::unique_ptr<Backend> backend;
    if (farEast) {
        backend = std::make_unique<Fcitx5Backend>();
    } else {
        backend = std::make_unique<NullBackend>();  // the rules never act: ask nobody
    }
    return std::make_unique<Switcher>(std::move(backend), farEast);
}

std::vector<InputMethod> Switcher::Acting(const QString& imeName) const {
    if (!farEast_ || imeName.isEmpty()) return {};
    std::vector<InputMethod> installed = backend_->InstalledInputMethods();
    const QString startup = backend_->StartupInputMethod();
    for (const InputMethod& im : installed) {
        if (SameName(im.uniqueName, startup) && SameName(im.name, imeName)) return {};
    }
    if (SameName(startup, imeName)) return {};
    return installed;
}

void Switcher::FocusIn(const QString& imeName) {
    const std::vector<InputMethod> installed = Acting(imeName);
    if (installed.empty()) return;
    for (const InputMethod& im : installed) {
        if (SameName(im.name, imeName)) {
            backend_->Activate(im.uniqueName);
            return;
        }
    }
    backend_->Activate(backend_->StartupInputMethod());
}

void Switcher::FocusOut(const QString& imeName) {
    if (Acting(imeName).empty()) return;
    backend_->Activate(backend_->StartupInputMethod());
}

Switcher* Current() {
    return gCurrent;
}
void SetCurrent(Switcher* switcher) {
    gCurrent = switcher;
}

}  // namespace platform::ime
