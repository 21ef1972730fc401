// Writes the format test fixtures into a directory as seed files for the
// reader fuzzers: make_format_seeds DIR creates DIR/<format>/*.
#include "format_fixtures.h"

#include "formats/binary_io.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// Creates DIR/format when needed, then writes the bytes through WriteFileAtomic; the result is
// that write's success.
bool Save(const std::string& dir, const std::string& format, const std::string& name,
          const std::vector<std::uint8_t>& bytes) {
  std::filesystem::create_directories(dir + "/" + format);
  return formats::WriteFileAtomic(dir + "/" + format + "/" + name, bytes);
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_format_seeds DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  // The && chain stops at the first failed write, so later fixtures are not written once one
  // fails.
  bool ok = Save(dir, "tmd", "full.tmd", formats::WriteTmd(test::FixtureTmd())) &&
            Save(dir, "tsn", "full.tsn", formats::WriteTsn(test::FixtureTsn())) &&
            Save(dir, "tsm", "v2.tsm", formats::WriteTsm(test::FixtureTsm(true))) &&
            Save(dir, "tsm", "v1.tsm", formats::WriteTsm(test::FixtureTsm(false))) &&
            Save(dir, "tsa", "tags.tsa", formats::WriteTsa(test::FixtureTsa(true))) &&
            Save(dir, "tsa", "bones.tsa", formats::WriteTsa(test::FixtureTsa(false)));
  // The condition also checks ok, so a failure ends the loop, and it does not run at all if a
  // fixture above failed; versions 1 to 4 give v1.tam to v4.tam.
  for (int version = 1; version <= 4 && ok; ++version) {
    ok = Save(dir, "tam", "v" + std::to_string(version) + ".tam", formats::WriteTam(test::FixtureTam(version)));
  }
  // Exit 0 when every write succeeded and 1 otherwise; a wrong argument count has already returned
  // 2.
  return ok ? 0 : 1;
}
