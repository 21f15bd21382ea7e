/*
 * Builds the list of keyboard layouts in the constructor, which also notes the calling thread's
 * layout as the start-up one. The handle, written as hex text, is the key that ties the parts
 * together: LayoutId makes it, callers hand it back, and Activate turns it into a handle again
 * without searching the list.
 */
#include "KeyboardLayouts.h"

#include <windows.h>

#include <imm.h>

#include <cstdio>

namespace platform::ime {
namespace {

std::u16string LayoutId(HKL layout) {
    char16_t text[2 + 2 * sizeof(HKL) + 1] = {};
    const auto value = reinterpret_cast<std::uintptr_t>(layout);
    static const char16_t digits[] = u"0123456789ABCDEF";
    std::size_t n = 0;
    // The highest digit comes first and leading zeros stay, so the length is fixed: in a 64-bit
    // build the handle 0x04090409 becomes "0000000004090409".
    for (int shift = static_cast<int>(8 * sizeof(HKL)) - 4; shift >= 0; shift -= 4)
        text[n++] = digits[(value >> shift) & 0xF];
    return std::u16string(text, n);
}

// The name the system lists a layout under: its input method's description, or else the
// layout's own text from the registry.
std::u16string LayoutName(HKL layout) {
    wchar_t description[256] = {};
    if (ImmGetDescriptionW(layout, description, 255) > 0)
        return std::u16string(reinterpret_cast<const char16_t*>(description));
    wchar_t key[128];
    std::swprintf(key, 128, L"SYSTEM\\CurrentControlSet\\Control\\Keyboard Layouts\\%08X",
                  static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(layout) & 0xFFFF));
    wchar_t text[256] = {};
    // In bytes, one character less than the buffer, so the last one stays zero.
    DWORD size = sizeof text - sizeof(wchar_t);
    if (RegGetValueW(HKEY_LOCAL_MACHINE, key, L"Layout Text", RRF_RT_REG_SZ, nullptr, text,
                     &size) == ERROR_SUCCESS) {
        return std::u16string(reinterpret_cast<const char16_t*>(text));
    }
    return {};
}

}  // namespace

KeyboardLayoutBackend::KeyboardLayoutBackend() : startup_(LayoutId(GetKeyboardLayout(0))) {
    // With no buffer the call only returns the count, which sizes the vector for the second call.
    const int count = GetKeyboardLayoutList(0, nullptr);
    std::vector<HKL> layouts(static_cast<std::size_t>(count > 0 ? count : 0));
    if (count > 0) GetKeyboardLayoutList(count, layouts.data());
    for (HKL layout : layouts)
        installed_.push_back({LayoutId(layout), LayoutName(layout)});
}

void KeyboardLayoutBackend::Activate(const std::u16string& uniqueName) {
    std::uintptr_t value = 0;
    // The reverse of LayoutId, and it takes just what that writes: digits and upper-case A to F.
    for (char16_t c : uniqueName)
        value = value * 16 + static_cast<std::uintptr_t>(c <= u'9' ? c - u'0' : c - u'A' + 10);
    if (!uniqueName.empty()) ActivateKeyboardLayout(reinterpret_cast<HKL>(value), 0);
}

// A Far East system is one with double-byte character sets enabled, as the VCL decides it.
bool FarEastSystem() {
    return GetSystemMetrics(SM_DBCSENABLED) != 0;
}

std::unique_ptr<Backend> SystemBackend() {
    return std::make_unique<KeyboardLayoutBackend>();
}

}  // namespace platform::ime
