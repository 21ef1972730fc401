// Loads arbitrary bytes as a sectioned data file and walks the result; the
// file reader and the in-memory parser must agree.

#include "fuzz_file.h"

#include "settings/data_file.h"

#include <cstdlib>
#include <string_view>

namespace {

// Compares two trees recursively by name, value list and children, in order. A differing child
// count returns false before any child is indexed.
bool Same(const DataNode& a, const DataNode& b) {
  if (a.name != b.name || a.values != b.values || a.children.size() != b.children.size()) return false;
  for (std::size_t i = 0; i < a.children.size(); ++i) {
    if (!Same(a.children[i], b.children[i])) return false;
  }
  return true;
}

void Walk(const DataNode& node) {
  // The loop runs one past the last value, so each Entry reader is also asked for an index with no
  // value and must fall back to the default given.
  for (std::size_t i = 0; i < node.values.size() + 1; ++i) {
    EntryInt(&node, i, 0);
    EntryFloat(&node, i, 0.0f);
    EntryFlag(&node, i, false);
  }
  for (const DataNode& child : node.children) Walk(child);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string path = fuzz::WriteScratch("input.dat", data, size);
  CDataFile file(path);
  if (!file.Opened()) std::abort();
  for (const DataNode& section : file.Sections()) {
    Walk(section);
    file.CountSections(section.name);
    CDataFile::FindEntry(section, "NAME");
  }
  // Parses the same raw bytes straight from memory. Any difference in section count or in any
  // section tree from the file reader aborts.
  CDataFile parsed = CDataFile::FromText(std::string_view(reinterpret_cast<const char*>(data), size));
  if (parsed.Sections().size() != file.Sections().size()) std::abort();
  for (std::size_t i = 0; i < parsed.Sections().size(); ++i) {
    if (!Same(parsed.Sections()[i], file.Sections()[i])) std::abort();
  }
  return 0;
}
