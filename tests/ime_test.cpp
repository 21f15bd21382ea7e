// The input-method rules with a scripted backend, and the fcitx5 backend against a fake
// fcitx5 controller on a private D-Bus daemon that the test starts itself.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QTemporaryFile>
#include <QTest>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "platform/ime/qt/Fcitx5Backend.h"

using platform::ime::Backend;
using platform::ime::Fcitx5Backend;
using platform::ime::InputMethod;
using platform::ime::Switcher;

namespace {

// The display name by which the tests ask for an input method. Both the scripted list and the fake
// controller's list carry it, while activation goes by a separate unique name such as "wubi" or
// "jidian-wubi".
const QString kWubi = QStringLiteral("中文 (简体) - 极点五笔");

extern "C" char** environ;

// A D-Bus daemon of the test's own, started with posix_spawn rather than QProcess: Qt's
// fork in a process whose D-Bus thread runs stops ThreadSanitizer.
class PrivateBus {
  public:
    // Its configuration names no service directories: with fcitx5 installed, a standard
    // session bus would start the real one when a test asks for its name.
    PrivateBus() {
        if (!config_.open()) return;
        config_.write(
            "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>"
            "<policy context=\"default\"><allow send_destination=\"*\" "
            "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/>"
            "</policy></busconfig>");
        config_.close();
        const QByteArray configOption = "--config-file=" + config_.fileName().toLocal8Bit();
        int out[2];
        if (pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        char* argv[] = {const_cast<char*>("dbus-daemon"),
                        const_cast<char*>(configOption.constData()), const_cast<char*>("--nofork"),
                        const_cast<char*>("--print-address=1"), nullptr};
        if (posix_spawnp(&pid_, "dbus-daemon", &actions, nullptr, argv, environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        if (FILE* in = fdopen(out[0], "r")) {
            char line[512] = {};
            if (std::fgets(line, sizeof line, in) != nullptr) {
                address_ = QString::fromUtf8(line).trimmed();
            }
            std::fclose(in);
        } else {
            close(out[0]);
        }
    }
    ~PrivateBus() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // Empty when the daemon did not start.
    QString address() const { return address_; }

  private:
    QTemporaryFile config_;
    pid_t pid_ = -1;
    QString address_;
};

class ScriptedBackend : public Backend {
  public:
    std::vector<InputMethod> installed;
    std::u16string startup;
    // Unique names in call order with repeats kept, so a switch made twice shows as two entries.
    QStringList activated;

    // Every call that acts, in order: "ready", then the names activated.
    QStringList calls;
    // What the input context answers once it exists.
    std::u16string startupOnceReady;

    std::vector<InputMethod> InstalledInputMethods() const override { return installed; }
    std::u16string StartupInputMethod() const override { return startup; }
    void Activate(const std::u16string& uniqueName) override {
        activated.append(QString::fromStdU16String(uniqueName));
        calls.append(QString::fromStdU16String(uniqueName));
    }
    void InputContextReady() override {
        calls.append(QStringLiteral("ready"));
        if (!startupOnceReady.empty()) startup = startupOnceReady;
    }
};

// One entry of AvailableInputMethods: a(ssssssb).
struct FakeEntry {
    // The order of the fields follows the wire signature: six strings, then the boolean. Both
    // stream operators below depend on it.
    QString uniqueName, name, nativeName, icon, label, language;
    bool configurable = false;
};

// One entry of InputMethodGroupInfo: a(ss), an input method and its layout.
struct FakeGroupItem {
    QString name, layout;
};

}  // namespace

Q_DECLARE_METATYPE(FakeEntry)
Q_DECLARE_METATYPE(FakeGroupItem)

QDBusArgument& operator<<(QDBusArgument& arg, const FakeGroupItem& e) {
    arg.beginStructure();
    arg << e.name << e.layout;
    arg.endStructure();
    return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, FakeGroupItem& e) {
    arg.beginStructure();
    arg >> e.name >> e.layout;
    arg.endStructure();
    return arg;
}

QDBusArgument& operator<<(QDBusArgument& arg, const FakeEntry& e) {
    // beginStructure and endStructure produce the parentheses of (ssssssb). Without them the seven
    // values would go out as separate arguments and the reply's signature would differ.
    arg.beginStructure();
    arg << e.uniqueName << e.name << e.nativeName << e.icon << e.label << e.language
        << e.configurable;
    arg.endStructure();
    return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, FakeEntry& e) {
    // Reads in exactly the order the writer uses. The fake only sends entries, but registering the
    // type with Qt D-Bus requires both operators.
    arg.beginStructure();
    arg >> e.uniqueName >> e.name >> e.nativeName >> e.icon >> e.label >> e.language >>
        e.configurable;
    arg.endStructure();
    return arg;
}

// The part of fcitx5's controller that the backend talks to. Like fcitx5, it answers which
// input method is current only once an input context exists; every call is recorded in the
// order it came.
class FakeController : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.fcitx.Fcitx.Controller1")
  public:
    QStringList calls;
    bool inputContext = false;
    QString current;  // the input context's input method

  public slots:
    Q_SCRIPTABLE QList<FakeEntry> AvailableInputMethods() {
        calls.append(QStringLiteral("AvailableInputMethods"));
        return {{"keyboard-us", "Keyboard - English (US)", "", "input-keyboard", "en", "en", false},
                {"keyboard-de", "Keyboard - German", "", "input-keyboard", "de", "de", false},
                {"jidian-wubi", kWubi, "极点五笔", "fcitx-wubi", "五", "zh_CN", true}};
    }
    Q_SCRIPTABLE QString CurrentInputMethodGroup() {
        calls.append(QStringLiteral("CurrentInputMethodGroup"));
        return QStringLiteral("Default");
    }
    // Two answers, (sa(ss)): the group's layout, then its input methods with their layouts.
    Q_SCRIPTABLE void InputMethodGroupInfo(const QString& group) {
        calls.append(QStringLiteral("InputMethodGroupInfo(%1)").arg(group));
        const QList<FakeGroupItem> items = {
            {"keyboard-us", ""}, {"keyboard-de", ""}, {"jidian-wubi", ""}};
        setDelayedReply(true);
        connection().send(
            message().createReply(QVariantList{QStringLiteral("us"), QVariant::fromValue(items)}));
    }
    Q_SCRIPTABLE QString CurrentInputMethod() {
        calls.append(QStringLiteral("CurrentInputMethod"));
        return inputContext ? current : QString();
    }
    Q_SCRIPTABLE void SetCurrentIM(const QString& name) {
        calls.append(QStringLiteral("SetCurrentIM(%1)").arg(name));
        current = name;
    }
};

// The fake controller on a private bus, and a client connection to it.
class FakeFcitx5 {
  public:
    FakeFcitx5() {
        qDBusRegisterMetaType<FakeEntry>();
        qDBusRegisterMetaType<QList<FakeEntry>>();
        qDBusRegisterMetaType<FakeGroupItem>();
        qDBusRegisterMetaType<QList<FakeGroupItem>>();
        if (daemon_.address().isEmpty()) return;
        QDBusConnection service = QDBusConnection::connectToBus(daemon_.address(), kService);
        registered_ = service.registerObject("/controller", &controller,
                                             QDBusConnection::ExportScriptableSlots) &&
                      service.registerService("org.fcitx.Fcitx5");
    }
    // The controller leaves the bus before it is destroyed.
    ~FakeFcitx5() {
        QDBusConnection service(kService);
        service.unregisterService("org.fcitx.Fcitx5");
        service.unregisterObject("/controller");
        QDBusConnection::disconnectFromBus(kClient);
        QDBusConnection::disconnectFromBus(kService);
    }
    FakeFcitx5(const FakeFcitx5&) = delete;
    FakeFcitx5& operator=(const FakeFcitx5&) = delete;

    bool Running() const { return registered_; }
    QDBusConnection Client() const {
        return QDBusConnection::connectToBus(daemon_.address(), kClient);
    }

    FakeController controller;

  private:
    static constexpr const char* kService = "fake-fcitx5";
    static constexpr const char* kClient = "client";
    PrivateBus daemon_;
    bool registered_ = false;
};

class TestInputMethods : public QObject {
    Q_OBJECT

  private slots:
    // Both expected lists are running totals: afterFocusOut repeats what focus in activated and
    // adds what focus out did.
    void rules_data() {
        QTest::addColumn<bool>("farEast");
        QTest::addColumn<QString>("startup");
        QTest::addColumn<bool>("listsAny");
        QTest::addColumn<QString>("imeName");
        QTest::addColumn<QStringList>("afterFocusIn");
        QTest::addColumn<QStringList>("afterFocusOut");

        const QStringList none;
        QTest::newRow("named one on focus in, start-up one on focus out")
            << true << "keyboard-us" << true << kWubi << QStringList{"wubi"}
            << QStringList{"wubi", "keyboard-us"};
        QTest::newRow("names compare ignoring case")
            << true << "keyboard-us" << true << QStringLiteral("中文 (简体) - 极点五笔").toUpper()
            << QStringList{"wubi"} << QStringList{"wubi", "keyboard-us"};
        // "Anthy" matches nothing listed, so focus in falls back to the start-up method. Focus out
        // activates it again, which is why it appears twice.
        QTest::newRow("no such name: the start-up one")
            << true << "keyboard-us" << true << "Anthy" << QStringList{"keyboard-us"}
            << QStringList{"keyboard-us", "keyboard-us"};
        QTest::newRow("not a Far East locale")
            << false << "keyboard-us" << true << kWubi << none << none;
        // The wanted method is the one in use at start-up, so neither event has anything to
        // switch.
        QTest::newRow("already the start-up one")
            << true << "wubi" << true << kWubi << none << none;
        QTest::newRow("the start-up one by another case")
            << true << "wubi" << true << kWubi.toLower() << none << none;
        QTest::newRow("nothing listed") << true << "keyboard-us" << false << kWubi << none << none;
        // An empty name differs from an unknown one: it causes no fallback to the start-up method.
        QTest::newRow("no name given") << true << "keyboard-us" << true << "" << none << none;
    }

    void rules() {
        QFETCH(bool, farEast);
        QFETCH(QString, startup);
        QFETCH(bool, listsAny);
        QFETCH(QString, imeName);
        QFETCH(QStringList, afterFocusIn);
        QFETCH(QStringList, afterFocusOut);

        auto backend = std::make_unique<ScriptedBackend>();
        if (listsAny) {
            backend->installed = {{u"keyboard-us", u"Keyboard - English (US)"},
                                  {u"wubi", kWubi.toStdU16String()}};
        }
        backend->startup = startup.toStdU16String();
        ScriptedBackend& b = *backend;
        Switcher switcher(std::move(backend), farEast);
        switcher.FocusIn(imeName.toStdU16String());
        QCOMPARE(b.activated, afterFocusIn);
        switcher.FocusOut(imeName.toStdU16String());
        QCOMPARE(b.activated, afterFocusOut);
    }

    void farEastLocales() {
        QVERIFY(platform::ime::IsFarEastLocale(QLocale("zh_CN")));
        QVERIFY(platform::ime::IsFarEastLocale(QLocale("zh_TW")));
        QVERIFY(platform::ime::IsFarEastLocale(QLocale("ja_JP")));
        QVERIFY(platform::ime::IsFarEastLocale(QLocale("ko_KR")));
        QVERIFY(!platform::ime::IsFarEastLocale(QLocale("en_US")));
        QVERIFY(!platform::ime::IsFarEastLocale(QLocale("de_DE")));
    }

    // The start-up input method is asked of the input context when a box first has the
    // focus, before the rules act on it, and not before.
    void asksTheInputContextBeforeTheRules() {
        auto backend = std::make_unique<ScriptedBackend>();
        backend->installed = {{u"keyboard-us", u"Keyboard - English (US)"},
                              {u"wubi", kWubi.toStdU16String()}};
        backend->startupOnceReady = u"keyboard-us";
        ScriptedBackend& b = *backend;
        Switcher switcher(std::move(backend), true);
        QVERIFY(b.calls.isEmpty());
        switcher.FocusIn(kWubi.toStdU16String());
        switcher.FocusOut(kWubi.toStdU16String());
        QCOMPARE(b.calls, (QStringList{"ready", "wubi", "keyboard-us"}));
    }

    // Before any input context exists fcitx5 has no current input method: the group's first
    // one stands for the start-up one, and focus out switches back to it.
    void fcitx5WithoutAnInputContext() {
        FakeFcitx5 fcitx5;
        QVERIFY2(fcitx5.Running(), "the fake fcitx5 did not start");
        FakeController& controller = fcitx5.controller;
        Fcitx5Backend backend(fcitx5.Client());
        QVERIFY(!backend.Ready());  // nothing waited for the answers
        QTRY_VERIFY(backend.Ready());
        QCOMPARE(controller.calls, (QStringList{"AvailableInputMethods", "CurrentInputMethodGroup",
                                                "InputMethodGroupInfo(Default)"}));
        QCOMPARE(QString::fromStdU16String(backend.StartupInputMethod()),
                 QStringLiteral("keyboard-us"));
        const auto installed = backend.InstalledInputMethods();
        QCOMPARE(installed.size(), 3u);
        QCOMPARE(QString::fromStdU16String(installed[2].uniqueName), QStringLiteral("jidian-wubi"));
        QCOMPARE(QString::fromStdU16String(installed[2].name), kWubi);

        controller.calls.clear();
        Switcher switcher(std::make_unique<Fcitx5Backend>(fcitx5.Client()), true);
        auto& switching = static_cast<Fcitx5Backend&>(switcher.backend());
        QTRY_VERIFY(switching.Ready());
        controller.calls.clear();
        switcher.FocusIn(kWubi.toStdU16String());
        QTRY_VERIFY(switching.Ready());
        switcher.FocusOut(kWubi.toStdU16String());
        // Still no input context: it is asked again at the next focus.
        switcher.FocusIn(kWubi.toStdU16String());
        QTRY_COMPARE(controller.calls,
                     (QStringList{"CurrentInputMethod", "SetCurrentIM(jidian-wubi)",
                                  "SetCurrentIM(keyboard-us)", "CurrentInputMethod",
                                  "SetCurrentIM(jidian-wubi)"}));
    }

    // Once the program's input context exists it says what it started with, which need not be
    // the group's first: that is what focus out switches back to, and it is asked only once.
    void fcitx5AsksTheInputContextAtTheFirstFocus() {
        FakeFcitx5 fcitx5;
        QVERIFY2(fcitx5.Running(), "the fake fcitx5 did not start");
        FakeController& controller = fcitx5.controller;
        controller.inputContext = true;
        controller.current = QStringLiteral("keyboard-de");
        Switcher switcher(std::make_unique<Fcitx5Backend>(fcitx5.Client()), true);
        auto& backend = static_cast<Fcitx5Backend&>(switcher.backend());
        QTRY_VERIFY(backend.Ready());
        QVERIFY(!controller.calls.contains("CurrentInputMethod"));
        controller.calls.clear();
        switcher.FocusIn(kWubi.toStdU16String());
        QTRY_VERIFY(backend.Ready());
        QCOMPARE(QString::fromStdU16String(backend.StartupInputMethod()),
                 QStringLiteral("keyboard-de"));
        switcher.FocusOut(kWubi.toStdU16String());
        switcher.FocusIn(kWubi.toStdU16String());
        switcher.FocusOut(kWubi.toStdU16String());
        QTRY_COMPARE(controller.calls,
                     (QStringList{"CurrentInputMethod", "SetCurrentIM(jidian-wubi)",
                                  "SetCurrentIM(keyboard-de)", "SetCurrentIM(jidian-wubi)",
                                  "SetCurrentIM(keyboard-de)"}));
    }

    // Without fcitx5 on the bus the backend lists nothing, and the switcher does nothing.
    void noFrameworkListsNothing() {
        const PrivateBus daemon;
        const QString address = daemon.address();
        QVERIFY2(!address.isEmpty(), "dbus-daemon did not start");
        {
            QDBusConnection client = QDBusConnection::connectToBus(address, "lonely");
            Fcitx5Backend backend(client);
            QTRY_VERIFY(backend.Ready());
            QVERIFY(backend.InstalledInputMethods().empty());
            QVERIFY(backend.StartupInputMethod().empty());
            QDBusConnection::disconnectFromBus("lonely");
        }
    }
};

// Creates a QCoreApplication only, which gives D-Bus its event loop without needing a display.
QTEST_GUILESS_MAIN(TestInputMethods)
#include "ime_test.moc"
