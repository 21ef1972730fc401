#pragma once
// The one way strumvale-tool prints JSON. Strings come from file paths and
// from names inside assets, which need not be UTF-8: bytes that are not
// valid UTF-8 are printed as U+FFFD instead of stopping the program.

#include <nlohmann/json.hpp>

#include <string>

namespace tool {

using Json = nlohmann::ordered_json;

// The document as text: `indent` spaces per level, or one line for -1.
std::string JsonText(const Json& doc, int indent = 2);
// Prints the document and a newline on stdout.
void PrintJson(const Json& doc, int indent = 2);

} // namespace tool
