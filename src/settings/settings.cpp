/*
 * Holds the game's integer, float and string settings plus the key and joystick bindings of each
 * action slot, and reads and writes them as name:value lines. Constant tables give each setting
 * its file name and default, with table position equal to id. The constructor fills the defaults,
 * and LoadConfig overlays the player's file or the shipped defaults. ApplyHardwareDefaults must
 * run after CHardwareInfo::Detect to switch off what the device cannot do and to make first-run
 * choices. SaveConfig writes ConfigText atomically, first keeping a .bak copy when loading had to
 * skip lines.
 */
#include "settings/settings.h"

#include "formats/binary_io.h"
#include "platform/file_system.h"
#include "platform/trace.h"
#include "settings/data_file.h"
#include "settings/hardware_info.h"
#include "settings/text_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string_view>

namespace {

// One integer setting: its id, the exact name used in the configuration file, and the value the
// constructor starts from.
struct IntRecord {
  SettingId id;
  const char* name;
  int defaultValue;
};

struct FloatRecord {
  FloatSettingId id;
  const char* name;
  float defaultValue;
};

struct StringRecord {
  StringSettingId id;
  const char* name;
};

// The position of each record is its id; the checks below keep it that way.
constexpr IntRecord kIntTable[] = {
    {SettingId::SCREENWIDTH, "SCREENWIDTH", 1024},
    {SettingId::SCREENHEIGHT, "SCREENHEIGHT", 768},
    {SettingId::SHOWFPS, "SHOWFPS", 0},
    {SettingId::FULLSCREEN, "FULLSCREEN", 1},
    {SettingId::MASTERVOLUME, "MASTERVOLUME", 60},
    {SettingId::MUSICVOLUME, "MUSICVOLUME", 100},
    {SettingId::SFXVOLUME, "SFXVOLUME", 100},
    {SettingId::ALLOWCDAUDIO, "ALLOWCDAUDIO", 1},
    {SettingId::CDMUSIC, "CDMUSIC", 1},
    {SettingId::FSAA, "FSAA", 1},
    {SettingId::STENCILSHADOWS, "STENCILSHADOWS", 0},
    {SettingId::CUBEMAPPING, "CUBEMAPPING", 1},
    {SettingId::SPECULARMAPPING, "SPECULARMAPPING", 1},
    {SettingId::REFLECTIONSPECULARMAPPING, "REFLECTIONSPECULARMAPPING", 1},
    {SettingId::NORMALMAPPING, "NORMALMAPPING", 1},
    {SettingId::SCENEREFLECTION, "SCENEREFLECTION", 1},
    {SettingId::JOYSTICK, "JOYSTICK", 1},
    {SettingId::FORCEFEEDBACK, "FORCEFEEDBACK", 1},
    {SettingId::ONLINE, "ONLINE", 1},
    {SettingId::ALPHAFADE, "ALPHAFADE", 1},
    {SettingId::POINTSPRITES, "POINTSPRITES", 1},
    {SettingId::SPECULAR, "SPECULAR", 1},
    {SettingId::ALPHAWRITE, "ALPHAWRITE", 1},
    {SettingId::FOGTABLE, "FOGTABLE", 1},
    {SettingId::MAXLIGHTS, "MAXLIGHTS", 8},
    {SettingId::POINTLIGHTS, "POINTLIGHTS", 1},
    {SettingId::MIPFILTER, "MIPFILTER", 2},
    {SettingId::CLAMPUVS, "CLAMPUVS", 3},
    {SettingId::NORMALMODULATE, "NORMALMODULATE", 6},
    {SettingId::NORMALADDITIVE, "NORMALADDITIVE", 11},
    {SettingId::MOTIONBLUR, "MOTIONBLUR", 0},
    {SettingId::GAMESPLAYED, "GAMESPLAYED", 0},
    {SettingId::DYNAMICREFLECTIONS, "DYNAMICREFLECTIONS", 1},
    {SettingId::PROJECTEDSHADOWS, "PROJECTEDSHADOWS", 1},
    {SettingId::SHADOWRESOLUTION, "SHADOWRESOLUTION", 512},
    {SettingId::GAMMARAMP, "GAMMARAMP", 90},
    {SettingId::PARTICLEDETAIL, "PARTICLEDETAIL", 2},
    {SettingId::SHOWTIPS, "SHOWTIPS", 1},
    {SettingId::VSYNC, "VSYNC", 0},
    {SettingId::RES_640X460, "640x460", 1},
    {SettingId::RES_800X600, "800x600", 1},
    {SettingId::RES_1024X768, "1024x768", 1},
    {SettingId::RES_1152X864, "1152x864", 1},
    {SettingId::RES_1280X1024, "1280x1024", 1},
    {SettingId::RES_1600X1200, "1600x1200", 1},
    {SettingId::RES_1280X768, "1280x768", 1},
    {SettingId::RES_1920X1200, "1920x1200", 1},
    {SettingId::AUDIOOFFSET, "AUDIOOFFSET", 0},
    {SettingId::VIDEOOFFSET, "VIDEOOFFSET", 0},
};

constexpr FloatRecord kFloatTable[] = {
    {FloatSettingId::NEARCLIP, "NEARCLIP", 1.0f},
    {FloatSettingId::FARCLIP, "FARCLIP", 1000.0f},
    {FloatSettingId::FOV, "FOV", 20.0f},
    {FloatSettingId::VERSION, "VERSION", 0.0f},
};

constexpr StringRecord kStringTable[] = {
    {StringSettingId::GAMENAME, "GAMENAME"},
    {StringSettingId::GUID, "GUID"},
};

// Evaluated at compile time by the static_asserts below: record i must carry id i, so ints_[i] and
// kIntTable[i] always describe the same setting.
template <typename Record, std::size_t N>
constexpr bool InIdOrder(const Record (&table)[N]) {
  for (std::size_t i = 0; i < N; ++i) {
    if (static_cast<std::size_t>(table[i].id) != i) return false;
  }
  return true;
}

// An enum member without a record, or a surplus record, stops the build here.
static_assert(std::size(kIntTable) == CSettings::kIntCount, "every integer setting needs a record");
static_assert(std::size(kFloatTable) == CSettings::kFloatCount, "every float setting needs a record");
static_assert(std::size(kStringTable) == CSettings::kStringCount, "every string setting needs a record");
static_assert(InIdOrder(kIntTable), "integer settings table is out of order");
static_assert(InIdOrder(kFloatTable), "float settings table is out of order");
static_assert(InIdOrder(kStringTable), "string settings table is out of order");

constexpr const char* kActionNames[ACTION_COUNT] = {
    "Green Fret", "Red Fret",   "Yellow Fret",         "Blue Fret", "Orange Fret", "Strum Up",
    "Strum Down", "Whammy Bar", "Star Power Activate", "Select",    "Start",
};

// Built-in joystick bindings of the action slots; slot 20 keeps its axis
// (see settings.h).
constexpr int kDefaultButtons[ACTION_COUNT] = {5, 1, 0, 2, 3, 12, 14, -1, 4, 9, 8};
constexpr int kDefaultAxisSlot = 20;
constexpr int kDefaultAxis = 1;

// Slots at or past ACTION_COUNT have no built-in button; only slot 20 has a built-in axis, and
// only the ACTION_WHAMMY slot a built-in direction of 1.
int DefaultButton(int slot) { return slot >= 0 && slot < ACTION_COUNT ? kDefaultButtons[slot] : -1; }
int DefaultAxis(int slot) { return slot == kDefaultAxisSlot ? kDefaultAxis : -1; }
int DefaultDirection(int slot) { return slot == ACTION_WHAMMY ? 1 : 0; }

template <typename Id>
int Index(Id id) {
  return static_cast<int>(id);
}

// A string value is written as one token: characters that would cut it or
// end the line are replaced by blanks.
std::string TokenSafe(const std::string& value) {
  // Replacing rather than removing keeps the length: a value "a#b" is saved as "a b".
  std::string text = value;
  for (char& c : text) {
    if (c == '\0' || c == '#' || std::string_view(CSettings::kDelimiters).find(c) != std::string_view::npos) c = ' ';
  }
  return text;
}

} // namespace

const char* InputActionName(int action) {
  if (action < 0 || action >= ACTION_COUNT) return "";
  return kActionNames[action];
}

// Integers and floats start at their table defaults and the bindings at the built-in maps; strings
// stay empty until loaded or set.
CSettings::CSettings(CHardwareInfo* hardware, std::string configDirectory, std::string defaultsDirectory)
    : hardware_(hardware),
      configDirectory_(std::move(configDirectory)),
      defaultsDirectory_(std::move(defaultsDirectory)) {
  for (int i = 0; i < kIntCount; ++i) ints_[i] = kIntTable[i].defaultValue;
  for (int i = 0; i < kFloatCount; ++i) floats_[i] = kFloatTable[i].defaultValue;
  ApplyDefaultMaps();
}

void CSettings::ApplyDefaultMaps() {
  // No key has a built-in binding; only joystick buttons, the one axis and the whammy direction
  // do.
  keys_.fill(-1);
  for (int slot = 0; slot < kMapSlots; ++slot) {
    buttons_[slot] = DefaultButton(slot);
    axes_[slot] = DefaultAxis(slot);
    directions_[slot] = DefaultDirection(slot);
  }
}

int CSettings::GetInt(SettingId id) const {
  int i = Index(id);
  return i >= 0 && i < kIntCount ? ints_[i] : 0;
}

// modeChanged_ is raised only when the screen width or height really changes: SCREENWIDTH from
// 1024 to 800 raises it, 1024 again does not; TakeModeChanged reads and clears it.
void CSettings::SetInt(SettingId id, int value) {
  int i = Index(id);
  if (i < 0 || i >= kIntCount) return;
  int width = ints_[Index(SettingId::SCREENWIDTH)];
  int height = ints_[Index(SettingId::SCREENHEIGHT)];
  ints_[i] = value;
  if (width != ints_[Index(SettingId::SCREENWIDTH)] || height != ints_[Index(SettingId::SCREENHEIGHT)]) {
    modeChanged_ = true;
  }
}

float CSettings::GetFloat(FloatSettingId id) const {
  int i = Index(id);
  return i >= 0 && i < kFloatCount ? floats_[i] : 0.0f;
}

void CSettings::SetFloat(FloatSettingId id, float value) {
  int i = Index(id);
  if (i >= 0 && i < kFloatCount) floats_[i] = value;
}

const std::string& CSettings::GetString(StringSettingId id) const {
  // Static, so an out-of-range id still gets a reference that stays valid after the call.
  static const std::string empty;
  int i = Index(id);
  return i >= 0 && i < kStringCount ? strings_[i] : empty;
}

void CSettings::SetString(StringSettingId id, std::string value) {
  int i = Index(id);
  if (i >= 0 && i < kStringCount) strings_[i] = std::move(value);
}

bool CSettings::TakeModeChanged() {
  bool changed = modeChanged_;
  modeChanged_ = false;
  return changed;
}

// Search order: the given name, then config.dat in the configuration directory, then
// default_config.dat in the defaults directory. Settings the file does not mention keep their
// current values, since reading only overwrites what it finds.
bool CSettings::LoadConfig(const std::string& fileName) {
  CTextReader reader;
  // The player's own file is optional (the first run has none), so its
  // absence is not reported as a missing data file; the shipped defaults are.
  auto openIfThere = [&reader](const std::string& name) { return platform::FileExists(name) && reader.Open(name); };
  bool opened = openIfThere(fileName) || openIfThere(configDirectory_ + "config.dat");
  if (!opened) {
    // Set even when the defaults file also fails to open; ApplyHardwareDefaults consumes it to
    // make the first-run resolution and quality choices.
    usedDefaultsFile_ = true;
    opened = reader.Open(defaultsDirectory_ + "default_config.dat");
  }
  // Reset before reading, so a second load does not keep the previous file's ignored lines or
  // backup request.
  ignoredLines_.clear();
  backupBeforeSave_ = false;
  if (opened) {
    platform::Trace("Settings: reading %s\n", reader.Name().c_str());
    ignoredLines_ = ReadConfigLines(reader);
    const std::string loaded = platform::ResolvePath(reader.Name());
    reader.Close();
    if (!ignoredLines_.empty()) {
      std::string list;
      // At most eight ignored lines are named in the message, followed by ", ..." when there are
      // more.
      for (std::size_t i = 0; i < ignoredLines_.size() && i < 8; ++i) list += (i ? ", " : "") + ignoredLines_[i];
      if (ignoredLines_.size() > 8) list += ", ...";
      // A backup is requested only when the file read resolves to the config.dat that SaveConfig
      // overwrites; other files are not replaced by saving.
      backupBeforeSave_ = loaded == platform::ResolvePath(configDirectory_ + "config.dat");
      std::fprintf(stderr, "strumvale: %s: %zu line(s) after a blank line are ignored (%s)%s\n", loaded.c_str(),
                   ignoredLines_.size(), list.c_str(),
                   backupBeforeSave_ ? "; the file is kept as config.dat.bak when settings are saved" : "");
      platform::Trace("Settings: %zu line(s) after a blank line are ignored\n", ignoredLines_.size());
    }
  } else {
    platform::Trace("Settings: no configuration file, using built-in values\n");
  }
  // Stencil shadows are forced off whatever the file says; ApplyHardwareDefaults forces them off
  // again at its end.
  ints_[Index(SettingId::STENCILSHADOWS)] = 0;
  return opened;
}

// Each line is a name and a value. The first match among the integer, float and string tables
// wins, then KEYMAP, JOYBUTTONMAP and JOYAXISMAP lines go to the setters, and other names are
// skipped. A line with no tokens ends loading; reaching the end of the file first means nothing is
// reported as ignored. Example: "SCREENWIDTH:800" sets the width to 800, and a non-numeric value
// reads as 0 through AtoI.
std::vector<std::string> CSettings::ReadConfigLines(CTextReader& reader) {
  TokenQueue tokens;
  for (;;) {
    tokens.Clear();
    reader.ReadTokens(tokens, kDelimiters);
    if (reader.IsEof()) return {};
    if (tokens.Empty()) break;
    const std::string& name = tokens.At(0);
    bool hasValue = tokens.Size() >= 2;
    const std::string& value = tokens.At(1);

    bool matched = false;
    for (int i = 0; i < kIntCount && !matched; ++i) {
      if (name != kIntTable[i].name) continue;
      matched = true;
      // A known name with no value keeps the current value.
      if (hasValue) ints_[i] = AtoI(value);
    }
    for (int i = 0; i < kFloatCount && !matched; ++i) {
      if (name != kFloatTable[i].name) continue;
      matched = true;
      if (hasValue) floats_[i] = AtoF(value);
    }
    for (int i = 0; i < kStringCount && !matched; ++i) {
      if (name != kStringTable[i].name) continue;
      matched = true;
      if (hasValue) strings_[i] = value;
    }
    if (matched) continue;
    // Map lines go through the setters, so a binding read later takes its key, button or axis
    // direction away from any slot that held it earlier.
    if (name == "KEYMAP" && tokens.Size() >= 3) {
      SetKey(AtoI(tokens.At(1)), AtoI(tokens.At(2)));
    } else if (name == "JOYBUTTONMAP" && tokens.Size() >= 3) {
      SetJoyButton(AtoI(tokens.At(1)), AtoI(tokens.At(2)));
    } else if (name == "JOYAXISMAP" && tokens.Size() >= 4) {
      SetJoyAxis(AtoI(tokens.At(1)), AtoI(tokens.At(2)), AtoI(tokens.At(3)));
    }
  }
  // Loading stops here; what follows is only noted, so that saving does
  // not silently drop it.
  std::vector<std::string> ignored;
  // Every non-empty line after the blank line is kept, its tokens rejoined with ':', until the end
  // of the file.
  for (;;) {
    tokens.Clear();
    reader.ReadTokens(tokens, kDelimiters);
    if (!tokens.Empty()) {
      std::string line = tokens.At(0);
      for (std::size_t i = 1; i < tokens.Size(); ++i) line += ":" + tokens.At(i);
      ignored.push_back(std::move(line));
    }
    if (reader.IsEof()) return ignored;
  }
}

// Writes every setting in table order, then per slot the key, button and axis bindings that are
// set, in the same line forms ReadConfigLines accepts.
std::string CSettings::ConfigText() const {
  std::string text;
  char line[256];
  for (int i = 0; i < kIntCount; ++i) {
    std::snprintf(line, sizeof line, "%s:%d\n", kIntTable[i].name, ints_[i]);
    text += line;
  }
  for (int i = 0; i < kFloatCount; ++i) {
    std::snprintf(line, sizeof line, "%s:%g\n", kFloatTable[i].name, static_cast<double>(floats_[i]));
    text += line;
  }
  for (int i = 0; i < kStringCount; ++i) {
    text += kStringTable[i].name;
    text += ':';
    text += TokenSafe(strings_[i]);
    text += '\n';
  }
  for (int slot = 0; slot < kMapSlots; ++slot) {
    if (keys_[slot] >= 0) {
      std::snprintf(line, sizeof line, "KEYMAP:%d:%d\n", slot, keys_[slot]);
      text += line;
    }
    if (buttons_[slot] >= 0) {
      std::snprintf(line, sizeof line, "JOYBUTTONMAP:%d:%d\n", slot, buttons_[slot]);
      text += line;
    }
    if (axes_[slot] >= 0) {
      std::snprintf(line, sizeof line, "JOYAXISMAP:%d:%d:%d\n", slot, axes_[slot], directions_[slot]);
      text += line;
    }
    // A slot left without a binding is written out only where loading would
    // otherwise give it back its built-in one: -1 unbinds it when read.
    bool unbound = buttons_[slot] < 0 && axes_[slot] < 0;
    if (unbound &&
        (DefaultButton(slot) >= 0 || DefaultAxis(slot) >= 0 || directions_[slot] != DefaultDirection(slot))) {
      if (directions_[slot] == 0) {
        std::snprintf(line, sizeof line, "JOYBUTTONMAP:%d:-1\n", slot);
      } else {
        std::snprintf(line, sizeof line, "JOYAXISMAP:%d:-1:%d\n", slot, directions_[slot]);
      }
      text += line;
    }
  }
  return text;
}

// The backup copy must succeed before config.dat is replaced; if it fails nothing is written and
// backupBeforeSave_ stays set, so the next save tries the backup again.
bool CSettings::SaveConfig() {
  std::string path = platform::ResolvePath(configDirectory_ + "config.dat");
  std::string text = ConfigText();
  auto bytes = std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  if (backupBeforeSave_ && platform::FileExists(path)) {
    std::vector<std::uint8_t> previous;
    // errno is cleared so that a failure which sets none is reported as an unknown error instead
    // of a stale reason.
    errno = 0;
    if (!platform::ReadFile(path, previous) || !formats::WriteFileAtomic(path + ".bak", previous)) {
      const int reason = errno;
      std::fprintf(stderr, "strumvale: could not keep %s.bak (%s); settings are not saved\n", path.c_str(),
                   reason ? std::strerror(reason) : "unknown error");
      platform::Trace("Settings: could not keep %s.bak; settings are not saved\n", path.c_str());
      return false;
    }
    std::fprintf(stderr, "strumvale: the previous %s is kept as %s.bak\n", path.c_str(), path.c_str());
  }
  // From here on, saves in this run overwrite config.dat without touching the .bak.
  backupBeforeSave_ = false;
  errno = 0;
  if (!formats::WriteFileAtomic(path, bytes)) {
    const int reason = errno;
    std::fprintf(stderr, "strumvale: could not save the settings to %s (%s); the previous file is kept\n", path.c_str(),
                 reason ? std::strerror(reason) : "unknown error");
    platform::Trace("Settings: could not save %s; the previous file is kept\n", path.c_str());
    return false;
  }
  platform::ClearPathCache();
  return true;
}

// A key belongs to at most one slot: binding it removes it from every slot first. A negative key
// only unbinds this slot. With an invalid slot the key is still removed from other slots but bound
// nowhere.
void CSettings::SetKey(int slot, int key) {
  if (key < 0) {
    key = -1;
  } else {
    // Every slot, not only the first few: a key held by a low and a high slot
    // would otherwise lose the low one when the saved file is read back.
    for (int& k : keys_) {
      if (k == key) k = -1;
    }
  }
  if (ValidSlot(slot)) keys_[slot] = key;
}

void CSettings::ClearJoyButton(int button) {
  if (button < 0) return;
  for (int& b : buttons_) {
    if (b == button) b = -1;
  }
}

// A slot holds a button or an axis, not both: binding a button clears the slot's axis and resets
// its direction to 0. Binding -1 unbinds only this slot, because ClearJoyButton ignores negative
// buttons.
void CSettings::SetJoyButton(int slot, int button) {
  if (button < 0) button = -1;
  ClearJoyButton(button);
  if (!ValidSlot(slot)) return;
  axes_[slot] = -1;
  directions_[slot] = 0;
  buttons_[slot] = button;
}

// Only the same axis in the same direction is cleared, so one axis can drive two slots in opposite
// directions.
void CSettings::ClearJoyAxis(int axis, int direction) {
  if (axis < 0) return;
  for (int i = 0; i < kMapSlots; ++i) {
    if (axes_[i] == axis && directions_[i] == direction) {
      axes_[i] = -1;
      directions_[i] = 0;
    }
  }
}

void CSettings::SetJoyAxis(int slot, int axis, int direction) {
  if (axis < 0) axis = -1;
  ClearJoyAxis(axis, direction);
  if (!ValidSlot(slot)) return;
  buttons_[slot] = -1;
  axes_[slot] = axis;
  directions_[slot] = direction;
}

// Each getter gives -1 for a slot outside the map.
int CSettings::GetKey(int slot) const { return ValidSlot(slot) ? keys_[slot] : -1; }
int CSettings::GetJoyButton(int slot) const { return ValidSlot(slot) ? buttons_[slot] : -1; }
int CSettings::GetJoyAxis(int slot) const { return ValidSlot(slot) ? axes_[slot] : -1; }
int CSettings::GetJoyAxisDir(int slot) const { return ValidSlot(slot) ? directions_[slot] : -1; }

const char* CSettings::Name(SettingId id) {
  int i = Index(id);
  return i >= 0 && i < kIntCount ? kIntTable[i].name : nullptr;
}

const char* CSettings::Name(FloatSettingId id) {
  int i = Index(id);
  return i >= 0 && i < kFloatCount ? kFloatTable[i].name : nullptr;
}

const char* CSettings::Name(StringSettingId id) {
  int i = Index(id);
  return i >= 0 && i < kStringCount ? kStringTable[i].name : nullptr;
}

int CSettings::DefaultInt(SettingId id) {
  int i = Index(id);
  return i >= 0 && i < kIntCount ? kIntTable[i].defaultValue : 0;
}

float CSettings::DefaultFloat(FloatSettingId id) {
  int i = Index(id);
  return i >= 0 && i < kFloatCount ? kFloatTable[i].defaultValue : 0.0f;
}

namespace {

// First-run resolution and quality by performance class: class 3, for instance, gives 1024x768
// without FSAA but with alpha fade and point lights.
struct FirstRunChoice {
  int width, height, fsaa, alphaFade, pointLights;
};
// By performance class 0..4.
constexpr FirstRunChoice kFirstRun[] = {
    {640, 480, 0, 0, 0}, {640, 480, 0, 0, 0}, {800, 600, 0, 1, 0}, {1024, 768, 0, 1, 1}, {1024, 768, 1, 1, 1},
};

} // namespace

// Needs CHardwareInfo::Detect first, or each capability query shows a detection error box. Most
// steps switch a setting off when a capability is missing, and a setting turned off by one step is
// never turned back on by a later one. MAXLIGHTS, CLAMPUVS and MIPFILTER are copied from the
// hardware values, overriding the file, and PROJECTEDSHADOWS is turned on whenever the device
// supports it.
void CSettings::ApplyHardwareDefaults() {
  if (!hardware_) return;
  const CHardwareInfo& hw = *hardware_;
  auto set = [this](SettingId id, int value) { SetInt(id, value); };
  auto off = [this](std::initializer_list<SettingId> ids) {
    for (SettingId id : ids) SetInt(id, 0);
  };
  auto has = [&hw](int flag) { return hw.GetCapability(flag); };
  auto value = [&hw](int index) { return hw.GetCapabilityValue(index); };

  // Only after LoadConfig fell back to the defaults file; clearing the flag keeps the player's
  // choices on a later call.
  if (usedDefaultsFile_) {
    usedDefaultsFile_ = false;
    // Clamped so the table index stays within 0..4 whatever the class returns.
    int performance = std::clamp(hw.PerformanceClass(), 0, 4);
    const FirstRunChoice& choice = kFirstRun[performance];
    set(SettingId::SCREENWIDTH, choice.width);
    set(SettingId::SCREENHEIGHT, choice.height);
    set(SettingId::FSAA, choice.fsaa);
    set(SettingId::ALPHAFADE, choice.alphaFade);
    set(SettingId::POINTLIGHTS, choice.pointLights);
    set(SettingId::SPECULAR, 1);
  }
  // GetWindowsClass returns 8, so this step never turns CD audio off here.
  const int windowsClass = hw.GetWindowsClass();
  if (windowsClass == 0 || windowsClass == 1 || windowsClass == 2) off({SettingId::ALLOWCDAUDIO});
  if (!has(CAP_MODULATE_ALPHA_ADD_COLOR)) {
    off({SettingId::SCENEREFLECTION, SettingId::CUBEMAPPING, SettingId::SPECULARMAPPING,
         SettingId::REFLECTIONSPECULARMAPPING});
  }
  set(SettingId::SHADOWRESOLUTION, std::min(GetInt(SettingId::SHADOWRESOLUTION), value(VALUE_SHADOW_RESOLUTION)));
  if (!has(CAP_PROJECTED_TEXTURES)) off({SettingId::SCENEREFLECTION});
  if (!has(CAP_RENDER_TO_TEXTURE))
    off({SettingId::DYNAMICREFLECTIONS, SettingId::SCENEREFLECTION, SettingId::MOTIONBLUR});
  if (value(VALUE_MAX_TEXTURES) < 2)
    off({SettingId::SCENEREFLECTION, SettingId::NORMALMAPPING, SettingId::CUBEMAPPING});
  if (!has(CAP_REFLECTION_SPECULAR_MASK)) off({SettingId::REFLECTIONSPECULARMAPPING});
  if (!has(CAP_SPECULAR_MAP)) off({SettingId::SPECULARMAPPING});
  if (value(VALUE_MAX_STAGES) < 3) off({SettingId::NORMALMAPPING, SettingId::REFLECTIONSPECULARMAPPING});
  if (value(VALUE_MAX_STAGES) < 2) {
    off({SettingId::SCENEREFLECTION, SettingId::CUBEMAPPING, SettingId::SPECULARMAPPING,
         SettingId::REFLECTIONSPECULARMAPPING});
  }
  // Without the 4x operation, the normal-map modulate setting becomes 5 when 2x exists, else 4,
  // replacing the file's value.
  if (!has(CAP_MODULATE_4X)) set(SettingId::NORMALMODULATE, has(CAP_MODULATE_2X) ? 5 : 4);
  if (!has(CAP_ADD_SMOOTH)) set(SettingId::NORMALADDITIVE, 7);
  if (!has(CAP_ADDITIVE_BLENDING) || !has(CAP_DOT_PRODUCT_3)) off({SettingId::NORMALMAPPING});
  if (!has(CAP_CUBE_MAPS)) off({SettingId::CUBEMAPPING});
  if (!has(CAP_STENCIL_SHADOWS)) off({SettingId::STENCILSHADOWS});
  if (!has(CAP_BLEND_FACTOR_ALPHA)) off({SettingId::ALPHAFADE});
  if (!has(CAP_ALPHA_TEST_GREATER)) off({SettingId::ALPHAWRITE});
  if (!has(CAP_TABLE_FOG)) off({SettingId::FOGTABLE});
  if (!has(CAP_POINT_SPRITES)) off({SettingId::POINTSPRITES});
  set(SettingId::MAXLIGHTS, value(VALUE_MAX_LIGHTS));
  set(SettingId::CLAMPUVS, value(VALUE_CLAMP_ADDRESS));
  set(SettingId::MIPFILTER, value(VALUE_MIP_FILTER));
  set(SettingId::PROJECTEDSHADOWS, 1);
  // Projected shadows need render-to-texture and at least one of the two projected-shadow
  // variants; this overrides the 1 set just above.
  if (!has(CAP_RENDER_TO_TEXTURE) || (!has(CAP_PROJECTED_SHADOWS_A) && !has(CAP_PROJECTED_SHADOWS_B))) {
    off({SettingId::PROJECTEDSHADOWS});
  }
  // Stencil shadows always end up off, whatever the hardware supports.
  off({SettingId::STENCILSHADOWS});
}
