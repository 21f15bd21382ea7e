#include "InputMethod.h"

#include <algorithm>
#include <utility>

namespace platform::ime {
namespace {

Switcher* gCurrent = nullptr;

// One unit's lower case, for the scripts whose case pairs lie a fixed distance apart.
char16_t Folded(char16_t c) {
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) ||
        (c >= 0x391 && c <= 0x3AB && c != 0x3A2) || (c >= 0x410 && c <= 0x42F)) {
        return static_cast<char16_t>(c + 0x20);
    }
    if (c >= 0x400 && c <= 0x40F) return static_cast<char16_t>(c + 0x50);
    if (c >= 0xFF21 && c <= 0xFF3A) return static_cast<char16_t>(c + 0x20);  // Ａ..Ｚ
    return c;
}

}  // namespace

bool SameName(const std::u16string& a, const std::u16string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char16_t x, char16_t y) { return Folded(x) == Folded(y); });
}

Switcher::Switcher(std::unique_ptr<Backend> backend, bool farEast)
    : backend_(std::move(backend)), farEast_(farEast) {}

std::vector<InputMethod> Switcher::Acting(const std::u16string& imeName) const {
    if (!farEast_ || imeName.empty()) return {};
    std::vector<InputMethod> installed = backend_->InstalledInputMethods();
    const std::u16string startup = backend_->StartupInputMethod();
    for (const InputMethod& im : installed) {
        if (SameName(im.uniqueName, startup) && SameName(im.name, imeName)) return {};
    }
    if (SameName(startup, imeName)) return {};
    return installed;
}

void Switcher::FocusIn(const std::u16string& imeName) {
    if (farEast_) backend_->InputContextReady();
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

void Switcher::FocusOut(const std::u16string& imeName) {
    if (Acting(imeName).empty()) return;
    backend_->Activate(backend_->StartupInputMethod());
}

std::unique_ptr<Switcher> Switcher::ForSystem() {
    const bool farEast = FarEastSystem();
    // Elsewhere the rules never act: ask nobody.
    std::unique_ptr<Backend> backend =
        farEast ? SystemBackend() : std::make_unique<NullBackend>();
    return std::make_unique<Switcher>(std::move(backend), farEast);
}

Switcher* Current() {
    return gCurrent;
}
void SetCurrent(Switcher* switcher) {
    gCurrent = switcher;
}

}  // namespace platform::ime
