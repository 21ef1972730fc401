/*
 * Runs the tsm, tsa and tsn command lines of the export tool. Run first parses the flags into the
 * exporter's stored options. It then hands Export to RunContainedExport. Export loads the input
 * through the Assimp host, with textures resolved next to the output, and builds an ExportContext
 * that prints through StderrUI. For scenes it then calls ExportScene. For characters it calls
 * HintWhenNoMeshes and then ExportCharacter. Every path ends in an exit code from exit_codes.h,
 * and usage errors print CharacterUsage.
 */
#include "character_commands.h"

#include "contained_export.h"
#include "exit_codes.h"

#include "exporters/MDLExporter/export_tmd.h"
#include "exporters/SMAExporter/export_tsa.h"
#include "exporters/SMSExporter/export_tsm.h"
#include "exporters/SceneExporter/export_tsn.h"
#include "exporters/common/text.h"
#include "exporters/hosts/assimp/assimp_scene.h"
#include "formats/binary_io.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace export_tool {

namespace {

using namespace exporters;

// Message boxes and warnings go to stderr; debug lines only with
// STRUMVALE_TRACE=1.
class StderrUI : public HostUI {
public:
  // A newline is added only when the text does not already end with one, so each message ends on
  // its own line.
  void MessageBox(const std::string& text, const std::string& caption) override {
    std::fprintf(stderr, "%s: %s%s", caption.c_str(), text.c_str(), text.empty() || text.back() != '\n' ? "\n" : "");
  }
  void ProgressCreate(const std::string&, const std::string&) override {}
  void ProgressText(const std::string&) override {}
  void ProgressDestroy() override {}
  // Tracing needs the variable to be exactly "1"; any other value keeps debug lines silent.
  void DebugPrint(const std::string& text) override {
    if (const char* trace = std::getenv("STRUMVALE_TRACE"); trace && std::strcmp(trace, "1") == 0) {
      std::fputs(text.c_str(), stderr);
    }
  }
};

struct Parsed {
  std::string input;
  std::string output;
  std::string animation;
  bool selected = false;
  bool fbxRawUnits = false; // keep an FBX file's units (default: metres)
};

bool ReadNumber(const std::string& text, float& out) {
  char* end = nullptr;
  out = std::strtof(text.c_str(), &end);
  // Valid only when the whole string was consumed; "" and "2x" both fail.
  return end != text.c_str() && *end == '\0';
}

bool ReadInt(const std::string& text, int& out) {
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  // Values outside ±100000000 are refused before the cast, so the conversion to int cannot
  // overflow.
  if (end == text.c_str() || *end != '\0' || value < -100000000 || value > 100000000) return false;
  out = static_cast<int>(value);
  return true;
}

int BadUsage(const std::string& message) {
  std::fprintf(stderr, "strumvale-export: %s\n%s", message.c_str(), CharacterUsage());
  return kExitCannotRead;
}

// Parses the flags of `kind` into its stored options. -1 when all are
// understood, else the exit code.
int ParseFlags(ExporterKind kind, const std::vector<std::string>& args, Parsed& parsed) {
  // The first two arguments are always INPUT and OUTPUT; flags start at index 2.
  if (args.size() < 2) return BadUsage("INPUT and OUTPUT are needed");
  parsed.input = args[0];
  parsed.output = args[1];
  ExportOptions& options = StoredOptions(kind);
  // These list options are cleared on every run, so earlier values cannot carry over. Other stored
  // options, such as scale, keep their values unless a flag sets them.
  options.frameRanges.clear();
  options.frameTotal = 0;
  options.prefixes.clear();
  options.tags.clear();
  const bool character = kind == ExporterKind::TSM || kind == ExporterKind::TSA;
  for (std::size_t i = 2; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A value-taking flag given last has no value, so it falls through to "unknown option".
    const bool hasValue = i + 1 < args.size();
    if (arg == "--scale" && hasValue) {
      if (!ReadNumber(args[++i], options.scale)) return BadUsage("--scale needs a number, not \"" + args[i] + "\"");
    } else if (arg == "--no-warnings") {
      options.showWarnings = false;
    } else if (arg == "--fbx-raw-units") {
      parsed.fbxRawUnits = true;
    } else if (character && arg == "--prefix" && hasValue) {
      // --prefix and --all-objects both set onlyPrefixes, so whichever comes later wins.
      options.onlyPrefixes = true;
      options.prefixText = args[++i];
      options.prefixes = SplitCommaList(options.prefixText);
    } else if (character && arg == "--all-objects") {
      options.onlyPrefixes = false;
    } else if (character && arg == "--tags" && hasValue) {
      options.onlyTags = true;
      options.tagText = args[++i];
      options.tags = SplitCommaList(options.tagText);
    } else if (character && arg == "--keep-bip") {
      options.ignoreBip = false;
    } else if (character && arg == "--no-helper-tags") {
      options.helpersAsTags = false;
    } else if (kind == ExporterKind::TSA && arg == "--frames" && hasValue) {
      options.framesText = args[++i];
      ParseFrameList(options.framesText, options.frameRanges, options.frameTotal);
      for (const FrameRange& range : options.frameRanges) {
        // For example, "10-5" parses with first 10 and last 5 and is refused here.
        if (range.first > range.last) {
          return BadUsage(Format("the frame range %d-%d runs backwards", range.first, range.last));
        }
      }
    } else if (kind == ExporterKind::TSA && arg == "--compression" && hasValue) {
      // The value must be a whole number from 0 to 90; "50.5" fails in ReadInt.
      if (!ReadInt(args[++i], options.compression) || options.compression < 0 || options.compression > 90) {
        return BadUsage("--compression needs a whole percentage from 0 to 90");
      }
    } else if (character && arg == "--animation" && hasValue) {
      parsed.animation = args[++i];
    } else if (kind == ExporterKind::TSN && arg == "--no-normals") {
      options.exportNormals = false;
    } else if (kind == ExporterKind::TSN && arg == "--no-vertex-colors") {
      options.exportVertexColors = false;
    } else if (kind == ExporterKind::TSN && arg == "--selected") {
      parsed.selected = true;
    } else {
      return BadUsage("unknown option " + arg);
    }
  }
  // -1 means "go on", since every exit code Run checks for is ≥ 0.
  return -1;
}

// Tells a user whose mesh nodes all miss the name rules how to pick them.
void HintWhenNoMeshes(const ExportContext& context) {
  SilentUI silent;
  // The selection runs on a copy with a silent UI, so its messages do not show twice when
  // ExportCharacter repeats it.
  ExportContext quiet = context;
  quiet.ui = &silent;
  CharacterNodes nodes = SelectCharacterNodes(quiet);
  if (!nodes.meshes.empty()) return;
  std::string meshes;
  // Lists every node whose evaluated object has faces at time 0, whatever its name, so the hint
  // can show the names the rules rejected.
  MySceneEnumProc all(*context.scene, false, [](INode* node) {
    const Object* object = node->EvalWorldState(0);
    return object && object->MeshFaceCount(0) > 0;
  });
  for (INode* node : all.Nodes()) meshes += (meshes.empty() ? "" : ", ") + ("\"" + node->GetName() + "\"");
  std::fprintf(stderr,
               "strumvale-export: no mesh node passes the name rules (by default names starting with \"m_\"); "
               "use --prefix or --all-objects%s%s\n",
               meshes.empty() ? "" : ". Mesh nodes in the file: ", meshes.c_str());
}

// The skinned mesh or animation of `context`; the exit code.
int ExportCharacter(ExporterKind kind, const ExportContext& context, const std::string& input) {
  HostUI& ui = *context.ui;
  ExportProgress progress(ui);
  ErrorReport errors;
  BuildResult result = BuildResult::NoData;
  std::vector<std::uint8_t> bytes;
  if (kind == ExporterKind::TSM) {
    formats::TsmFile file;
    result = BuildTsmFile(context, file, errors, progress);
    if (result == BuildResult::Built) bytes = formats::WriteTsm(file);
  } else {
    formats::TsaFile file;
    result = BuildTsaFile(context, file, errors, progress);
    if (result == BuildResult::Built) bytes = formats::WriteTsa(file);
  }
  // NoData returns before errors.Show, so nothing collected is printed in that case.
  if (result == BuildResult::NoData) {
    std::fprintf(stderr, "strumvale-export: nothing to export: no node passes the name and tag rules\n");
    return kExitNothingToExport;
  }
  // The file is written only when the build succeeded.
  const bool written = result == BuildResult::Built && formats::WriteFileAtomic(context.fileName, bytes);
  // Errors are shown before the refusal message, which points the user to "the errors above".
  errors.Show(Descriptor(kind), ui);
  if (result == BuildResult::Refused) {
    std::fprintf(stderr, "strumvale-export: refused %s: the errors above make the file unusable; %s was not written\n",
                 input.c_str(), context.fileName.c_str());
    return kExitRefused;
  }
  if (!written) {
    std::fprintf(stderr, "strumvale-export: %s was not written\n", context.fileName.c_str());
    return kExitCannotWrite;
  }
  return kExitOk;
}

// The scene of `context`; the exit code.
int ExportScene(const ExportContext& context) {
  // The same node filter the builder uses, with the selected-only flag, decides whether there is
  // anything to export.
  MySceneEnumProc list(*context.scene, context.selectedOnly, EntersModelNodeList);
  if (list.Count() == 0) {
    std::fprintf(stderr, "strumvale-export: nothing to export: %s\n",
                 context.selectedOnly ? "no node is selected (the sidecar's \"selected\" flags choose them)"
                                      : "every node is hidden, or the file has no meshes, lights or helpers");
    return kExitNothingToExport;
  }
  ExportProgress progress(*context.ui);
  ErrorReport errors;
  formats::TsnFile file;
  BuildTsnFile(context, file, errors, progress);
  // Errors are shown only after a successful write; a failed write returns first.
  if (!formats::WriteFileAtomic(context.fileName, formats::WriteTsn(file))) {
    std::fprintf(stderr, "strumvale-export: %s was not written\n", context.fileName.c_str());
    return kExitCannotWrite;
  }
  errors.Show(Descriptor(ExporterKind::TSN), *context.ui);
  return kExitOk;
}

// Reads the input and writes the file of `kind`; the exit code.
int Export(ExporterKind kind, const Parsed& parsed) {
  assimp_host::LoadOptions load;
  std::filesystem::path target(parsed.output);
  // Textures are looked for next to the output file, or in the current directory when OUTPUT has
  // no folder.
  load.textureDirectory = target.has_parent_path() ? target.parent_path().string() : ".";
  load.animation = parsed.animation;
  load.fbxUnitsToMetres = !parsed.fbxRawUnits;
  // Light-map shells are loaded only for scenes.
  load.lightMapShells = kind == ExporterKind::TSN;
  assimp_host::LoadResult loaded = assimp_host::LoadScene(parsed.input, load);
  MarkStage(kStageImported);
  if (!loaded.scene) {
    std::fprintf(stderr, "strumvale-export: %s %s: %s\n", loaded.refused ? "refused" : "cannot read",
                 parsed.input.c_str(), loaded.error.c_str());
    // A refused input and an unreadable one get different exit codes.
    return loaded.refused ? kExitRefused : kExitCannotRead;
  }
  for (const std::string& warning : loaded.warnings) std::fprintf(stderr, "warning: %s\n", warning.c_str());

  StderrUI ui;
  ExportContext context;
  context.fileName = parsed.output;
  context.scene = loaded.scene.get();
  context.ui = &ui;
  context.selectedOnly = parsed.selected;
  context.ticksPerFrame = loaded.scene->GetTicksPerFrame();
  context.options = &StoredOptions(kind);
  // Scenes skip the mesh-name hint, which only concerns the character rules.
  if (kind == ExporterKind::TSN) return ExportScene(context);
  HintWhenNoMeshes(context);
  return ExportCharacter(kind, context, parsed.input);
}

int Run(ExporterKind kind, const std::vector<std::string>& args) {
  Parsed parsed;
  // Flag errors return here, before any loading.
  if (int code = ParseFlags(kind, args, parsed); code >= 0) return code;
  return RunContainedExport(parsed.input, parsed.output, [&] { return Export(kind, parsed); });
}

} // namespace

const char* CharacterUsage() {
  return "       strumvale-export tsm INPUT OUTPUT [--scale S] [--prefix P1,P2 | --all-objects] [--tags T1,T2]\n"
         "                        [--keep-bip] [--no-helper-tags] [--fbx-raw-units]\n"
         "                        [--no-warnings]\n"
         "       strumvale-export tsa INPUT OUTPUT [the tsm options] [--animation NAME|INDEX]\n"
         "                        [--frames 0-10,20] [--compression 0..90]\n"
         "       strumvale-export tsn INPUT OUTPUT [--scale S] [--no-normals] [--no-vertex-colors] [--selected]\n"
         "                        [--fbx-raw-units] [--no-warnings]\n";
}

int RunTsm(const std::vector<std::string>& args) { return Run(ExporterKind::TSM, args); }
int RunTsa(const std::vector<std::string>& args) { return Run(ExporterKind::TSA, args); }
int RunTsn(const std::vector<std::string>& args) { return Run(ExporterKind::TSN, args); }

} // namespace export_tool
