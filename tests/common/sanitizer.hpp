#pragma once
// CASTEP_PREP_TEST_ASAN is defined when the tests are built with the address
// sanitizer, which GCC announces with __SANITIZE_ADDRESS__ and clang 16 only
// through __has_feature. Tests that limit the address space, or measure peak
// memory, are not built there: the sanitizer reserves terabytes of shadow
// memory and keeps freed memory in quarantine.

#if defined(__SANITIZE_ADDRESS__)
#define CASTEP_PREP_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CASTEP_PREP_TEST_ASAN 1
#endif
#endif
