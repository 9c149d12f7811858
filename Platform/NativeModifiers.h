#pragma once
// Modifier-key bits of native input events and of the current keyboard state.
#include <cstdint>

namespace lumo::NativeModifiers {

inline constexpr std::uint32_t Shift = 1u << 17;
inline constexpr std::uint32_t Control = 1u << 18;
inline constexpr std::uint32_t Option = 1u << 19;
inline constexpr std::uint32_t Command = 1u << 20;

} // namespace lumo::NativeModifiers
