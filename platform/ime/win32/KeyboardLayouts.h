// The input-method switch on Windows: the installed keyboard layouts, each listed under its
// input method's description (or else its layout text), activated by ActivateKeyboardLayout.
#pragma once

#include <vector>

#include "platform/ime/InputMethod.h"

namespace platform::ime {

// Lists the layouts once, when it is made; a layout's unique name is its handle in hex.
class KeyboardLayoutBackend : public Backend {
  public:
    KeyboardLayoutBackend();
    std::vector<InputMethod> InstalledInputMethods() const override { return installed_; }
    std::u16string StartupInputMethod() const override { return startup_; }
    void Activate(const std::u16string& uniqueName) override;

  private:
    std::u16string startup_;
    std::vector<InputMethod> installed_;
};

}  // namespace platform::ime
