// The input-method switch on Linux: fcitx5's controller on D-Bus.
#pragma once

#include <QDBusConnection>
#include <QLocale>
#include <QString>

#include <memory>
#include <vector>

#include "platform/ime/InputMethod.h"

namespace platform::ime {

// The construction sends its questions without waiting; the answers are kept as they
// arrive.
class Fcitx5Backend : public Backend {
  public:
    explicit Fcitx5Backend(const QDBusConnection& bus = QDBusConnection::sessionBus());
    ~Fcitx5Backend() override;

    std::vector<InputMethod> InstalledInputMethods() const override;
    std::u16string StartupInputMethod() const override;
    void Activate(const std::u16string& uniqueName) override;

    // True once both answers (or their errors) are in.
    bool Ready() const;

  private:
    struct State;
    std::shared_ptr<State> state_;
};

bool IsFarEastLocale(const QLocale& locale);

}  // namespace platform::ime
