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
    QString groupFirst;  // the current group's first input method
    QString current;     // what the program's input context answered at its first focus
    bool currentAsked = false;
    int pending = 0;

    // Sends a call and hands its reply to `keep` when it comes. The watcher holds the
    // state, so an answer that comes after the backend is gone lands harmlessly.
    template <class Keep>
    static void Ask(const std::shared_ptr<State>& state, const QString& method,
                    const QVariantList& arguments, Keep keep) {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
        call.setArguments(arguments);
        auto* watcher = new QDBusPendingCallWatcher(state->bus.asyncCall(call));
        ++state->pending;
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [state, keep, watcher] {
            const QDBusMessage reply = watcher->reply();
            --state->pending;
            if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
                keep(state, reply);
            watcher->deleteLater();
        });
    }
};

namespace {

// InputMethodGroupInfo answers (sa(ss)): the group's layout, then each input method's unique
// name with its layout.
QString FirstOfGroup(const QDBusMessage& reply) {
    if (reply.arguments().size() < 2) return {};
    const QVariant items = reply.arguments().at(1);
    if (!items.canConvert<QDBusArgument>()) return {};
    const QDBusArgument arg = items.value<QDBusArgument>();
    if (arg.currentSignature() != QLatin1String("a(ss)")) return {};
    QString first;
    arg.beginArray();
    while (!arg.atEnd()) {
        QString name, layout;
        arg.beginStructure();
        arg >> name >> layout;
        arg.endStructure();
        if (first.isEmpty()) first = name;
    }
    arg.endArray();
    return first;
}

}  // namespace

Fcitx5Backend::Fcitx5Backend(const QDBusConnection& bus)
    : state_(std::make_shared<State>(State{bus, {}, {}, {}, false, 0})) {
    if (!bus.isConnected()) return;
    using StatePtr = std::shared_ptr<State>;
    State::Ask(state_, QStringLiteral("AvailableInputMethods"), {},
               [](const StatePtr& s, const QDBusMessage& reply) {
                   s->installed = ReadInputMethods(reply);
               });
    State::Ask(state_, QStringLiteral("CurrentInputMethodGroup"), {},
               [](const StatePtr& s, const QDBusMessage& reply) {
                   const QString group = reply.arguments().constFirst().toString();
                   State::Ask(s, QStringLiteral("InputMethodGroupInfo"), {group},
                              [](const StatePtr& t, const QDBusMessage& info) {
                                  t->groupFirst = FirstOfGroup(info);
                              });
               });
}

Fcitx5Backend::~Fcitx5Backend() = default;

std::vector<InputMethod> Fcitx5Backend::InstalledInputMethods() const {
    return state_->installed;
}

std::u16string Fcitx5Backend::StartupInputMethod() const {
    const QString& startup = state_->current.isEmpty() ? state_->groupFirst : state_->current;
    return startup.toStdU16String();
}

bool Fcitx5Backend::Ready() const {
    return state_->pending == 0;
}

// Asked again at each focus while the answer is empty: there was no input context yet.
// Sent ahead of the switch that follows, on the same connection, so that fcitx5 answers
// before it switches.
void Fcitx5Backend::InputContextReady() {
    if (!state_->bus.isConnected() || state_->currentAsked) return;
    state_->currentAsked = true;
    State::Ask(state_, QStringLiteral("CurrentInputMethod"), {},
               [](const std::shared_ptr<State>& s, const QDBusMessage& reply) {
                   s->current = reply.arguments().constFirst().toString();
                   s->currentAsked = !s->current.isEmpty();
               });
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

bool FarEastSystem() {
    return IsFarEastLocale(QLocale::system());
}

std::unique_ptr<Backend> SystemBackend() {
    return std::make_unique<Fcitx5Backend>();
}

}  // namespace platform::ime
