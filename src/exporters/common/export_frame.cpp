/*
 * Shared front end of the four exporters: a descriptor table, options stored per kind across
 * exports, the options dialog, frame-list parsing, error reporting, progress text and scene
 * enumeration. DoExport ties these together. Unless prompts are suppressed, it fills the dialog
 * from the stored options, runs it, and writes the result back on "export now". It then hands
 * body_ a context that points at those stored options, so later exports start from what was last
 * chosen.
 */
#include "exporters/common/export_frame.h"

#include "base/text.h"
#include "exporters/common/text.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <sstream>

namespace exporters {

namespace {

// KindIndex uses the enum value as the position, so the entries must stay in the order of
// ExporterKind's values.
const std::array<ExporterDescriptor, 4> kDescriptors{{
    {ExporterKind::TMD,
     "TMD",
     "Quenderholt Model",
     "Quenderholt Model",
     {0x2EB240EC, 0x2E7D7E3B},
     "EXPORTTMD",
     "TMD Exporter",
     "TMD Export",
     "ExportTMD",
     "Tolvane TMD Exporter",
     true,
     "Export Errors",
     "The following errors were found during export:\n\n",
     "\nPlease fix these errors and try again."},
    {ExporterKind::TSN,
     "TSN",
     "Tolvane Scene",
     "Tolvane Scene",
     {0x31BA439A, 0x44E31A7A},
     "ExportTSN",
     "Scene Exporter",
     "Scene Export",
     "ExportTSN",
     "Tolvane Scene Exporter",
     true,
     "Export Errors",
     "The following errors were found during export:\n\n",
     "\nPlease fix these errors and try again."},
    {ExporterKind::TSM,
     "TSM",
     "Tolvane Skinned Mesh",
     "Tolvane TSM",
     {0x3DDC4E9F, 0x4AB57506},
     "ExportTSM",
     "Tolvane Skinned Mesh Exporter",
     "Tolvane Skinned Mesh Export",
     "ExportTSM",
     "Tolvane Skinned Mesh Exporter 1.0",
     false,
     "SMA Export Errors",
     "The following errors were found during SMA export:\n\n",
     ""},
    {ExporterKind::TSA,
     "TSA",
     "Tolvane Skinned Mesh Animation",
     "Tolvane TSA",
     {0x5FAB1684, 0x71D92EA9},
     "ExportTSA",
     "Tolvane Skinned Mesh Animation Exporter",
     "Tolvane Skinned Mesh Animation Export",
     "ExportTSA",
     "Tolvane Skinned Animation Exporter 2.0",
     false,
     "TSA Export Errors",
     "The following errors were found during TSA export:\n\n",
     ""},
}};

std::size_t KindIndex(ExporterKind kind) { return static_cast<std::size_t>(kind); }

std::array<ExportOptions, 4>& OptionStore() {
  // The function-local static is built on first use and lasts for the whole process, which is what
  // carries options from one export to the next.
  static std::array<ExportOptions, 4> store{
      ExportOptions::Defaults(ExporterKind::TMD), ExportOptions::Defaults(ExporterKind::TSN),
      ExportOptions::Defaults(ExporterKind::TSM), ExportOptions::Defaults(ExporterKind::TSA)};
  return store;
}

} // namespace

const ExporterDescriptor& Descriptor(ExporterKind kind) { return kDescriptors[KindIndex(kind)]; }

std::string LoadPluginString(const ExporterDescriptor& desc, int id, bool moduleAttached) {
  // Without an attached module, every id gives an empty string; ids not listed do too.
  if (!moduleAttached) return {};
  switch (id) {
    case kIdsLibDescription:
      return desc.libraryDescription;
    case kIdsCategory:
      return desc.category;
    case kIdsClassName:
      return desc.className;
    case kIdsParameters:
      return "Parameters";
    case kIdsSpin:
      return "Spin";
    default:
      return {};
  }
}

ExportOptions ExportOptions::Defaults(ExporterKind kind) {
  ExportOptions options;
  // Control 1029 defaults to off in the model exporter ("Preserve Vertex
  // Ordering") and on in the scene exporter ("Export Vertex Colors").
  options.preserveVertexOrder = false;
  // Only these two fields differ from a default-constructed ExportOptions.
  options.exportVertexColors = kind == ExporterKind::TSN;
  return options;
}

ExportOptions& StoredOptions(ExporterKind kind) { return OptionStore()[KindIndex(kind)]; }

void ResetStoredOptions() {
  for (ExporterKind kind : {ExporterKind::TMD, ExporterKind::TSN, ExporterKind::TSM, ExporterKind::TSA}) {
    StoredOptions(kind) = ExportOptions::Defaults(kind);
  }
}

// Results are appended, and frameTotal is added to, so callers reset both first. Example: "1-5,8"
// gives {1,5} and {8,8} for a total of 6. A reversed "5-1" adds -3.
void ParseFrameList(const std::string& text, std::vector<FrameRange>& ranges, int& frameTotal) {
  for (const std::string& piece : SplitCommaList(text)) {
    FrameRange range;
    std::size_t dash = piece.find('-');
    if (dash == std::string::npos) {
      range.first = range.last = base::ParseLeadingInt(piece);
    } else {
      range.first = base::ParseLeadingInt(std::string_view(piece).substr(0, dash));
      range.last = base::ParseLeadingInt(std::string_view(piece).substr(dash + 1));
    }
    ranges.push_back(range);
    long long total = static_cast<long long>(frameTotal) + range.last - range.first + 1;
    // The sum is formed in long long and clamped, so the int total cannot overflow.
    frameTotal = static_cast<int>(std::clamp<long long>(total, INT32_MIN, INT32_MAX));
  }
}

std::string FormatScale(float scale) {
  std::ostringstream out;
  // The default stream precision gives six significant digits; 1.5 becomes "1.5".
  out << scale;
  return out.str();
}

DialogControls MakeOptionsDialog(ExporterKind kind) {
  DialogControls controls;
  controls.Add(kIdcScale);
  controls.Add(kIdcShowWarnings);
  controls.Add(kIdcExportNow);
  controls.Add(kIdcCancel);
  if (kind == ExporterKind::TMD || kind == ExporterKind::TSN) {
    controls.Add(kIdcExportNormals);
    controls.Add(kIdcOption1029);
  }
  if (kind == ExporterKind::TMD) controls.Add(kIdcMergeVertices);
  // Only the skinned exporters get the name-rule controls, and only the animation exporter gets
  // frames and compression.
  if (kind == ExporterKind::TSM || kind == ExporterKind::TSA) {
    for (int id : {kIdcOnlyPrefixes, kIdcPrefixText, kIdcOnlyTags, kIdcTagText, kIdcIgnoreBip, kIdcHelpersAsTags}) {
      controls.Add(id);
    }
  }
  if (kind == ExporterKind::TSA) {
    controls.Add(kIdcFrames);
    controls.Add(kIdcCompression);
  }
  return controls;
}

namespace {

// Control 1029 is one value per exporter: the model exporter keeps it as
// "Preserve Vertex Ordering", the scene exporter as "Export Vertex Colors".
bool Option1029(ExporterKind kind, const ExportOptions& options) {
  return kind == ExporterKind::TSN ? options.exportVertexColors : options.preserveVertexOrder;
}

} // namespace

// Every control is set whatever the kind.
void OnOptionsDialogOpen(ExporterKind kind, const ExportOptions& options, DialogControls& controls) {
  controls.SetText(kIdcScale, FormatScale(options.scale));
  controls.SetChecked(kIdcShowWarnings, options.showWarnings);
  controls.SetChecked(kIdcExportNormals, options.exportNormals);
  controls.SetChecked(kIdcOption1029, Option1029(kind, options));
  controls.SetChecked(kIdcMergeVertices, options.mergeVertices);
  // Merge Vertices is enabled only while control 1029 is checked.
  controls.SetEnabled(kIdcMergeVertices, controls.IsChecked(kIdcOption1029));
  controls.SetChecked(kIdcOnlyPrefixes, options.onlyPrefixes);
  controls.SetText(kIdcPrefixText, options.prefixText);
  controls.SetChecked(kIdcOnlyTags, options.onlyTags);
  controls.SetText(kIdcTagText, options.tagText);
  controls.SetChecked(kIdcIgnoreBip, options.ignoreBip);
  controls.SetChecked(kIdcHelpersAsTags, options.helpersAsTags);
  controls.SetText(kIdcFrames, options.framesText);
  controls.SetText(kIdcCompression, std::to_string(options.compression));
}

void OnOptionsDialogToggle(ExporterKind kind, int id, DialogControls& controls) {
  // Only the model exporter links control 1029 to Merge Vertices.
  if (kind == ExporterKind::TMD && id == kIdcOption1029) {
    controls.SetEnabled(kIdcMergeVertices, controls.IsChecked(kIdcOption1029));
  }
}

void StoreOptionsDialog(ExporterKind kind, const DialogControls& controls, ExportOptions& options) {
  // strtof gives 0 for text it cannot read.
  options.scale = std::strtof(controls.GetText(kIdcScale).c_str(), nullptr);
  options.showWarnings = controls.IsChecked(kIdcShowWarnings);
  options.exportNormals = controls.IsChecked(kIdcExportNormals);
  if (kind == ExporterKind::TSN) {
    options.exportVertexColors = controls.IsChecked(kIdcOption1029);
  } else {
    options.preserveVertexOrder = controls.IsChecked(kIdcOption1029);
  }
  options.mergeVertices = controls.IsChecked(kIdcMergeVertices);
  options.onlyPrefixes = controls.IsChecked(kIdcOnlyPrefixes);
  options.onlyTags = controls.IsChecked(kIdcOnlyTags);
  options.ignoreBip = controls.IsChecked(kIdcIgnoreBip);
  options.helpersAsTags = controls.IsChecked(kIdcHelpersAsTags);
  // Compression is kept within 0 to 90.
  options.compression = std::clamp(base::ParseLeadingInt(controls.GetText(kIdcCompression)), 0, 90);

  options.frameRanges.clear();
  options.frameTotal = 0;
  options.prefixes.clear();
  options.tags.clear();
  options.framesText = controls.GetText(kIdcFrames);
  ParseFrameList(options.framesText, options.frameRanges, options.frameTotal);
  // The prefix and tag texts are read back only when their check box is on. Otherwise the old text
  // stays and the list stays empty, so CharacterNameRules::From falls back to the default.
  if (options.onlyPrefixes) {
    options.prefixText = controls.GetText(kIdcPrefixText);
    options.prefixes = SplitCommaList(options.prefixText);
  }
  if (options.onlyTags) {
    options.tagText = controls.GetText(kIdcTagText);
    options.tags = SplitCommaList(options.tagText);
  }
}

void ErrorReport::Record(const std::string& text) {
  // Text past kMaxListedErrors is dropped, but the count keeps rising for the summary line.
  if (count_ < kMaxListedErrors) text_ += text;
  ++count_;
}

void ErrorReport::Clear() {
  text_.clear();
  count_ = 0;
}

std::string ErrorReport::BuildMessage(const ExporterDescriptor& desc) const {
  if (text_.empty()) return {};
  std::string message = desc.errorHeading + text_;
  if (count_ > kMaxListedErrors) {
    // Example: with three errors past the limit, this line reads "... and 3 more errors."
    message += "\n... and " + std::to_string(count_ - kMaxListedErrors) + " more errors.\n";
  }
  message += desc.errorClosing;
  return message;
}

void ErrorReport::Show(const ExporterDescriptor& desc, HostUI& ui) const {
  std::string message = BuildMessage(desc);
  if (!message.empty()) ui.MessageBox(message, desc.errorTitle);
}

void ExportProgress::Show(const std::string& text) {
  // Repeated text is not sent to the host again.
  if (text == shown_) return;
  shown_ = text;
  ui_.ProgressText(text);
}

MySceneEnumProc::MySceneEnumProc(const Interface& scene, bool selectedOnly, Filter filter)
    : selectedOnly_(selectedOnly), filter_(std::move(filter)) {
  // Enumeration runs inside the constructor, so the node list is complete once construction ends.
  scene.EnumTree(*this);
}

int MySceneEnumProc::callback(INode* node) {
  // Unselected nodes (when selectedOnly is set) and hidden nodes are skipped before the filter
  // runs. An empty filter accepts every node.
  if (selectedOnly_ && !node->Selected()) return 0;
  if (node->IsNodeHidden()) return 0;
  if (!filter_ || filter_(node)) nodes_.push_back(node);
  return 0;
}

bool ExportMD3::SupportsOptions(int ext, std::uint32_t options) const {
  // Only kinds that support it accept the selected-only flag, and only for extension 0 with
  // exactly that flag.
  return desc_.supportsSelectionOnly && ext == 0 && options == kExportSelected;
}

int ExportMD3::DoExport(const std::string& name, Interface& scene, HostUI& ui, bool suppressPrompts,
                        std::uint32_t options) {
  ticksPerFrame_ = scene.GetTicksPerFrame();
  ExportOptions& stored = StoredOptions(desc_.kind);
  if (!suppressPrompts) {
    DialogControls controls = MakeOptionsDialog(desc_.kind);
    // The parsed lists are cleared before the dialog opens. On cancel they stay empty while their
    // texts are kept.
    stored.frameRanges.clear();
    stored.frameTotal = 0;
    stored.prefixes.clear();
    stored.tags.clear();
    OnOptionsDialogOpen(desc_.kind, stored, controls);
    auto onToggle = [this](int id, DialogControls& c) { OnOptionsDialogToggle(desc_.kind, id, c); };
    // Any result other than "export now" returns before the options are stored or the body runs.
    if (ui.RunDialog(desc_.dialogCaption, controls, onToggle) != kIdcExportNow) return kExportCancelled;
    StoreOptionsDialog(desc_.kind, controls, stored);
  }
  ExportContext context;
  context.fileName = name;
  context.scene = &scene;
  context.ui = &ui;
  context.selectedOnly = (options & kExportSelected) != 0;
  context.ticksPerFrame = ticksPerFrame_;
  // The context points at the stored options, so body_ sees exactly what the dialog left there.
  context.options = &stored;
  return body_(context);
}

} // namespace exporters
