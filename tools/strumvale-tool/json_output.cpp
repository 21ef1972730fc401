/*
 * Turns a JSON document into text at the given indent and prints it on stdout; invalid UTF-8 bytes
 * are replaced rather than thrown on, and non-ASCII text is written as UTF-8 instead of escapes.
 */
#include "json_output.h"

#include <cstdio>

namespace tool {

std::string JsonText(const Json& doc, int indent) {
  return doc.dump(indent, ' ', false, Json::error_handler_t::replace);
}

void PrintJson(const Json& doc, int indent) {
  const std::string text = JsonText(doc, indent);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
}

} // namespace tool
