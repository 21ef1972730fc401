// `strumvale-tool inspect config.dat`: the configuration as the game loads it.

#include "command.h"
#include "json_output.h"

#include "base/path.h"
#include "base/text.h"
#include "settings/settings.h"
#include "settings/text_reader.h"

#include <cstdio>
#include <string_view>

namespace {

using tool::Json;
using tool::PrintJson;

// True for the three input-map section words or for any int, float or string setting name; the
// comparison is exact and case-sensitive, and every setting id of each kind is scanned in turn.
bool IsConfigWord(const std::string& word) {
  if (word == "KEYMAP" || word == "JOYBUTTONMAP" || word == "JOYAXISMAP") return true;
  for (int i = 0; i < CSettings::kIntCount; ++i) {
    if (word == CSettings::Name(static_cast<SettingId>(i))) return true;
  }
  for (int i = 0; i < CSettings::kFloatCount; ++i) {
    if (word == CSettings::Name(static_cast<FloatSettingId>(i))) return true;
  }
  for (int i = 0; i < CSettings::kStringCount; ++i) {
    if (word == CSettings::Name(static_cast<StringSettingId>(i))) return true;
  }
  return false;
}

// The first token of the first line that is not a whole-line comment.
std::string FirstToken(std::span<const std::uint8_t> head) {
  // The head bytes are viewed as characters without copying; the head may end mid-line, and that
  // last partial line is still tokenised.
  std::string_view text(reinterpret_cast<const char*>(head.data()), head.size());
  while (!text.empty()) {
    // Both newline and NUL end a line; the explicit length of 2 is what keeps the NUL, since a
    // view built from the bare literal would stop at it and hold only "\n".
    std::size_t end = text.find_first_of(std::string_view("\n\0", 2));
    std::string_view line = text.substr(0, end);
    // With no terminator left, end is npos, so substr takes the rest of the text as the line and
    // text is emptied, which ends the loop after this line.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Only a line whose very first byte is '#' is skipped; an indented '#' line or an empty line
    // is tokenised and decides the result.
    if (!line.empty() && line.front() == '#') continue;
    TokenQueue tokens;
    SplitTokens(tokens, line, CSettings::kDelimiters);
    return tokens.Front();
  }
  // Reached only when the head is empty or every line in it is a whole-line comment.
  return {};
}

// Checks run in this order: the --config flag accepts any file, then the two known names match
// case-insensitively, and otherwise a .dat file is sniffed, e.g. "Options.DAT" whose first
// non-comment line begins with "KEYMAP" is accepted.
bool AcceptsConfig(const std::string& path, std::span<const std::uint8_t> head) {
  // The flag is read from tool::InspectOptions(), not from a parameter, because the accept
  // callback receives only the path and the head bytes.
  if (tool::HasFlag(tool::InspectOptions(), "--config")) return true;
  std::string name = base::ToLower(base::FileNamePart(path));
  if (name == "config.dat" || name == "default_config.dat") return true;
  return base::LowerExtension(path) == ".dat" && IsConfigWord(FirstToken(head));
}

// A bare file name has no directory part, so "config.dat" gives "./" and CSettings never receives
// an empty folder.
std::string DirectoryOf(const std::string& path) {
  std::string directory = base::DirectoryPart(path);
  return directory.empty() ? std::string("./") : directory;
}

// Loads the file through CSettings, then reports every int, float and string setting by name,
// followed by one entry per input action slot with its key, joystick button, axis and axis
// direction.
int InspectConfig(const std::string& path, const tool::Args& options) {
  std::string directory = DirectoryOf(path);
  // The file's folder is passed as both folder arguments, and no owner is given.
  CSettings settings(nullptr, directory, directory);
  // The result only sets the exit code and the "loaded" field; the settings are printed even when
  // loading fails.
  bool loaded = settings.LoadConfig(path);

  // ordered_json keeps keys in insertion order, so the output follows the order in which the
  // fields are written below.
  nlohmann::ordered_json out;
  out["file"] = path;
  out["loaded"] = loaded;
  out["usedDefaults"] = settings.UsedDefaultsFile();
  nlohmann::ordered_json ints = nlohmann::ordered_json::object();
  for (int i = 0; i < CSettings::kIntCount; ++i) {
    auto id = static_cast<SettingId>(i);
    ints[CSettings::Name(id)] = settings.GetInt(id);
  }
  out["int"] = ints;
  nlohmann::ordered_json floats = nlohmann::ordered_json::object();
  for (int i = 0; i < CSettings::kFloatCount; ++i) {
    auto id = static_cast<FloatSettingId>(i);
    floats[CSettings::Name(id)] = settings.GetFloat(id);
  }
  out["float"] = floats;
  nlohmann::ordered_json strings = nlohmann::ordered_json::object();
  for (int i = 0; i < CSettings::kStringCount; ++i) {
    auto id = static_cast<StringSettingId>(i);
    strings[CSettings::Name(id)] = settings.GetString(id);
  }
  out["string"] = strings;
  nlohmann::ordered_json slots = nlohmann::ordered_json::array();
  for (int slot = 0; slot < ACTION_COUNT; ++slot) {
    slots.push_back({{"slot", slot},
                     {"action", InputActionName(slot)},
                     {"key", settings.GetKey(slot)},
                     {"button", settings.GetJoyButton(slot)},
                     {"axis", settings.GetJoyAxis(slot)},
                     {"direction", settings.GetJoyAxisDir(slot)}});
  }
  out["slots"] = slots;
  // Values read from a file may hold any bytes; replace what is not UTF-8.
  PrintJson(out);
  // Returns 1 when LoadConfig fails, after the JSON has already been printed.
  return loaded ? 0 : 1;
}

// A namespace-scope object, so the inspector is registered during static initialisation, before
// main runs.
tool::InspectorRegistrar registrar({"configuration files (config.dat, default_config.dat; any file with --config)",
                                    AcceptsConfig, InspectConfig});

} // namespace
