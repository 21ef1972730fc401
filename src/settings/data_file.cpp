/*
 * Parses a line-based data file into a tree of DataNode: "[NAME]" opens a section, a line starting
 * "[/" closes one, and "<KEY>" adds an entry whose other tokens become its values. The file
 * constructor and FromText both split each line into tokens and feed them to DataFileBuilder one
 * line at a time. Section lookups search only the root's direct children, and entry lookups only a
 * node's direct children. The Entry helpers convert values with saturating parsers and return the
 * fallback when a value is absent.
 */
#include "settings/data_file.h"

#include "settings/text_reader.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {
// Spaces are not delimiters, so a value may contain spaces.
constexpr std::string_view kDataDelimiters = ":\n\t\r";
} // namespace

// Builds the node tree line by line. The stack holds the open sections from
// the root down; only the innermost one gains children, so the pointers to
// its ancestors stay valid.
class DataFileBuilder {
public:
  // The root sits at the bottom of the stack and is never popped, because a close tag pops only
  // while a section is open.
  explicit DataFileBuilder(DataNode& root) { open_.push_back(&root); }

  void Line(TokenQueue& tokens) {
    const std::string& first = tokens.Front();
    // Tokens of two characters or fewer, such as "[]" or "<>", cannot name anything and are
    // dropped; this also ensures first[1] exists below.
    if (first.size() <= 2) return;
    if (first.front() == '<' && first.back() == '>') {
      // Entries inside a skipped section are discarded.
      if (skippedDepth_ > 0) return;
      DataNode entry;
      entry.name = first.substr(1, first.size() - 2);
      tokens.Pop();
      entry.values.reserve(tokens.Size());
      while (!tokens.Empty()) entry.values.push_back(tokens.Take());
      open_.back()->children.push_back(std::move(entry));
      return;
    }
    // Lines starting with any other token are ignored.
    if (first.front() != '[' || first.back() != ']') return;
    bool nested = open_.size() > 1 || skippedDepth_ > 0;
    // The name after '/' is not compared, so any close tag ends the innermost open level; a close
    // tag at the top level is ignored.
    if (first[1] == '/' && nested) {
      if (skippedDepth_ > 0) {
        --skippedDepth_;
      } else {
        open_.pop_back();
      }
      return;
    }
    // A section that would take the open depth past kMaxDepth is skipped together with its
    // contents; skippedDepth_ counts the skipped levels so that their close tags are consumed.
    if (skippedDepth_ > 0 || static_cast<int>(open_.size()) > CDataFile::kMaxDepth) {
      ++skippedDepth_;
      return;
    }
    DataNode section;
    section.name = first.substr(1, first.size() - 2);
    DataNode* parent = open_.back();
    parent->children.push_back(std::move(section));
    open_.push_back(&parent->children.back());
  }

private:
  std::vector<DataNode*> open_;
  int skippedDepth_ = 0;
};

CDataFile::CDataFile(const std::string& name) : name_(name) {
  CTextReader reader;
  opened_ = reader.Open(name);
  // A file that cannot be opened leaves opened_ false and the tree empty.
  if (!opened_) return;
  DataFileBuilder builder(root_);
  TokenQueue tokens;
  for (;;) {
    reader.ReadTokens(tokens, kDataDelimiters);
    if (reader.IsEof()) break;
    if (!tokens.Empty()) builder.Line(tokens);
    tokens.Clear();
  }
  reader.Close();
}

CDataFile CDataFile::FromText(std::string_view text) {
  CDataFile file;
  file.opened_ = true;
  DataFileBuilder builder(file.root_);
  TokenQueue tokens;
  while (!text.empty()) {
    // Lines end at LF or NUL; CR is a delimiter, so CRLF line ends work as well.
    std::size_t end = text.find_first_of(std::string_view("\n\0", 2));
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Overlong lines are cut to the reader's limit, matching what reading from a file gives.
    if (line.size() > CTextReader::kMaxLineLength) line = line.substr(0, CTextReader::kMaxLineLength);
    SplitTokens(tokens, line, kDataDelimiters);
    if (!tokens.Empty()) builder.Line(tokens);
    tokens.Clear();
  }
  return file;
}

// Only top-level sections are counted.
int CDataFile::CountSections(std::string_view name) const {
  int count = 0;
  for (const DataNode& node : root_.children) {
    if (node.name == name) ++count;
  }
  return count;
}

const DataNode* CDataFile::FindSection(std::string_view name) const { return GetSection(name, 0); }

// Returns the index-th matching top-level section: with index 1, the first match decrements index
// to 0 and is passed over, and the second is returned.
const DataNode* CDataFile::GetSection(std::string_view name, int index) const {
  if (index < 0) return nullptr;
  for (const DataNode& node : root_.children) {
    if (node.name == name && index-- == 0) return &node;
  }
  return nullptr;
}

// Returns the first direct child with this name, and a nested section of that name matches too.
const DataNode* CDataFile::FindEntry(const DataNode& node, std::string_view key) {
  for (const DataNode& child : node.children) {
    if (child.name == key) return &child;
  }
  return nullptr;
}

namespace {

bool IsCSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

} // namespace

// Parses like atoi: leading C whitespace, an optional sign, then digits up to the first non-digit.
// Out-of-range results saturate, so "-99999999999" gives INT_MIN.
int AtoI(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size() && IsCSpace(text[pos])) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  // Accumulate in 64 bits and stop growing once beyond the int range.
  long long value = 0;
  constexpr long long kLimit = static_cast<long long>(INT_MAX) + 1;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    // Growth stops just past INT_MAX + 1, so the 64-bit value cannot overflow, and "-2147483648"
    // still reaches INT_MIN exactly.
    if (value <= kLimit) value = value * 10 + (text[pos] - '0');
    ++pos;
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

// strtod needs a NUL-terminated copy, and text it cannot parse gives 0. Finite doubles beyond the
// float range become infinity of the same sign.
float AtoF(std::string_view text) {
  std::string copy(text);
  double value = std::strtod(copy.c_str(), nullptr);
  if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max()) {
    return value > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
  }
  return static_cast<float>(value);
}

int EntryInt(const DataNode* entry, std::size_t index, int fallback) {
  const std::string* text = EntryText(entry, index);
  return text ? AtoI(*text) : fallback;
}

float EntryFloat(const DataNode* entry, std::size_t index, float fallback) {
  const std::string* text = EntryText(entry, index);
  return text ? AtoF(*text) : fallback;
}

// Only text that parses to exactly 1 is true, so "2" and "yes" are false.
bool EntryFlag(const DataNode* entry, std::size_t index, bool fallback) {
  const std::string* text = EntryText(entry, index);
  return text ? AtoI(*text) == 1 : fallback;
}

// A null entry or an index past the values gives null, which makes the typed getters return their
// fallback.
const std::string* EntryText(const DataNode* entry, std::size_t index) {
  if (!entry || index >= entry->values.size()) return nullptr;
  return &entry->values[index];
}
