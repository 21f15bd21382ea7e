// Switching the input method when an edit box gains and loses the focus.
//
// The rules: they act only with a Far East locale, and only for a box whose input method's
// name differs, ignoring case, from the one active when the program started. On focus in,
// the named input method is activated, or the start-up one where none has that name; on
// focus out the start-up one comes back. Where the system lists no input methods, nothing
// changes.
#pragma once

#include <QDBusConnection>
#include <QLocale>
#include <QString>

#include <memory>
#include <vector>

namespace platform::ime {

struct InputMethod {
    QString uniqueName;  // what the framework switches by
    QString name;        // what it lists the input method under
};

// The input-method framework. Answers come from what the backend knows already: a backend
// never blocks on the framework.
class Backend {
  public:
    virtual ~Backend() = default;
    virtual std::vector<InputMethod> InstalledInputMethods() const = 0;
    // The unique name of the input method that was active when the program started; empty
    // while not known.
    virtual QString StartupInputMethod() const = 0;
    virtual void Activate(const QString& uniqueName) = 0;
};

// Lists nothing: used where no framework answers.
class NullBackend : public Backend {
  public:
    std::vector<InputMethod> InstalledInputMethods() const override { return {}; }
    QString StartupInputMethod() const override { return {}; }
    void Activate(const QString&) override {}
};

// fcitx5's controller on D-Bus. The construction sends its questions without waiting; the
// answers are kept as they arrive.
class Fcitx5Backend : public Backend {
  public:
    explicit Fcitx5Backend(const QDBusConnection& bus = QDBusConnection::sessionBus());
    ~Fcitx5Backend() override;

    std::vector<InputMethod> InstalledInputMethods() const override;
    QString StartupInputMethod() const override;
    void Activate(const QString& uniqueName) override;

    // True once both answers (or their errors) are in.
    bool Ready() const;

  private:
    struct State;
    std::shared_ptr<State> state_;
};

bool IsFarEastLocale(const QLocale& locale);

class Switcher {
  public:
    Switcher(std::unique_ptr<Backend> backend, bool farEast);

    // fcitx5 where it answers, with the system locale.
    static std::unique_ptr<Switcher> ForSystem();

    void FocusIn(const QString& imeName);
    void FocusOut(const QString& imeName);

    Backend& backend() { return *backend_; }

  private:
    // The installed input methods when the rules act for this name; empty otherwise.
    std::vector<InputMethod> Acting(const QString& imeName) const;

    std::unique_ptr<Backend> backend_;
    bool farEast_;
};

// The switcher the edit boxes report to; none by default.
Switcher* Current();
void SetCurrent(Switcher* switcher);

}  // namespace platform::ime
