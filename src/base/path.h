#pragma once
// The parts of a path. Both '/' and '\' separate components: the game's data
// names use either.

#include <string>
#include <string_view>

namespace base {

// Up to and including the last separator; "" when there is none.
std::string DirectoryPart(std::string_view path);
// After the last separator; the whole path when there is none.
std::string FileNamePart(std::string_view path);
// The extension of the file name with its '.', lower-cased; "" when the file
// name has no '.'.
std::string LowerExtension(std::string_view path);

} // namespace base
