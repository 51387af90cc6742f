// Included ahead of every source of the page's build: the C++ library that
// ships with Debian's Emscripten 3.1.6 predates std::bit_cast, which the
// engine uses. Where the library lacks it, it is supplied here from the
// compiler's built-in, with the standard's constraints.
#pragma once

#ifdef __cplusplus
#include <bit>
#include <type_traits>

#if !defined(__cpp_lib_bit_cast)
namespace std {

template <class To, class From>
  requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>)
constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}

}  // namespace std
#endif
#endif
