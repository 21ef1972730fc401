#pragma once
// The frame the four export plug-ins share: per-exporter descriptor values
// and string tables, the plug-in entry points, the exporter class
// `ExportMD3` with its descriptor, the options and their dialog procedure,
// progress messages, the error report and the scene node list.

#include "exporters/common/host.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace exporters {

enum class ExporterKind {
  TMD,
  TSN,
  TSM,
  TSA
};

struct ExporterDescriptor {
  ExporterKind kind;
  const char* extension;
  const char* longDescription;
  const char* shortDescription;
  Class_ID classId;
  const char* internalName;
  const char* libraryDescription; // string 1
  const char* category;           // string 2
  const char* className;          // string 3
  const char* dialogCaption;
  bool supportsSelectionOnly;
  const char* errorTitle;
  const char* errorHeading;
  const char* errorClosing; // "" when the exporter has none
};

const ExporterDescriptor& Descriptor(ExporterKind kind);

// String table ids.
inline constexpr int kIdsLibDescription = 1;
inline constexpr int kIdsCategory = 2;
inline constexpr int kIdsClassName = 3;
inline constexpr int kIdsParameters = 4;
inline constexpr int kIdsSpin = 5;

// A string of the exporter's table; empty for an id the table does not
// define, or when the module has not been attached yet.
std::string LoadPluginString(const ExporterDescriptor& desc, int id, bool moduleAttached);

inline constexpr std::uint32_t kHostVersion = 0x17700D00;
inline constexpr int kExporterVersion = 201; // read as 2.01

// ---------------------------------------------------------------------------
// Options

// Dialog control ids.
enum DialogId : int {
  kIdcExportNow = 1008,
  kIdcPrefixText = 1011,
  kIdcOnlyPrefixes = 1012,
  kIdcOnlyTags = 1013,
  kIdcTagText = 1014,
  kIdcIgnoreBip = 1015,
  kIdcProgressText = 1016,
  kIdcShowWarnings = 1017,
  kIdcFrames = 1018,
  kIdcCompression = 1019,
  kIdcScale = 1020,
  kIdcHelpersAsTags = 1021,
  kIdcCancel = 1027,
  kIdcExportNormals = 1028,
  kIdcOption1029 = 1029, // "Preserve Vertex Ordering" (TMD), "Export Vertex Colors" (TSN)
  kIdcMergeVertices = 1030,
};

struct FrameRange {
  int first = 0;
  int last = 0;
  friend bool operator==(const FrameRange&, const FrameRange&) = default;
};

struct ExportOptions {
  float scale = 1.0f;
  bool showWarnings = true;
  bool exportNormals = true;
  // Control 1029: "Preserve Vertex Ordering (for morphing)" in the model
  // exporter, "Export Vertex Colors" in the scene exporter.
  bool preserveVertexOrder = false;
  bool exportVertexColors = true;
  bool mergeVertices = true;
  bool onlyPrefixes = true;
  std::string prefixText;
  bool onlyTags = false;
  std::string tagText;
  bool ignoreBip = true;
  bool helpersAsTags = true;
  std::string framesText;
  int compression = 50;

  // Filled when "Export Now" is pressed; emptied when the dialog opens.
  std::vector<FrameRange> frameRanges;
  int frameTotal = 0;
  std::vector<std::string> prefixes;
  std::vector<std::string> tags;

  static ExportOptions Defaults(ExporterKind kind);
};

// The options of one exporter for as long as the process runs: defaults at
// first use, then the user's last choices.
ExportOptions& StoredOptions(ExporterKind kind);
// Back to the defaults (what loading the plug-in anew gives).
void ResetStoredOptions();

// Frame list parsing: comma-separated pieces, "a-b" a range, "a" one frame.
void ParseFrameList(const std::string& text, std::vector<FrameRange>& ranges, int& frameTotal);

// The scale as the dialog shows it (stream formatting: 1.0 shows as "1").
std::string FormatScale(float scale);

// The shared dialog procedure: the controls the exporter's dialog has, the
// opening fill, the 1029 → 1030 coupling and the store on "Export Now".
DialogControls MakeOptionsDialog(ExporterKind kind);
void OnOptionsDialogOpen(ExporterKind kind, const ExportOptions& options, DialogControls& controls);
void OnOptionsDialogToggle(ExporterKind kind, int id, DialogControls& controls);
void StoreOptionsDialog(ExporterKind kind, const DialogControls& controls, ExportOptions& options);

// ---------------------------------------------------------------------------
// Errors and progress

inline constexpr int kMaxListedErrors = 12;

class ErrorReport {
public:
  // Records one error; its text is kept only while fewer than 12 are kept,
  // but every error is counted.
  void Record(const std::string& text);
  int Count() const { return count_; }
  const std::string& Text() const { return text_; }
  void Clear();

  // The message shown at the end of an export, or "" when nothing was kept.
  std::string BuildMessage(const ExporterDescriptor& desc) const;
  // Shows the message (when there is one) in a message box.
  void Show(const ExporterDescriptor& desc, HostUI& ui) const;

private:
  std::string text_;
  int count_ = 0;
};

// Sends progress messages to the host's progress window. A message equal to
// the one on show is not sent again (the per-face gathering messages repeat
// until the percentage changes).
class ExportProgress {
public:
  explicit ExportProgress(HostUI& ui) : ui_(ui) {}
  void Show(const std::string& text);

private:
  HostUI& ui_;
  std::string shown_;
};

// ---------------------------------------------------------------------------
// Scene node list

// Walks the scene once and keeps, in walk order, the nodes that are not
// hidden, are selected when only the selection is exported, and pass the
// exporter's own test.
class MySceneEnumProc : public ITreeEnumProc {
public:
  using Filter = std::function<bool(INode*)>;
  MySceneEnumProc(const Interface& scene, bool selectedOnly, Filter filter);

  int callback(INode* node) override;
  int Count() const { return static_cast<int>(nodes_.size()); }
  INode* operator[](int i) const { return nodes_[static_cast<std::size_t>(i)]; }
  const std::vector<INode*>& Nodes() const { return nodes_; }

private:
  bool selectedOnly_;
  Filter filter_;
  std::vector<INode*> nodes_;
};

inline constexpr const char* kNoDataText = "No Data to Export.";
inline constexpr const char* kNoDataTitle = "No Data";

// ---------------------------------------------------------------------------
// The exporter class and its descriptor

// Return values of an export entry.
inline constexpr int kExportFailed = 0;
inline constexpr int kExportSucceeded = 1;
inline constexpr int kExportCancelled = 2;

// An exporter's body: writes `name` from the scene; kExportSucceeded or
// kExportFailed.
struct ExportContext {
  std::string fileName;
  Interface* scene = nullptr;
  HostUI* ui = nullptr;
  bool selectedOnly = false;
  int ticksPerFrame = 160;
  const ExportOptions* options = nullptr;
};
using ExportBody = std::function<int(const ExportContext&)>;

inline constexpr std::uint32_t kExportSelected = 1; // the host's selection-only option bit

class ExportMD3 {
public:
  ExportMD3(const ExporterDescriptor& desc, ExportBody body) : desc_(desc), body_(std::move(body)) {}

  int ExtCount() const { return 1; }
  std::string Ext(int n) const { return n == 0 ? desc_.extension : ""; }
  std::string LongDesc() const { return desc_.longDescription; }
  std::string ShortDesc() const { return desc_.shortDescription; }
  std::string AuthorName() const { return ""; }
  std::string CopyrightMessage() const { return ""; }
  std::string OtherMessage1() const { return ""; }
  std::string OtherMessage2() const { return ""; }
  unsigned int Version() const { return kExporterVersion; }
  void ShowAbout() const {}
  // True exactly for the selection-only option word, in the exporters that
  // offer it.
  bool SupportsOptions(int ext, std::uint32_t options) const;

  // The export entry: stores the ticks per frame, runs the options dialog
  // unless prompts are suppressed (cancel → kExportCancelled), then the
  // body with the stored options.
  int DoExport(const std::string& name, Interface& scene, HostUI& ui, bool suppressPrompts, std::uint32_t options);

  int TicksPerFrame() const { return ticksPerFrame_; }

private:
  const ExporterDescriptor& desc_;
  ExportBody body_;
  int ticksPerFrame_ = 160;
};

class ExportMD3ClassDesc : public ClassDesc2 {
public:
  ExportMD3ClassDesc(const ExporterDescriptor& desc, ExportBody body) : desc_(desc), body_(std::move(body)) {}

  bool IsPublic() const override { return true; }
  std::string ClassName() const override { return LoadPluginString(desc_, kIdsClassName, true); }
  SClass_ID SuperClassID() const override { return kSceneExportClassId; }
  Class_ID ClassID() const override { return desc_.classId; }
  std::string Category() const override { return LoadPluginString(desc_, kIdsCategory, true); }
  std::string InternalName() const override { return desc_.internalName; }
  std::unique_ptr<ExportMD3> Create() const { return std::make_unique<ExportMD3>(desc_, body_); }

private:
  const ExporterDescriptor& desc_;
  ExportBody body_;
};

// The entry points of one export plug-in library.
class ExporterPlugin {
public:
  ExporterPlugin(const ExporterDescriptor& desc, ExportBody body) : desc_(desc), classDesc_(desc, std::move(body)) {}

  // First process attach: stores the module handle (once).
  void Attach() { attached_ = true; }
  std::string LibDescription() const { return LoadPluginString(desc_, kIdsLibDescription, attached_); }
  int LibNumberClasses() const { return 1; }
  const ExportMD3ClassDesc* LibClassDesc(int i) const { return i == 0 ? &classDesc_ : nullptr; }
  std::uint32_t LibVersion() const { return kHostVersion; }
  int CanAutoDefer() const { return 1; }

private:
  const ExporterDescriptor& desc_;
  ExportMD3ClassDesc classDesc_;
  bool attached_ = false;
};

} // namespace exporters
