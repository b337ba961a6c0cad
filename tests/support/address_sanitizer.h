// Test support: VARNEX_ADDRESS_SANITIZER is defined when the test program is
// built with AddressSanitizer, whose programs cannot start under a limit of
// address space. GCC says so by __SANITIZE_ADDRESS__, clang (before 17) only
// by __has_feature(address_sanitizer).
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define VARNEX_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VARNEX_ADDRESS_SANITIZER 1
#endif
#endif
