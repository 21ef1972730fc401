#pragma once
// The nested text document used by the chart, the set list and the particle
// and glow definitions: `[NAME]` ... `[/NAME]` sections holding `<KEY>` entries
// whose further tokens on the same line are the entry's values.
//
// Grammar (one line at a time, delimiters ":\n\t\r", comments from '#'):
// - the first token decides; a first token of 2 characters or less, or of an
//   unknown form, drops the line;
// - `<KEY>` adds an entry KEY to the current node with the rest of the line
//   as its values (checked before the bracket forms);
// - `[/...]` inside a section closes it (the name is not compared); at the
//   top level it opens a section whose name starts with '/';
// - `[NAME]` opens a section inside the current node;
// - the end of the file closes every open section.
// All name comparisons are exact and case-sensitive.
//
// Values are text; read them by index with EntryInt/EntryFloat/EntryFlag/
// EntryText, which never read past the stored values and give the caller's
// fallback for a missing entry or value.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct DataNode {
  std::string name;
  std::vector<std::string> values;
  std::vector<DataNode> children;
};

class CDataFile {
public:
  // Sections nested deeper than this are skipped with everything inside them.
  static constexpr int kMaxDepth = 64;

  CDataFile() = default;
  // Loads the whole document; a file that cannot be opened gives an empty
  // document (Opened() false).
  explicit CDataFile(const std::string& name);

  // The same grammar applied to text in memory.
  static CDataFile FromText(std::string_view text);

  bool Opened() const { return opened_; }
  const std::string& Name() const { return name_; }

  // Number of top-level sections named exactly `name`.
  int CountSections(std::string_view name) const;
  // First top-level section named `name`, or nullptr.
  const DataNode* FindSection(std::string_view name) const;
  // The index-th (from 0) top-level section named `name`, or nullptr.
  const DataNode* GetSection(std::string_view name, int index) const;
  // First child of `node` named `key`, or nullptr.
  static const DataNode* FindEntry(const DataNode& node, std::string_view key);
  static const DataNode* FindEntry(const DataNode* node, std::string_view key) {
    return node ? FindEntry(*node, key) : nullptr;
  }

  // All top-level nodes in file order.
  const std::vector<DataNode>& Sections() const { return root_.children; }

private:
  friend class DataFileBuilder;
  std::string name_;
  bool opened_ = false;
  DataNode root_;
};

// C library number conversion without its undefined cases: leading white
// space skipped, the longest valid prefix taken, 0 when there is none.
// AtoI clamps values beyond the int range to INT_MIN/INT_MAX; AtoF gives
// +-infinity for values beyond the float range.
int AtoI(std::string_view text);
float AtoF(std::string_view text);

// Value `index` of an entry, converted; `fallback` when the entry is null or
// has no such value.
int EntryInt(const DataNode* entry, std::size_t index, int fallback);
float EntryFloat(const DataNode* entry, std::size_t index, float fallback);
// True exactly when the value converts to the integer 1.
bool EntryFlag(const DataNode* entry, std::size_t index, bool fallback);
// The value's text, or nullptr.
const std::string* EntryText(const DataNode* entry, std::size_t index);
