#pragma once
// Whether this build runs under AddressSanitizer or ThreadSanitizer: there renders are several
// times slower and resident sizes mean nothing, so some tests measure less or skip a figure.

namespace lumo::testsupport {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool SanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool SanitizedBuild = true;
#else
inline constexpr bool SanitizedBuild = false;
#endif
#else
inline constexpr bool SanitizedBuild = false;
#endif

} // namespace lumo::testsupport
