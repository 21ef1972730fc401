#pragma once
// Text helpers every tier uses: letter case (byte-wise, through the C
// library's toupper/tolower, so bytes above 127 pass through unchanged) and
// the saturating decimal reading of atoi.

#include <string>
#include <string_view>

namespace base {

std::string ToUpper(std::string_view text);
std::string ToLower(std::string_view text);

// Equal when the letters match in any case.
bool EqualsNoCase(std::string_view a, std::string_view b);

// The C library's decimal integer conversion: leading blanks skipped, an
// optional sign, digits up to the first non-digit; no digits gives 0. Values
// beyond the int range saturate instead of overflowing.
int ParseLeadingInt(std::string_view text);

} // namespace base
