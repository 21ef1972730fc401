// strumvale-export: the exporters on real 3D files.
//
//   strumvale-export tmd INPUT OUTPUT [--scale S] [--no-normals] [--preserve-order]
//                    [--no-merge] [--selected] [--no-warnings]
//   strumvale-export matprops add|remove|show INPUT MATERIAL
//
// Exit codes: 0 success, 1 the target cannot be written (matprops: a
// warning, nothing changed), 2 the input cannot be read or bad usage.

#include "base/file_io.h"
#include "character_commands.h"
#include "exporters/MDLExporter/export_tmd.h"
#include "exporters/hosts/assimp/assimp_scene.h"
#include "formats/binary_io.h"
#include "plugins/attributes/kivrel.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace exporters;

constexpr int kExitOk = 0;
constexpr int kExitCannotWrite = 1;
constexpr int kExitCannotRead = 2;

// Message boxes go to stderr; the progress window is a bar on stderr that
// appears once an export has run for more than a moment.
class ConsoleUI : public HostUI {
public:
  void MessageBox(const std::string& text, const std::string& caption) override {
    ClearBar();
    std::fprintf(stderr, "%s: %s%s", caption.c_str(), text.c_str(), text.empty() || text.back() != '\n' ? "\n" : "");
  }
  void ProgressCreate(const std::string&, const std::string& text) override {
    start_ = Clock::now();
    lastDraw_ = start_;
    ProgressText(text);
  }
  void ProgressText(const std::string& text) override {
    if (!isatty(STDERR_FILENO)) return;
    auto now = Clock::now();
    if (now - start_ < std::chrono::milliseconds(500) || now - lastDraw_ < std::chrono::milliseconds(100)) return;
    lastDraw_ = now;
    DrawBar(text);
  }
  void ProgressDestroy() override { ClearBar(); }
  void DebugPrint(const std::string& text) override {
    if (const char* trace = std::getenv("STRUMVALE_TRACE"); trace && std::strcmp(trace, "1") == 0) {
      std::fputs(text.c_str(), stderr);
    }
  }

private:
  using Clock = std::chrono::steady_clock;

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
    if (percent >= 0) std::fill_n(bar.begin(), std::min(kWidth, percent * kWidth / 100), '#');
    if (text.size() > 60) text = text.substr(0, 57) + "..."; // only the console line is shortened
    std::fprintf(stderr, "\r[%s] %-60s", bar.c_str(), text.c_str());
    std::fflush(stderr);
    drawn_ = true;
  }

  void ClearBar() {
    if (!drawn_) return;
    std::fprintf(stderr, "\r%*s\r", 94, "");
    drawn_ = false;
  }

  Clock::time_point start_ = Clock::now();
  Clock::time_point lastDraw_ = start_;
  bool drawn_ = false;
};

void Usage() {
  std::fprintf(stderr,
               "usage: strumvale-export tmd INPUT OUTPUT [--scale S] [--no-normals] [--preserve-order]\n"
               "                        [--no-merge] [--selected] [--no-warnings]\n"
               "       strumvale-export matprops add|remove|show INPUT MATERIAL\n%s",
               export_tool::CharacterUsage());
}

bool HasFlag(const std::vector<std::string>& args, const char* flag) {
  return std::find(args.begin(), args.end(), flag) != args.end();
}

int RunTmd(const std::vector<std::string>& args) {
  if (args.size() < 2) {
    Usage();
    return kExitCannotRead;
  }
  const std::string& input = args[0];
  const std::string& output = args[1];
  ExportOptions& options = StoredOptions(ExporterKind::TMD);
  for (std::size_t i = 2; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--scale" && i + 1 < args.size()) {
      char* end = nullptr;
      options.scale = std::strtof(args[++i].c_str(), &end);
      if (end == args[i].c_str() || *end != '\0') {
        std::fprintf(stderr, "strumvale-export: --scale needs a number, not \"%s\"\n", args[i].c_str());
        return kExitCannotRead;
      }
    } else if (arg == "--no-normals") {
      options.exportNormals = false;
    } else if (arg == "--preserve-order") {
      options.preserveVertexOrder = true;
    } else if (arg == "--no-merge") {
      options.mergeVertices = false;
    } else if (arg == "--no-warnings") {
      options.showWarnings = false;
    } else if (arg != "--selected") {
      std::fprintf(stderr, "strumvale-export: unknown option %s\n", arg.c_str());
      Usage();
      return kExitCannotRead;
    }
  }

  assimp_host::LoadOptions load;
  std::filesystem::path target(output);
  load.textureDirectory = target.has_parent_path() ? target.parent_path().string() : ".";
  assimp_host::LoadResult loaded = assimp_host::LoadScene(input, load);
  if (!loaded.scene) {
    std::fprintf(stderr, "strumvale-export: cannot read %s: %s\n", input.c_str(), loaded.error.c_str());
    return kExitCannotRead;
  }
  for (const std::string& warning : loaded.warnings) std::fprintf(stderr, "warning: %s\n", warning.c_str());

  ConsoleUI ui;
  ExportMD3 exporter = *ExportTMDPlugin().LibClassDesc(0)->Create();
  std::uint32_t optionWord = HasFlag(args, "--selected") ? kExportSelected : 0;
  int result = exporter.DoExport(output, *loaded.scene, ui, true, optionWord);
  if (result != kExportSucceeded) {
    std::fprintf(stderr, "strumvale-export: cannot write %s\n", output.c_str());
    return kExitCannotWrite;
  }
  return kExitOk;
}

int RunMatProps(const std::vector<std::string>& args) {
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
  memory::MemoryMaterial& material = scene.AddMaterial(materialName);
  if (auto it = sidecar.materials.find(materialName); it != sidecar.materials.end()) {
    *static_cast<CustAttribContainer*>(material.AllocCustAttribContainer()) = it->second.attributes;
  }
  scene.activeMaterial = &material;
  ConsoleUI ui;

  if (action == "show") {
    const ICustAttribContainer* container = material.GetCustAttribContainer();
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
  if (result != kivrel::ButtonResult::Added && result != kivrel::ButtonResult::Removed) return kExitCannotWrite;

  std::string updated;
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
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "--help" || args[0] == "-h") {
    Usage();
    return args.empty() ? kExitCannotRead : kExitOk;
  }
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
