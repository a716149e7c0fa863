// SCHEMATIC_ASAN is defined in an AddressSanitizer build, whichever compiler
// made it: GCC says so with __SANITIZE_ADDRESS__, clang 14 (the fuzzers'
// compiler) only through __has_feature. Code that keeps the sanitizer's
// books (poisoning, leak roots) or steps aside for it tests this.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define SCHEMATIC_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SCHEMATIC_ASAN 1
#endif
#endif
