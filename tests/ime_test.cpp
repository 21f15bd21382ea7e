// The input-method rules with a scripted backend, and the fcitx5 backend against a fake
// fcitx5 controller on a private D-Bus daemon that the test starts itself.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMetaType>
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

const QString kWubi = QStringLiteral("中文 (简体) - 极点五笔");

extern "C" char** environ;

// A D-Bus daemon of the test's own, started with posix_spawn rather than QProcess: Qt's
// fork in a process whose D-Bus thread runs stops ThreadSanitizer.
class PrivateBus {
  public:
    PrivateBus() {
        int out[2];
        if (pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        char* argv[] = {const_cast<char*>("dbus-daemon"), const_cast<char*>("--session"),
                        const_cast<char*>("--nofork"), const_cast<char*>("--print-address=1"),
                        nullptr};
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
    pid_t pid_ = -1;
    QString address_;
};

class ScriptedBackend : public Backend {
  public:
    std::vector<InputMethod> installed;
    std::u16string startup;
    QStringList activated;

    std::vector<InputMethod> InstalledInputMethods() const override { return installed; }
    std::u16string StartupInputMethod() const override { return startup; }
    void Activate(const std::u16string& uniqueName) override {
        activated.append(QString::fromStdU16String(uniqueName));
    }
};

// One entry of AvailableInputMethods: a(ssssssb).
struct FakeEntry {
    QString uniqueName, name, nativeName, icon, label, language;
    bool configurable = false;
};

}  // namespace

Q_DECLARE_METATYPE(FakeEntry)

QDBusArgument& operator<<(QDBusArgument& arg, const FakeEntry& e) {
    arg.beginStructure();
    arg << e.uniqueName << e.name << e.nativeName << e.icon << e.label << e.language
        << e.configurable;
    arg.endStructure();
    return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, FakeEntry& e) {
    arg.beginStructure();
    arg >> e.uniqueName >> e.name >> e.nativeName >> e.icon >> e.label >> e.language >>
        e.configurable;
    arg.endStructure();
    return arg;
}

// The part of fcitx5's controller that the backend talks to.
class FakeController : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.fcitx.Fcitx.Controller1")
  public:
    QStringList switchedTo;
    QString current = QStringLiteral("keyboard-us");

  public slots:
    Q_SCRIPTABLE QList<FakeEntry> AvailableInputMethods() {
        return {{"keyboard-us", "Keyboard - English (US)", "", "input-keyboard", "en", "en", false},
                {"jidian-wubi", kWubi, "极点五笔", "fcitx-wubi", "五", "zh_CN", true}};
    }
    Q_SCRIPTABLE QString CurrentInputMethod() { return current; }
    Q_SCRIPTABLE void SetCurrentIM(const QString& name) {
        switchedTo.append(name);
        current = name;
    }
};

class TestInputMethods : public QObject {
    Q_OBJECT

  private slots:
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
        QTest::newRow("no such name: the start-up one")
            << true << "keyboard-us" << true << "Anthy" << QStringList{"keyboard-us"}
            << QStringList{"keyboard-us", "keyboard-us"};
        QTest::newRow("not a Far East locale")
            << false << "keyboard-us" << true << kWubi << none << none;
        QTest::newRow("already the start-up one")
            << true << "wubi" << true << kWubi << none << none;
        QTest::newRow("the start-up one by another case")
            << true << "wubi" << true << kWubi.toLower() << none << none;
        QTest::newRow("nothing listed") << true << "keyboard-us" << false << kWubi << none << none;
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

    void fcitx5OverDBus() {
        const PrivateBus daemon;
        const QString address = daemon.address();
        QVERIFY2(!address.isEmpty(), "dbus-daemon did not start");

        qDBusRegisterMetaType<FakeEntry>();
        qDBusRegisterMetaType<QList<FakeEntry>>();
        {
            QDBusConnection service = QDBusConnection::connectToBus(address, "fake-fcitx5");
            QVERIFY(service.isConnected());
            FakeController controller;
            QVERIFY(service.registerObject("/controller", &controller,
                                           QDBusConnection::ExportScriptableSlots));
            QVERIFY(service.registerService("org.fcitx.Fcitx5"));

            QDBusConnection client = QDBusConnection::connectToBus(address, "client");
            Fcitx5Backend backend(client);
            QVERIFY(!backend.Ready());  // nothing waited for the answers
            QTRY_VERIFY(backend.Ready());
            QCOMPARE(QString::fromStdU16String(backend.StartupInputMethod()),
                     QStringLiteral("keyboard-us"));
            const auto installed = backend.InstalledInputMethods();
            QCOMPARE(installed.size(), 2u);
            QCOMPARE(QString::fromStdU16String(installed[1].uniqueName),
                     QStringLiteral("jidian-wubi"));
            QCOMPARE(QString::fromStdU16String(installed[1].name), kWubi);

            Switcher switcher(std::make_unique<Fcitx5Backend>(client), true);
            QTRY_VERIFY(static_cast<Fcitx5Backend&>(switcher.backend()).Ready());
            switcher.FocusIn(kWubi.toStdU16String());
            QTRY_COMPARE(controller.switchedTo, QStringList{"jidian-wubi"});
            switcher.FocusOut(kWubi.toStdU16String());
            QTRY_COMPARE(controller.switchedTo, (QStringList{"jidian-wubi", "keyboard-us"}));
            QDBusConnection::disconnectFromBus("client");
            QDBusConnection::disconnectFromBus("fake-fcitx5");
        }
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

QTEST_GUILESS_MAIN(TestInputMethods)
#include "ime_test.moc"
