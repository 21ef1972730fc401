// strumvale-export: the exporters on real 3D files.
//
//   strumvale-export tmd INPUT OUTPUT [options]   (see --help)
//   strumvale-export matprops add|remove|show INPUT MATERIAL
//
// Exit codes (every subcommand, see exit_codes.h): 0 success; 1 the target
// cannot be written (matprops: a warning, nothing changed); 2 the input
// cannot be read, or bad usage; 3 nothing to export; 4 refused (values the
// game cannot load, or the importer crashed reading the input).

#include "base/file_io.h"
#include "character_commands.h"
#include "contained_export.h"
#include "exit_codes.h"
#include "exporters/MDLExporter/export_tmd.h"
#include "exporters/MDLExporter/game_limits.h"
#include "exporters/hosts/assimp/assimp_scene.h"
#include "formats/binary_io.h"
#include "plugins/attributes/kivrel.h"

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace exporters;

using export_tool::kExitCannotRead;
using export_tool::kExitCannotWrite;
using export_tool::kExitNothingToExport;
using export_tool::kExitOk;
using export_tool::kExitRefused;

// Address space the tool may use: a hostile file then fails an allocation
// (Assimp reports it) instead of taking the machine's memory. Not set under
// the address sanitizer, which reserves far more.
constexpr rlim_t kMaxAddressSpace = rlim_t{6} << 30;

// Message boxes go to stderr; the progress window is a bar on stderr that
// appears once an export has run for more than a moment.
class ConsoleUI : public HostUI {
public:
  // The bar is cleared first so the message starts on an empty line; a newline is added only when
  // the text lacks one, so empty text still ends the line.
  void MessageBox(const std::string& text, const std::string& caption) override {
    ClearBar();
    std::fprintf(stderr, "%s: %s%s", caption.c_str(), text.c_str(), text.empty() || text.back() != '\n' ? "\n" : "");
  }
  // Both clocks restart here, so the bar stays hidden for the first 500 ms of each phase; the
  // title is ignored, and the first text usually draws nothing because it falls inside that pause.
  void ProgressCreate(const std::string&, const std::string& text) override {
    start_ = Clock::now();
    lastDraw_ = start_;
    ProgressText(text);
  }
  void ProgressText(const std::string& text) override {
    if (!isatty(STDERR_FILENO)) return;
    auto now = Clock::now();
    // Draws only when stderr is a terminal, at least 500 ms after ProgressCreate and at most every
    // 100 ms: calls at 600 ms and 650 ms draw once, and the second is dropped.
    if (now - start_ < std::chrono::milliseconds(500) || now - lastDraw_ < std::chrono::milliseconds(100)) return;
    lastDraw_ = now;
    DrawBar(text);
  }
  void ProgressDestroy() override { ClearBar(); }
  // Assimp's progress while the file loads (0..1, or −1 when unknown).
  void LoadProgress(float fraction) {
    if (!isatty(STDERR_FILENO)) return;
    auto now = Clock::now();
    if (now - start_ < std::chrono::milliseconds(500) || now - lastDraw_ < std::chrono::milliseconds(100)) return;
    lastDraw_ = now;
    // A fraction outside 0..1, such as the −1 for unknown progress, draws the text with an empty
    // bar; 0.456 is truncated to "45%".
    if (fraction >= 0.0f && fraction <= 1.0f) {
      DrawBar("Reading the file " + std::to_string(static_cast<int>(fraction * 100.0f)) + "%");
    } else {
      DrawBar("Reading the file");
    }
  }
  void DebugPrint(const std::string& text) override {
    // Traces are printed only when STRUMVALE_TRACE is exactly "1", written as given with no
    // newline added.
    if (const char* trace = std::getenv("STRUMVALE_TRACE"); trace && std::strcmp(trace, "1") == 0) {
      std::fputs(text.c_str(), stderr);
    }
  }

private:
  using Clock = std::chrono::steady_clock;

  // The percentage is read from the digits just before the last '%': "Reading the file 45%" gives
  // 45, and 45 * 30 / 100 = 13 '#' cells; text with no digits before the '%' keeps an empty bar.
  void DrawBar(std::string text) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    int percent = -1;
    std::size_t sign = text.rfind('%');
    if (sign != std::string::npos) {
      std::size_t digits = text.find_last_not_of("0123456789", sign - 1);
      digits = digits == std::string::npos ? 0 : digits + 1;
      if (digits < sign) percent = std::atoi(text.c_str() + digits);
    }
    constexpr int kWidth = 30;
    std::string bar(kWidth, ' ');
    // std::min caps the filled cells at 30, so a text reporting 150% fills the bar without
    // overrunning it.
    if (percent >= 0) std::fill_n(bar.begin(), std::min(kWidth, percent * kWidth / 100), '#');
    // Cutting to 57 characters plus "..." keeps the line at 93 columns, which is what ClearBar's
    // 94 blanks rely on to erase it.
    if (text.size() > 60) text = text.substr(0, 57) + "..."; // only the console line is shortened
    std::fprintf(stderr, "\r[%s] %-60s", bar.c_str(), text.c_str());
    std::fflush(stderr);
    drawn_ = true;
  }

  void ClearBar() {
    // Nothing is printed when no bar was drawn, so quick exports and non-terminal stderr get no
    // blank line.
    if (!drawn_) return;
    std::fprintf(stderr, "\r%*s\r", 94, "");
    drawn_ = false;
  }

  // Set at construction, so LoadProgress calls made before any ProgressCreate still wait out the
  // 500 ms.
  Clock::time_point start_ = Clock::now();
  Clock::time_point lastDraw_ = start_;
  bool drawn_ = false;
};

// Goes to stderr and is printed on every bad-usage path, each of which returns kExitCannotRead;
// the tsm, tsa and tsn lines are appended.
void Usage() {
  std::fprintf(stderr,
               "usage: strumvale-export tmd INPUT OUTPUT [options]\n"
               "       strumvale-export matprops add|remove|show INPUT MATERIAL\n"
               "       strumvale-export --help\n%s",
               export_tool::CharacterUsage());
}

// Goes to stdout, and main returns kExitOk after it.
void Help() {
  std::printf(
      "strumvale-export: turns 3D files into the game's model files.\n"
      "\n"
      "usage: strumvale-export tmd INPUT OUTPUT [options]\n"
      "       strumvale-export matprops add|remove|show INPUT MATERIAL\n"
      "%s"
      "\n"
      "tmd writes INPUT as a static model (.tmd): its meshes, materials, texture\n"
      "names, lights, helpers (empty nodes) and the sidecar's splines. tsm, tsa and\n"
      "tsn write a skinned mesh, a skinned animation and a scene.\n"
      "INPUT formats: glTF (.gltf, .glb), FBX, OBJ (with its .mtl), 3DS, Collada (.dae).\n"
      "The sidecar INPUT.strumvale.json adds material properties, splines, user text\n"
      "and the hidden and selected flags (docs/sidecar.md).\n"
      "\n"
      "Options:\n"
      "  --scale S          the model's scale, a number above 0 (default 1); the game\n"
      "                     multiplies every position by it\n"
      "  --no-normals       write no normals\n"
      "  --preserve-order   keep vertices in face-corner order (morph sources), merging\n"
      "                     equal positions\n"
      "  --no-merge         with --preserve-order: one vertex per face corner; given\n"
      "                     alone it implies --preserve-order\n"
      "  --selected         export only nodes the sidecar marks \"selected\": true\n"
      "  --fbx-raw-units    keep an FBX file's units (default: converted to metres\n"
      "                     from its UnitScaleFactor)\n"
      "  --copy-textures    copy the external textures that are found next to OUTPUT\n"
      "  --overwrite-textures  replace texture files that already exist next to OUTPUT\n"
      "  --time-limit S     cancel reading INPUT after S seconds (default 120)\n"
      "  --no-warnings      print no warnings\n"
      "  --help             this text\n"
      "\n"
      "Textures: the model stores texture file names without folders; the game looks\n"
      "for them in the model's folder. Images stored inside INPUT are written next to\n"
      "OUTPUT after the model is written (an existing file of the same name is kept\n"
      "and named in a warning unless --overwrite-textures). External textures stay\n"
      "where they are unless --copy-textures; those not found beside INPUT are named\n"
      "in a warning. The game loads PNG, JPEG, BMP, TGA and DDS images.\n"
      "\n"
      "Warnings (on stderr) name what is dropped or cannot be expressed: points and\n"
      "lines, unsupported texture formats, normal and height maps, light types the\n"
      "game lacks, sidecar entries that match nothing. A summary line follows a\n"
      "successful export on stdout.\n"
      "\n"
      "INPUT is read and exported in a process of its own: a file that crashes the\n"
      "importer is refused (exit code 4) and leaves no file behind.\n"
      "\n"
      "Exit codes (tmd, tsm, tsa and tsn alike):\n"
      "  0  the file was written\n"
      "  1  OUTPUT (or a texture) cannot be written; the reason is printed\n"
      "  2  INPUT cannot be read (missing, empty, truncated, not a 3D file, past\n"
      "     --time-limit), or bad usage\n"
      "  3  nothing to export (nothing selected, every node hidden, no node passes\n"
      "     the name rules)\n"
      "  4  refused: INPUT holds values the game cannot load (non-finite numbers, more\n"
      "     than 65536 vertices in one model, the errors tsm and tsa list such as\n"
      "     duplicate bone names), or the importer crashed reading it; nothing is\n"
      "     written\n"
      "\n"
      "matprops edits the engine material properties of one material in INPUT's\n"
      "sidecar: add (exit 1 when present), remove and show (exit 1 when absent).\n",
      export_tool::CharacterUsage());
}

// Ends the program with a message when an import runs past its time: Assimp
// checks its deadline only between steps, and a step may not end.
class ImportWatchdog {
public:
  // The thread starts in the initialiser list, so thread_ must stay the last member: input_,
  // mutex_, wake_ and done_ are then already constructed when Watch runs.
  ImportWatchdog(double seconds, std::string input)
      : input_(std::move(input)), thread_([this, seconds] { Watch(seconds); }) {}
  // Setting done_ under the lock and notifying lets Watch's predicate see it and return; join then
  // waits, so a finished import never ends the program.
  ~ImportWatchdog() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  ImportWatchdog(const ImportWatchdog&) = delete;
  ImportWatchdog& operator=(const ImportWatchdog&) = delete;

private:
  void Watch(double seconds) {
    std::unique_lock lock(mutex_);
    // The predicate form returns true once done_ is set, even after a spurious wakeup, and false
    // only when the full time passed without it.
    if (wake_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return done_; })) return;
    std::fprintf(stderr, "\nstrumvale-export: cannot read %s: the import did not finish within %g seconds\n",
                 input_.c_str(), seconds);
    std::fflush(stderr);
    // _Exit ends at once, with no destructors or atexit handlers, because the import thread may be
    // stuck inside a step; under RunContainedExport this is a normal exit with code 2, which is
    // passed through.
    std::_Exit(kExitCannotRead);
  }

  std::string input_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  std::thread thread_;
};

struct TmdArguments {
  std::string input;
  std::string output;
  bool selected = false;
  bool fbxRawUnits = false;
  bool copyTextures = false;
  bool overwriteTextures = false;
  bool warnings = true;
  double timeLimit = 120.0; // seconds for the import
};

// Parses the tmd arguments into `arguments` and the stored options; a
// message and false for anything it does not take.
bool ParseTmdArguments(const std::vector<std::string>& args, TmdArguments& arguments, ExportOptions& options) {
  // Every argument not starting with "--" is collected here, and exactly two are required: INPUT,
  // then OUTPUT.
  std::vector<std::string> positional;
  bool preserveOrder = false, noMerge = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--scale") {
      if (i + 1 >= args.size()) {
        std::fprintf(stderr, "strumvale-export: --scale needs a number\n");
        return false;
      }
      const std::string& text = args[++i];
      char* end = nullptr;
      errno = 0;
      const float scale = std::strtof(text.c_str(), &end);
      // Rejects an empty value, trailing text such as "2x", inf or nan, zero or negatives, and
      // ERANGE, so "1e-50", which underflows, is refused as well.
      if (end == text.c_str() || *end != '\0' || !std::isfinite(scale) || scale <= 0.0f || errno == ERANGE) {
        std::fprintf(stderr, "strumvale-export: --scale needs a finite number above 0, not \"%s\"\n", text.c_str());
        return false;
      }
      options.scale = scale;
    } else if (arg == "--time-limit") {
      char* end = nullptr;
      // A missing value leaves end null, and an empty one parses as 0, so both fail the check
      // below.
      const double seconds = i + 1 < args.size() ? std::strtod(args[i + 1].c_str(), &end) : 0.0;
      if (!end || *end != '\0' || !std::isfinite(seconds) || seconds <= 0.0) {
        std::fprintf(stderr, "strumvale-export: --time-limit needs a number of seconds above 0\n");
        return false;
      }
      arguments.timeLimit = seconds;
      // The value is consumed only after it has been checked.
      ++i;
    } else if (arg == "--no-normals") {
      options.exportNormals = false;
    } else if (arg == "--preserve-order") {
      preserveOrder = true;
    } else if (arg == "--no-merge") {
      noMerge = true;
    } else if (arg == "--no-warnings") {
      arguments.warnings = false;
    } else if (arg == "--selected") {
      arguments.selected = true;
    } else if (arg == "--fbx-raw-units") {
      arguments.fbxRawUnits = true;
    } else if (arg == "--copy-textures") {
      arguments.copyTextures = true;
    } else if (arg == "--overwrite-textures") {
      arguments.overwriteTextures = true;
    } else if (arg.starts_with("--")) {
      std::fprintf(stderr, "strumvale-export: unknown option %s\n", arg.c_str());
      return false;
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 2) {
    std::fprintf(stderr, "strumvale-export: tmd needs INPUT and OUTPUT\n");
    return false;
  }
  arguments.input = positional[0];
  arguments.output = positional[1];
  // Merging is a choice of the order-preserving path; --no-merge alone asks
  // for it.
  options.preserveVertexOrder = preserveOrder || noMerge;
  options.mergeVertices = !noMerge;
  options.showWarnings = arguments.warnings;
  return true;
}

// equivalent() is tried only when b exists and also catches hard links and different spellings of
// one file; otherwise the weakly canonical forms are compared, which also works for an OUTPUT that
// does not exist yet.
bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  if (std::filesystem::exists(b, ec) && std::filesystem::equivalent(a, b, ec)) return true;
  const auto canonicalA = std::filesystem::weakly_canonical(a, ec);
  const auto canonicalB = std::filesystem::weakly_canonical(b, ec);
  return !ec && canonicalA == canonicalB;
}

// Same rule as in contained_export.cpp, but it returns a path: "." for a bare file name.
std::filesystem::path FolderOf(const std::string& path) {
  std::filesystem::path p(path);
  return p.has_parent_path() ? p.parent_path() : std::filesystem::path(".");
}

// Why `path` cannot be written, as well as it can be told.
std::string WriteFailureReason(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path folder = FolderOf(path);
  // The checks run from most to least specific, and the last answer is only a guess when none of
  // them fits.
  if (std::filesystem::is_directory(path, ec)) return "it is a folder";
  if (!std::filesystem::exists(folder, ec)) return "the folder " + folder.string() + " does not exist";
  if (!std::filesystem::is_directory(folder, ec)) return folder.string() + " is not a folder";
  // errno here comes from the access call that just failed, for example a permission error on the
  // folder.
  if (::access(folder.c_str(), W_OK) != 0)
    return std::string(std::strerror(errno)) + " (folder " + folder.string() + ")";
  // An existing file that cannot be written reports its own errno; a file that does not exist yet
  // skips this check.
  if (::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), W_OK) != 0) {
    return std::string(std::strerror(errno));
  }
  return "the write failed (is the disk full?)";
}

// External textures: named when they are missing, copied next to the output
// on request. Returns false (with a message) when a copy cannot be written.
bool HandleExternalTextures(const assimp_host::LoadResult& loaded, const TmdArguments& arguments,
                            std::vector<std::string>& warnings, std::vector<std::string>& written) {
  const std::filesystem::path target = FolderOf(arguments.output);
  for (const assimp_host::ExternalTexture& texture : loaded.externalTextures) {
    // An empty sourcePath means the texture was not found; this is warned about even without
    // --copy-textures.
    if (texture.sourcePath.empty()) {
      warnings.push_back("texture " + texture.name + " not found beside " + arguments.input);
      continue;
    }
    if (!arguments.copyTextures) continue;
    const std::string destination = (target / texture.name).string();
    // A texture already lying beside OUTPUT would be copied onto itself, so it is skipped.
    if (SameFile(texture.sourcePath, destination)) continue;
    std::error_code ec;
    if (!arguments.overwriteTextures && std::filesystem::exists(destination, ec)) {
      warnings.push_back("texture " + destination + " exists and is kept (--overwrite-textures replaces it)");
      continue;
    }
    std::vector<std::uint8_t> bytes;
    // Reads are capped at 1 GiB, and an unreadable source is only a warning; only a failed write
    // fails the export.
    if (!base::ReadFileBytes(texture.sourcePath, bytes, std::size_t{1} << 30)) {
      warnings.push_back("texture " + texture.sourcePath + " cannot be read and is not copied");
      continue;
    }
    if (!formats::WriteFileAtomic(destination, bytes)) {
      std::fprintf(stderr, "strumvale-export: cannot write texture %s: %s\n", destination.c_str(),
                   WriteFailureReason(destination).c_str());
      return false;
    }
    // Recorded so the caller can remove this copy if a later texture fails.
    written.push_back(destination);
  }
  return true;
}

// Only the soft address-space limit is lowered, and only when it is unlimited or above 6 GiB; it
// is never raised, and a failing setrlimit is ignored.
void LimitMemory() {
#if defined(__SANITIZE_ADDRESS__)
  return;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return;
#endif
#endif
  rlimit limit{};
  if (::getrlimit(RLIMIT_AS, &limit) == 0 && (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > kMaxAddressSpace)) {
    limit.rlim_cur = kMaxAddressSpace;
    ::setrlimit(RLIMIT_AS, &limit);
  }
}

// Declared ahead because RunTmd's lambda calls it before its definition.
int ExportTmd(const TmdArguments& arguments, const ExportOptions& options);

// The options are the stored TMD options, parsed into directly; the same-file and folder checks
// run before any child process, so those errors are never reported as refusals.
int RunTmd(const std::vector<std::string>& args) {
  TmdArguments arguments;
  ExportOptions& options = StoredOptions(ExporterKind::TMD);
  if (!ParseTmdArguments(args, arguments, options)) {
    Usage();
    return kExitCannotRead;
  }
  const std::string& input = arguments.input;
  const std::string& output = arguments.output;
  if (SameFile(input, output)) {
    std::fprintf(stderr, "strumvale-export: OUTPUT is the input file %s; choose another name\n", input.c_str());
    return kExitCannotRead;
  }
  std::error_code ec;
  if (std::filesystem::is_directory(output, ec)) {
    std::fprintf(stderr, "strumvale-export: cannot write %s: it is a folder\n", output.c_str());
    return kExitCannotWrite;
  }

  // The lambda captures by reference, which is safe because RunContainedExport returns before
  // arguments and options go out of scope.
  return export_tool::RunContainedExport(input, output, [&] { return ExportTmd(arguments, options); });
}

// Reads the input and writes the model; the exit code.
int ExportTmd(const TmdArguments& arguments, const ExportOptions& options) {
  const std::string& input = arguments.input;
  const std::string& output = arguments.output;
  auto warn = [&](const std::string& text) {
    if (arguments.warnings) std::fprintf(stderr, "warning: %s\n", text.c_str());
  };
  // Runs in the child when there is one, so the limit constrains only the process doing the
  // import.
  LimitMemory();
  ConsoleUI ui;
  assimp_host::LoadOptions load;
  load.fbxUnitsToMetres = !arguments.fbxRawUnits;
  load.progress = [&ui](float fraction) { ui.LoadProgress(fraction); };
  // Assimp gets the deadline itself, and the watchdog below fires 5 s later as a backstop:
  // --time-limit 120 ends the process at 125 s.
  load.deadlineSeconds = arguments.timeLimit;
  ui.ProgressCreate("Loading...", "");
  assimp_host::LoadResult loaded;
  {
    // The block scope destroys the watchdog as soon as LoadScene returns, so its thread is stopped
    // before the export begins.
    ImportWatchdog watchdog(arguments.timeLimit + 5.0, input);
    loaded = assimp_host::LoadScene(input, load);
  }
  // From here on, a crash is reported as "the export crashed" rather than as the importer's.
  export_tool::MarkStage(export_tool::kStageImported);
  ui.ProgressDestroy();
  if (!loaded.scene) {
    std::fprintf(stderr, "strumvale-export: %s %s: %s\n", loaded.refused ? "refused" : "cannot read", input.c_str(),
                 loaded.error.c_str());
    // A load that Assimp refused exits with code 4; any other load failure exits with code 2.
    return loaded.refused ? kExitRefused : kExitCannotRead;
  }
  for (const std::string& warning : loaded.warnings) warn(warning);

  ExportContext context;
  context.fileName = output;
  context.scene = loaded.scene.get();
  context.ui = &ui;
  context.selectedOnly = arguments.selected;
  context.options = &options;
  MySceneEnumProc list(*context.scene, context.selectedOnly, EntersModelNodeList);
  // Nodes are counted before any building is done, so an empty selection or a scene with every
  // node hidden exits with code 3 early.
  if (list.Count() == 0) {
    std::fprintf(stderr, "strumvale-export: nothing to export: %s\n",
                 arguments.selected ? "no node is selected (the sidecar's \"selected\" flags choose them)"
                                    : "every node is hidden, or the file has no meshes, lights or helpers");
    return kExitNothingToExport;
  }

  ui.ProgressCreate("Exporting...", "Starting Export");
  ExportProgress progress(ui);
  ErrorReport errors;
  formats::TmdFile file;
  BuildTmdFile(context, file, errors, progress);
  ui.ProgressDestroy();
  // A model can still come out empty after building, for example when meshes hold only points and
  // lines; that also exits with code 3.
  if (file.meshes.empty() && file.lights.empty() && file.helpers.empty() && file.splines.empty()) {
    std::fprintf(stderr,
                 "strumvale-export: nothing to export: no node holds a mesh with faces, a light, a helper "
                 "or a spline%s\n",
                 loaded.droppedPrimitives > 0 ? " (the file's points and lines cannot be exported)" : "");
    return kExitNothingToExport;
  }
  const std::size_t vertices = GameVertexCount(file);
  // Checked before writing, so an oversized model leaves no file behind.
  if (vertices > kMaxGameModelVertices) {
    std::fprintf(stderr,
                 "strumvale-export: refused: the game would build %zu vertices from this model and loads at most "
                 "%zu; split it into several models\n",
                 vertices, kMaxGameModelVertices);
    return kExitRefused;
  }
  if (!formats::WriteFileAtomic(output, formats::WriteTmd(file))) {
    std::fprintf(stderr, "strumvale-export: cannot write %s: %s\n", output.c_str(), WriteFailureReason(output).c_str());
    return kExitCannotWrite;
  }

  // Textures follow the model; a texture that cannot be written fails the
  // export and takes the ones written before it along.
  std::vector<std::string> warnings, written;
  std::string error;
  // && stops at the first failure, so external textures are not touched when an embedded one
  // fails; written collects both kinds, so all are removed together.
  const bool texturesOk = assimp_host::WriteEmbeddedTextures(loaded, FolderOf(output).string(),
                                                             arguments.overwriteTextures, written, warnings, error) &&
                          HandleExternalTextures(loaded, arguments, warnings, written);
  for (const std::string& warning : warnings) warn(warning);
  if (!texturesOk) {
    if (!error.empty()) std::fprintf(stderr, "strumvale-export: %s\n", error.c_str());
    std::error_code ec;
    // Only the textures are removed: the model file written above is not in written and stays.
    for (const std::string& path : written) std::filesystem::remove(path, ec);
    return kExitCannotWrite;
  }
  // The collected errors are shown only after everything has been written.
  errors.Show(Descriptor(ExporterKind::TMD), ui);

  std::size_t triangles = 0;
  // The triangle total is the sum of each mesh's faceCount; the vertex count is the game's count,
  // checked above.
  for (const formats::MeshRecord& mesh : file.meshes) triangles += mesh.faceCount;
  std::printf("%s: %zu meshes, %zu triangles, %zu vertices, %zu materials, %zu textures", output.c_str(),
              file.meshes.size(), triangles, vertices, file.materials.size(), file.textures.size());
  // The second group is printed only when the file has at least one light, helper or spline.
  if (!file.lights.empty() || !file.helpers.empty() || !file.splines.empty()) {
    std::printf(", %zu lights, %zu helpers, %zu splines", file.lights.size(), file.helpers.size(), file.splines.size());
  }
  std::printf("\n");
  return kExitOk;
}

int RunMatProps(const std::vector<std::string>& args) {
  // Exactly three arguments are accepted, an action and then INPUT and MATERIAL; anything else
  // prints the usage and exits with code 2.
  if (args.size() != 3 || (args[0] != "add" && args[0] != "remove" && args[0] != "show")) {
    Usage();
    return kExitCannotRead;
  }
  const std::string& action = args[0];
  const std::string& input = args[1];
  const std::string& materialName = args[2];
  const std::string sidecarPath = assimp_host::SidecarPath(input);

  std::string text;
  std::vector<std::uint8_t> bytes;
  // A missing sidecar leaves text empty, which skips parsing and counts as a sidecar with no
  // entries.
  if (std::filesystem::exists(sidecarPath)) {
    if (!base::ReadFileBytes(sidecarPath, bytes, std::size_t{64} << 20)) {
      std::fprintf(stderr, "strumvale-export: cannot read %s\n", sidecarPath.c_str());
      return kExitCannotRead;
    }
    text.assign(bytes.begin(), bytes.end());
  }
  assimp_host::Sidecar sidecar;
  std::string error;
  if (!text.empty() && !assimp_host::ParseSidecar(text, sidecar, error)) {
    std::fprintf(stderr, "strumvale-export: %s: %s\n", sidecarPath.c_str(), error.c_str());
    return kExitCannotRead;
  }
  for (const std::string& warning : sidecar.warnings) std::fprintf(stderr, "warning: %s\n", warning.c_str());

  // The material as the attribute plug-in sees it in the material editor.
  memory::MemoryScene scene;
  kivrel::Library().RegisterAll(scene);
  // The material exists in this scene even when the sidecar has no entry for it; attributes are
  // copied only for a name the sidecar holds.
  memory::MemoryMaterial& material = scene.AddMaterial(materialName);
  if (auto it = sidecar.materials.find(materialName); it != sidecar.materials.end()) {
    *static_cast<CustAttribContainer*>(material.AllocCustAttribContainer()) = it->second.attributes;
  }
  // The plug-in's add and remove handlers act on the active material, so it must be set before
  // they run.
  scene.activeMaterial = &material;
  ConsoleUI ui;

  if (action == "show") {
    const ICustAttribContainer* container = material.GetCustAttribContainer();
    // An absent container or attribute exits with code 1, as the help text states for show.
    if (!container || kivrel::FindMatAttrib(*container) < 0) {
      ui.MessageBox(kivrel::kNotPresentText, kivrel::kWarningCaption);
      return kExitCannotWrite;
    }
    std::printf("%s\n", assimp_host::AttributesAsJson(*container).c_str());
    return kExitOk;
  }

  kivrel::ButtonResult result =
      action == "add" ? kivrel::OnAddMatProperties(scene, ui) : kivrel::OnRemoveProperties(scene, ui);
  if (result == kivrel::ButtonResult::NoContainer) {
    ui.MessageBox(kivrel::kNotPresentText, kivrel::kWarningCaption);
    return kExitCannotWrite;
  }
  // Any other result, such as add on a material that already has properties, exits with code 1 and
  // writes nothing.
  if (result != kivrel::ButtonResult::Added && result != kivrel::ButtonResult::Removed) return kExitCannotWrite;

  std::string updated;
  // The original text is rewritten with this material's new attributes; a failure here is treated
  // as an unreadable sidecar, so it exits with code 2.
  if (!assimp_host::UpdateSidecarMaterial(text, materialName, *material.GetCustAttribContainer(), updated, error)) {
    std::fprintf(stderr, "strumvale-export: %s: %s\n", sidecarPath.c_str(), error.c_str());
    return kExitCannotRead;
  }
  std::span<const std::uint8_t> out(reinterpret_cast<const std::uint8_t*>(updated.data()), updated.size());
  if (!formats::WriteFileAtomic(sidecarPath, out)) {
    std::fprintf(stderr, "strumvale-export: cannot write %s\n", sidecarPath.c_str());
    return kExitCannotWrite;
  }
  return kExitOk;
}

} // namespace

int main(int argc, char** argv) {
  // An export makes and frees buffers of many megabytes again and again:
  // from the heap, and with freed memory kept, they are reused instead of
  // being mapped, zero-filled and unmapped each time.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    Usage();
    return kExitCannotRead;
  }
  // --help or -h anywhere, even after a subcommand, prints the help instead of running anything.
  if (std::find(args.begin(), args.end(), "--help") != args.end() ||
      std::find(args.begin(), args.end(), "-h") != args.end()) {
    Help();
    return kExitOk;
  }
  // The first argument names the subcommand and is removed, so each runner receives only its own
  // arguments.
  std::string command = args[0];
  args.erase(args.begin());
  if (command == "tmd") return RunTmd(args);
  if (command == "matprops") return RunMatProps(args);
  if (command == "tsm") return export_tool::RunTsm(args);
  if (command == "tsa") return export_tool::RunTsa(args);
  if (command == "tsn") return export_tool::RunTsn(args);
  Usage();
  return kExitCannotRead;
}
