#include "Fcitx5Backend.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace platform::ime {
namespace {

const QString kService = QStringLiteral("org.fcitx.Fcitx5");
const QString kPath = QStringLiteral("/controller");
const QString kInterface = QStringLiteral("org.fcitx.Fcitx.Controller1");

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
        list.push_back({unique.toStdU16String(), name.toStdU16String()});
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

std::u16string Fcitx5Backend::StartupInputMethod() const {
    return state_->startup.toStdU16String();
}

bool Fcitx5Backend::Ready() const {
    return state_->pending == 0;
}

void Fcitx5Backend::Activate(const std::u16string& uniqueName) {
    if (uniqueName.empty() || !state_->bus.isConnected()) return;
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("SetCurrentIM"));
    call << QString::fromStdU16String(uniqueName);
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

}  // namespace platform::ime
