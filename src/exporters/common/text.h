#pragma once
// Small text helpers of the exporter frame. Every text is a std::string of
// whatever length it needs: nothing is cut to a fixed buffer.

#include <string>
#include <string_view>
#include <vector>

namespace exporters {

// printf-style formatting into a string of the needed length.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

bool EqualsNoCase(std::string_view a, std::string_view b);

// The text after the last '/' and then after the last '\'.
std::string FileNamePart(std::string_view path);

// Pieces between commas, empty pieces skipped.
std::vector<std::string> SplitCommaList(std::string_view text);

// The C library's decimal integer conversion: leading blanks skipped, an
// optional sign, digits up to the first non-digit; no digits gives 0. Values
// beyond the int range saturate instead of overflowing.
int ParseLeadingInt(std::string_view text);

} // namespace exporters
