// Included first in every file of the web build (cmake/WebDependencies.cmake): the parts of C++20
// that emscripten's libc++ 13 does not have yet, with the standard's names and meaning.
#pragma once
#ifdef __EMSCRIPTEN__
#ifdef __cplusplus
#include <bit>
#include <charconv>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <string>
#include <system_error>
#include <type_traits>

namespace std {

#ifndef __cpp_lib_bit_cast
template <class To, class From>
    requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>)
constexpr To bit_cast(const From& from) noexcept {
    return __builtin_bit_cast(To, from);
}
#endif

// Floating-point from_chars (general format): the longest prefix that reads as a decimal number,
// converted by strtod in the C locale the web build always runs in. No leading blanks, no "+",
// no hexadecimal, as the standard's; "inf" and "nan" are left unread.
inline from_chars_result from_chars(const char* first, const char* last, double& value) {
    const char* p = first;
    if (p != last && *p == '-') ++p;
    const char* digits = p;
    while (p != last && *p >= '0' && *p <= '9') ++p;
    bool any = p != digits;
    if (p != last && *p == '.') {
        ++p;
        const char* frac = p;
        while (p != last && *p >= '0' && *p <= '9') ++p;
        any = any || p != frac;
    }
    if (!any) return {first, errc::invalid_argument};
    if (p != last && (*p == 'e' || *p == 'E')) {
        const char* e = p + 1;
        if (e != last && (*e == '+' || *e == '-')) ++e;
        const char* expDigits = e;
        while (e != last && *e >= '0' && *e <= '9') ++e;
        if (e != expDigits) p = e;
    }
    const string text(first, p);
    char* end = nullptr;
    const double v = strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size()) return {first, errc::invalid_argument};
    if (v == HUGE_VAL || v == -HUGE_VAL) return {p, errc::result_out_of_range};
    value = v;
    return {p, errc()};
}

inline from_chars_result from_chars(const char* first, const char* last, float& value) {
    double d = 0;
    auto r = from_chars(first, last, d);
    if (r.ec == errc()) {
        if (d > 3.4028234663852886e38 || d < -3.4028234663852886e38) return {r.ptr, errc::result_out_of_range};
        value = static_cast<float>(d);
    }
    return r;
}

}  // namespace std
#endif
#endif
