#pragma once
// Small text helpers of the exporter frame (case, paths and numbers are in
// base/text.h and base/path.h). Every text is a std::string of
// whatever length it needs: nothing is cut to a fixed buffer.

#include <string>
#include <string_view>
#include <vector>

namespace exporters {

// printf-style formatting into a string of the needed length.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Pieces between commas, empty pieces skipped.
std::vector<std::string> SplitCommaList(std::string_view text);

} // namespace exporters
