// The input-method switch on Linux: fcitx5's controller on D-Bus.
#pragma once

#include <QDBusConnection>
#include <QLocale>
#include <QString>

#include <memory>
#include <vector>

#include "platform/ime/InputMethod.h"

namespace platform::ime {

// Questions are sent without waiting; the answers are kept as they arrive. The
// construction asks for the installed input methods and for the current group's first one,
// which is what a new input context starts with. fcitx5 answers which input method is
// current only for an input context that exists, so that is asked when an edit box first
// has the focus, ahead of any switch; until it is answered, or where it is answered empty,
// the group's first one stands for the start-up input method.
class Fcitx5Backend : public Backend {
  public:
    explicit Fcitx5Backend(const QDBusConnection& bus = QDBusConnection::sessionBus());
    ~Fcitx5Backend() override;

    std::vector<InputMethod> InstalledInputMethods() const override;
    std::u16string StartupInputMethod() const override;
    void Activate(const std::u16string& uniqueName) override;
    void InputContextReady() override;

    // True once every answer asked for (or its error) is in.
    bool Ready() const;

  private:
    struct State;
    std::shared_ptr<State> state_;
};

bool IsFarEastLocale(const QLocale& locale);

}  // namespace platform::ime
