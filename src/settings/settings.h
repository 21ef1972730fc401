#pragma once
// CSettings: the one store of the game's options (49 integer, 4 float and 2
// string settings addressed by fixed ids), the key map and the joystick maps,
// loaded from and saved to the text file "config.dat".
//
// Configuration file: one setting per line, "NAME:value" (',' also separates),
// then "KEYMAP:slot:key", "JOYBUTTONMAP:slot:button" and
// "JOYAXISMAP:slot:axis:direction" lines. Loading stops at the first line
// without tokens (a blank line, a comment line or a line of delimiters).
//
// Maps: 255 slots, each with a key code, a joystick button, a joystick axis
// and an axis direction (+1, -1, or 0 for none); -1 means unassigned. Slots
// 0..10 carry the player's actions (InputAction). A slot is bound to a button
// or to an axis, never both. Negative key, button and axis numbers are stored
// as -1 (unassigned); slots outside 0..254 are never stored to and read as -1.
//
// Built-in map defaults: buttons 0->5, 1->1, 2->0, 3->2, 4->3, 5->12, 6->14,
// 8->4, 9->9, 10->8; the whammy bar (slot 7) has direction +1 but no axis, so
// it works once the configuration file or the control menu binds an axis; slot
// 20, which carries no action, has axis 1 (kept so that files written by older
// versions of the game read and write back the same). A slot whose built-in
// binding was taken away is saved as "JOYBUTTONMAP:slot:-1" (or
// "JOYAXISMAP:slot:-1:direction" when it keeps a direction), so that the
// saved file reads back to the same maps.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

enum class SettingId : int {
  SCREENWIDTH,
  SCREENHEIGHT,
  SHOWFPS,
  FULLSCREEN,
  MASTERVOLUME,
  MUSICVOLUME,
  SFXVOLUME,
  ALLOWCDAUDIO,
  CDMUSIC,
  FSAA,
  STENCILSHADOWS,
  CUBEMAPPING,
  SPECULARMAPPING,
  REFLECTIONSPECULARMAPPING,
  NORMALMAPPING,
  SCENEREFLECTION,
  JOYSTICK,
  FORCEFEEDBACK,
  ONLINE,
  ALPHAFADE,
  POINTSPRITES,
  SPECULAR,
  ALPHAWRITE,
  FOGTABLE,
  MAXLIGHTS,
  POINTLIGHTS,
  MIPFILTER,
  CLAMPUVS,
  NORMALMODULATE,
  NORMALADDITIVE,
  MOTIONBLUR,
  GAMESPLAYED,
  DYNAMICREFLECTIONS,
  PROJECTEDSHADOWS,
  SHADOWRESOLUTION,
  GAMMARAMP,
  PARTICLEDETAIL,
  SHOWTIPS,
  VSYNC,
  RES_640X460,
  RES_800X600,
  RES_1024X768,
  RES_1152X864,
  RES_1280X1024,
  RES_1600X1200,
  RES_1280X768,
  RES_1920X1200,
  // Milliseconds the player hears the song late (judging runs that much
  // behind the song clock) and sees the highway late (it is drawn that much
  // ahead); set by the calibration screen, editable in the file.
  AUDIOOFFSET,
  VIDEOOFFSET,
  Count
};
enum class FloatSettingId : int {
  NEARCLIP,
  FARCLIP,
  FOV,
  VERSION,
  Count
};
enum class StringSettingId : int {
  GAMENAME,
  GUID,
  Count
};

// The player's actions; the value is the map slot.
enum InputAction : int {
  ACTION_GREEN,
  ACTION_RED,
  ACTION_YELLOW,
  ACTION_BLUE,
  ACTION_ORANGE,
  ACTION_STRUM_UP,
  ACTION_STRUM_DOWN,
  ACTION_WHAMMY,
  ACTION_STAR_POWER,
  ACTION_SELECT,
  ACTION_START,
  ACTION_COUNT
};

// The name the control menu shows for an action ("Green Fret", ...); an empty
// string for any other number.
const char* InputActionName(int action);

// The game's version, stamped into VERSION before the configuration is saved.
inline constexpr float kGameVersion = 1.21f;

class CHardwareInfo;

class CSettings {
public:
  static constexpr int kMapSlots = 255;
  static constexpr int kIntCount = static_cast<int>(SettingId::Count);
  static constexpr int kFloatCount = static_cast<int>(FloatSettingId::Count);
  static constexpr int kStringCount = static_cast<int>(StringSettingId::Count);
  // Delimiters of the configuration file.
  static constexpr const char* kDelimiters = ":,\n\t\r";

  // Both directories end with '/'. Defaults and the built-in maps are applied
  // here; nothing is read until LoadConfig.
  CSettings(CHardwareInfo* hardware, std::string configDirectory, std::string defaultsDirectory);

  int GetInt(SettingId id) const;
  // Raises the display-mode-changed flag when SCREENWIDTH or SCREENHEIGHT
  // actually changes.
  void SetInt(SettingId id, int value);
  float GetFloat(FloatSettingId id) const;
  void SetFloat(FloatSettingId id, float value);
  const std::string& GetString(StringSettingId id) const;
  void SetString(StringSettingId id, std::string value);

  // Returns the display-mode-changed flag and clears it.
  bool TakeModeChanged();

  // Reads `fileName`, else configDirectory + "config.dat", else (setting
  // UsedDefaultsFile) defaultsDirectory + "default_config.dat". True when
  // one of them was read. STENCILSHADOWS is 0 afterwards in every case.
  // Loading stores values directly and does not raise the mode-changed flag
  // (the display is created from the loaded values).
  bool LoadConfig(const std::string& fileName);
  // Writes configDirectory + "config.dat" through a temporary file renamed
  // over the old one. False (old file intact, the reason on stderr) when any
  // step fails. When the loaded config.dat had lines after the line that
  // stopped loading, the first save keeps that file as "config.dat.bak"
  // (and saves nothing if it cannot).
  bool SaveConfig();
  // Lines of the loaded file after the line that stopped loading that still
  // hold settings ("NAME:VALUE..." as read), which loading ignored.
  const std::vector<std::string>& IgnoredConfigLines() const { return ignoredLines_; }
  // The text SaveConfig writes.
  std::string ConfigText() const;

  // Map operations. SetJoyButton removes `button` from every slot, then binds
  // it to `slot` (clearing the slot's axis). SetJoyAxis removes the pair
  // (axis, direction) from every slot, then binds it to `slot` (clearing the
  // slot's button). SetKey removes `key` from every slot, then sets it.
  // An out-of-range slot changes nothing but the removal; a negative button,
  // axis or key removes nothing and leaves the slot unassigned.
  void SetKey(int slot, int key);
  void SetJoyButton(int slot, int button);
  void SetJoyAxis(int slot, int axis, int direction);
  void ClearJoyButton(int button);
  void ClearJoyAxis(int axis, int direction);

  // -1 for a slot outside 0..254.
  int GetKey(int slot) const;
  int GetJoyButton(int slot) const;
  int GetJoyAxis(int slot) const;
  int GetJoyAxisDir(int slot) const;

  // Turns off what the detected hardware cannot do, and on a first run
  // (UsedDefaultsFile, then cleared) first picks the resolution, FSAA,
  // ALPHAFADE and POINTLIGHTS by the performance class. Needs a detected
  // CHardwareInfo; without one nothing changes.
  void ApplyHardwareDefaults();

  bool UsedDefaultsFile() const { return usedDefaultsFile_; }
  void ClearUsedDefaultsFile() { usedDefaultsFile_ = false; }
  CHardwareInfo* Hardware() const { return hardware_; }
  const std::string& ConfigDirectory() const { return configDirectory_; }
  const std::string& DefaultsDirectory() const { return defaultsDirectory_; }

  // Names as written in the configuration file (nullptr for an invalid id).
  static const char* Name(SettingId id);
  static const char* Name(FloatSettingId id);
  static const char* Name(StringSettingId id);
  static int DefaultInt(SettingId id);
  static float DefaultFloat(FloatSettingId id);

private:
  void ApplyDefaultMaps();
  // Reads settings up to the first line without tokens; returns the lines
  // after it that hold tokens.
  std::vector<std::string> ReadConfigLines(class CTextReader& reader);
  static bool ValidSlot(int slot) { return slot >= 0 && slot < kMapSlots; }

  CHardwareInfo* hardware_;
  std::vector<std::string> ignoredLines_;
  // The loaded config.dat lost lines to loading: keep it before saving.
  bool backupBeforeSave_ = false;
  std::string configDirectory_;
  std::string defaultsDirectory_;
  std::array<int, kIntCount> ints_{};
  std::array<float, kFloatCount> floats_{};
  std::array<std::string, kStringCount> strings_;
  std::array<std::int32_t, kMapSlots> keys_{};
  std::array<std::int32_t, kMapSlots> buttons_{};
  std::array<std::int32_t, kMapSlots> axes_{};
  std::array<std::int32_t, kMapSlots> directions_{};
  bool modeChanged_ = false;
  bool usedDefaultsFile_ = false;
};
