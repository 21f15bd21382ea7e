// Switching the input method when an edit box gains and loses the focus.
//
// The rules: they act only with a Far East locale, and only for a box whose input method's
// name differs, ignoring case, from the one active when the program started. On focus in,
// the named input method is activated, or the start-up one where none has that name; on
// focus out the start-up one comes back. Where the system lists no input methods, nothing
// changes.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace platform::ime {

struct InputMethod {
    std::u16string uniqueName;  // what the system switches by
    std::u16string name;        // what it lists the input method under
};

// The system's input methods. Answers come from what the backend knows already: a backend
// never blocks on the system.
class Backend {
  public:
    virtual ~Backend() = default;
    virtual std::vector<InputMethod> InstalledInputMethods() const = 0;
    // The unique name of the input method that was active when the program started; empty
    // while not known.
    virtual std::u16string StartupInputMethod() const = 0;
    virtual void Activate(const std::u16string& uniqueName) = 0;
    // An edit box has just gained the focus, so the program's input context exists: what
    // only that context knows, such as the input method it started with, can be asked now.
    // Called before the rules look at the start-up input method.
    virtual void InputContextReady() {}
};

// Lists nothing: used where no framework answers.
class NullBackend : public Backend {
  public:
    std::vector<InputMethod> InstalledInputMethods() const override { return {}; }
    std::u16string StartupInputMethod() const override { return {}; }
    void Activate(const std::u16string&) override {}
};

// Whether two names are the same, ignoring the case of Latin, Greek and Cyrillic letters
// and of the full-width Latin ones.
bool SameName(const std::u16string& a, const std::u16string& b);

class Switcher {
  public:
    Switcher(std::unique_ptr<Backend> backend, bool farEast);

    // The system's input methods, with the system's locale.
    static std::unique_ptr<Switcher> ForSystem();

    void FocusIn(const std::u16string& imeName);
    void FocusOut(const std::u16string& imeName);

    Backend& backend() { return *backend_; }

  private:
    // The installed input methods when the rules act for this name; empty otherwise.
    std::vector<InputMethod> Acting(const std::u16string& imeName) const;

    std::unique_ptr<Backend> backend_;
    bool farEast_;
};

// Supplied by the system's backend: whether the system is a Far East one, and the backend
// that lists and switches its input methods.
bool FarEastSystem();
std::unique_ptr<Backend> SystemBackend();

// The switcher the edit boxes report to; none by default.
Switcher* Current();
void SetCurrent(Switcher* switcher);

}  // namespace platform::ime
