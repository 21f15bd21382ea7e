// Which sanitizer a test is built with, for the few tests that cannot run under one: a limit
// on the address space below what the sanitizer reserves, or an operator new of their own,
// which ThreadSanitizer's runtime already defines.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define BINHEX_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BINHEX_ASAN 1
#endif
#endif

#if defined(__SANITIZE_THREAD__)
#define BINHEX_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define BINHEX_TSAN 1
#endif
#endif
