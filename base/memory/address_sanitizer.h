#pragma once

// KELVANE_ASAN is defined in builds with AddressSanitizer, whichever
// compiler says so in its own way.
#if defined(__SANITIZE_ADDRESS__)
#define KELVANE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELVANE_ASAN 1
#endif
#endif
