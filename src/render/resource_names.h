#pragma once
// Names of resources: upper-casing, the three-letter extension test the
// materials use, and the normalised keys of the resource manager.

#include <string>
#include <string_view>

namespace render {

// The last three characters of a name, upper-cased ("" for shorter names).
std::string Extension3(std::string_view name);

// The key of a resource name:
// 1. a non-empty name that does not open as given and has no ':' after its
//    first character (a drive letter) and does not start with '/' gets
//    `gameFolder` in front;
// 2. upper-cased;
// 3. '\' becomes '/', then "//" becomes "/" until none is left.
// The key is also the path the loaders open.
std::string NormalizeKey(std::string_view name, std::string_view gameFolder);

} // namespace render
