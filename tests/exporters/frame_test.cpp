// The exporter frame: descriptors and string tables, entry points, the
// options dialog, the error report and the node list.

#include "exporters/MDLExporter/export_tmd.h"
#include "exporters/common/export_frame.h"
#include "exporters/common/text.h"
#include "recording_ui.h"
#include "scene_fixtures.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

using namespace exporters;
using test::RecordingUI;

class Frame : public ::testing::Test {
protected:
  // Every test begins and ends with ResetStoredOptions, so the options that one export stores
  // cannot carry into the next test's dialog or exports.
  void SetUp() override { ResetStoredOptions(); }
  void TearDown() override { ResetStoredOptions(); }
};

TEST_F(Frame, DescriptorsAndStringTables) {
  struct Case {
    ExporterKind kind;
    const char* ext;
    const char* string1;
    const char* string2;
    const char* string3;
    const char* caption;
    bool selection;
  };
  // The selection column is what SupportsOptions(0, kExportSelected) should answer. TMD and TSN
  // accept export of the selection; TSM and TSA do not.
  const std::vector<Case> cases{
      {ExporterKind::TMD, "TMD", "TMD Exporter", "TMD Export", "ExportTMD", "Tolvane TMD Exporter", true},
      {ExporterKind::TSN, "TSN", "Scene Exporter", "Scene Export", "ExportTSN", "Tolvane Scene Exporter", true},
      {ExporterKind::TSM, "TSM", "Tolvane Skinned Mesh Exporter", "Tolvane Skinned Mesh Export", "ExportTSM",
       "Tolvane Skinned Mesh Exporter 1.0", false},
      {ExporterKind::TSA, "TSA", "Tolvane Skinned Mesh Animation Exporter", "Tolvane Skinned Mesh Animation Export",
       "ExportTSA", "Tolvane Skinned Animation Exporter 2.0", false},
  };
  for (const Case& c : cases) {
    const ExporterDescriptor& desc = Descriptor(c.kind);
    EXPECT_STREQ(desc.extension, c.ext);
    // Strings 1 to 3 differ for each kind. Strings 4 and 5 are the same for all kinds, and string
    // 6 is outside the table, so it comes back empty. With the last argument false, every id
    // returns "".
    EXPECT_EQ(LoadPluginString(desc, 1, true), c.string1);
    EXPECT_EQ(LoadPluginString(desc, 2, true), c.string2);
    EXPECT_EQ(LoadPluginString(desc, 3, true), c.string3);
    EXPECT_EQ(LoadPluginString(desc, 4, true), "Parameters");
    EXPECT_EQ(LoadPluginString(desc, 5, true), "Spin");
    EXPECT_EQ(LoadPluginString(desc, 6, true), "");
    EXPECT_EQ(LoadPluginString(desc, 1, false), ""); // no module handle yet
    EXPECT_STREQ(desc.dialogCaption, c.caption);
    // The body lambda only returns success. This loop calls only the descriptor queries, never the
    // body.
    ExportMD3 exporter(desc, [](const ExportContext&) { return kExportSucceeded; });
    EXPECT_EQ(exporter.SupportsOptions(0, kExportSelected), c.selection);
    // Only option index 0 together with the kExportSelected flag can report support. A zero flag
    // or index 1 gives false whatever the kind.
    EXPECT_FALSE(exporter.SupportsOptions(0, 0));
    EXPECT_FALSE(exporter.SupportsOptions(1, kExportSelected));
    EXPECT_EQ(exporter.Ext(0), c.ext);
    // All four kinds report the same version, 201.
    EXPECT_EQ(exporter.Version(), 201u);
  }
}

TEST_F(Frame, PluginEntryPoints) {
  ExporterPlugin& plugin = ExportTMDPlugin();
  // LibDescription is empty until Attach. After Attach it is string 1 of the TMD descriptor.
  EXPECT_EQ(plugin.LibDescription(), "");
  plugin.Attach();
  EXPECT_EQ(plugin.LibDescription(), "TMD Exporter");
  EXPECT_EQ(plugin.LibNumberClasses(), 1);
  // The plugin has one class, so index 1 is out of range and gives nullptr.
  EXPECT_EQ(plugin.LibClassDesc(1), nullptr);
  const ExportMD3ClassDesc* desc = plugin.LibClassDesc(0);
  ASSERT_NE(desc, nullptr);
  EXPECT_TRUE(desc->IsPublic());
  EXPECT_EQ(desc->SuperClassID(), 0xA20u);
  EXPECT_EQ(desc->ClassID(), (Class_ID{0x2EB240EC, 0x2E7D7E3B}));
  EXPECT_EQ(desc->ClassName(), "ExportTMD");
  EXPECT_EQ(desc->Category(), "TMD Export");
  EXPECT_EQ(desc->InternalName(), "EXPORTTMD");
  EXPECT_EQ(plugin.LibVersion(), 0x17700D00u);
  EXPECT_EQ(plugin.CanAutoDefer(), 1);
  // The created exporter's long description does not come from the string table tested above.
  EXPECT_EQ(desc->Create()->LongDesc(), "Quenderholt Model");
}

TEST_F(Frame, FrameListParsing) {
  struct Case {
    const char* text;
    std::vector<FrameRange> ranges;
    int total;
  };
  // Each range adds end - start + 1 to the total, so the reversed range 30-25 counts -4. For
  // "0-10,20,30-25" that is 11 + 1 - 4 = 8. Empty entries are skipped, spaces are accepted, and
  // trailing letters after 9 are ignored. A start that cannot be read counts as 0, so "abc" gives
  // {0,0} and "-3" gives {0,3}, four frames.
  const std::vector<Case> cases{
      {"0-10,20,30-25", {{0, 10}, {20, 20}, {30, 25}}, 8},
      {"", {}, 0},
      {",,5,, 7 - 9x,", {{5, 5}, {7, 9}}, 4},
      {"abc", {{0, 0}}, 1},
      {"-3", {{0, 3}}, 4},
  };
  for (const Case& c : cases) {
    std::vector<FrameRange> ranges;
    int total = 0;
    ParseFrameList(c.text, ranges, total);
    EXPECT_EQ(ranges, c.ranges) << c.text;
    EXPECT_EQ(total, c.total) << c.text;
  }
  // A long text is read whole.
  std::string longText;
  // The text is "0,1,...,99," with a trailing comma, which adds no range. All 100 single-frame
  // ranges are expected.
  for (int i = 0; i < 100; ++i) longText += std::to_string(i) + ",";
  std::vector<FrameRange> ranges;
  int total = 0;
  ParseFrameList(longText, ranges, total);
  EXPECT_EQ(ranges.size(), 100u);
  EXPECT_EQ(ranges.back(), (FrameRange{99, 99}));
}

TEST_F(Frame, DialogShowsAndStoresEveryOption) {
  // TSA has every list control.
  DialogControls controls = MakeOptionsDialog(ExporterKind::TSA);
  ExportOptions options = ExportOptions::Defaults(ExporterKind::TSA);
  OnOptionsDialogOpen(ExporterKind::TSA, options, controls);
  // These are the TSA defaults as the dialog shows them: scale "1" and compression "50".
  EXPECT_EQ(controls.GetText(kIdcScale), "1");
  EXPECT_EQ(controls.GetText(kIdcCompression), "50");
  EXPECT_TRUE(controls.IsChecked(kIdcOnlyPrefixes));
  // The TSA dialog has no merge-vertices control, so Has reports it absent.
  EXPECT_FALSE(controls.Has(kIdcMergeVertices));

  controls.SetText(kIdcScale, "0.025");
  // 150 is above the range and is stored as 90, checked below.
  controls.SetText(kIdcCompression, "150");
  controls.SetText(kIdcPrefixText, "m_,body_");
  controls.SetText(kIdcTagText, "t_gun"); // tags box unchecked: not used
  controls.SetText(kIdcFrames, "0-4,10");
  StoreOptionsDialog(ExporterKind::TSA, controls, options);
  EXPECT_FLOAT_EQ(options.scale, 0.025f);
  EXPECT_EQ(options.compression, 90); // clamped
  EXPECT_EQ(options.prefixes, (std::vector<std::string>{"m_", "body_"}));
  EXPECT_TRUE(options.tags.empty());
  // "0-4,10" gives 5 + 1 = 6 frames.
  EXPECT_EQ(options.frameRanges, (std::vector<FrameRange>{{0, 4}, {10, 10}}));
  EXPECT_EQ(options.frameTotal, 6);

  // The model exporter's dialog reads absent controls as unchecked.
  DialogControls tmd = MakeOptionsDialog(ExporterKind::TMD);
  // The TMD merge-vertices box opens checked but disabled. Only the toggle handler for option 1029
  // enables it again, so SetChecked alone is not enough.
  OnOptionsDialogOpen(ExporterKind::TMD, ExportOptions::Defaults(ExporterKind::TMD), tmd);
  EXPECT_TRUE(tmd.IsChecked(kIdcMergeVertices));
  EXPECT_FALSE(tmd.IsEnabled(kIdcMergeVertices)); // 1029 is off
  tmd.SetChecked(kIdcOption1029, true);
  OnOptionsDialogToggle(ExporterKind::TMD, kIdcOption1029, tmd);
  EXPECT_TRUE(tmd.IsEnabled(kIdcMergeVertices));
  ExportOptions stored;
  // The options are stored into a default-constructed struct. The TMD dialog lacks the prefix, tag
  // and compression controls, so they read as false or 0.
  StoreOptionsDialog(ExporterKind::TMD, tmd, stored);
  EXPECT_TRUE(stored.preserveVertexOrder);
  EXPECT_FALSE(stored.onlyPrefixes);
  EXPECT_FALSE(stored.helpersAsTags);
  EXPECT_EQ(stored.compression, 0);
}

TEST_F(Frame, ExportEntryKeepsTheLastChoicesAndHonoursCancel) {
  test::TempDir dir;
  exporters::memory::MemoryScene scene;
  // 4800 / 30 = 160, which TicksPerFrame reports after the first export.
  scene.ticksPerFrame = 4800 / 30;
  test::AddBoxNode(scene, "Box");
  RecordingUI ui;
  // The exporter copies its options from StoredOptions, which is keyed by kind. The scale chosen
  // in one DoExport call is therefore what the next call's dialog shows.
  ExportMD3 exporter = *ExportTMDPlugin().LibClassDesc(0)->Create();

  // First showing: defaults; the user changes the scale and exports.
  ui.editDialog = [](DialogControls& c, const auto&) {
    EXPECT_EQ(c.GetText(kIdcScale), "1");
    c.SetText(kIdcScale, "2.5");
  };
  EXPECT_EQ(exporter.DoExport(dir.File("a.tmd"), scene, ui, false, 0), kExportSucceeded);
  EXPECT_EQ(ui.dialogCaption, "Tolvane TMD Exporter");
  EXPECT_EQ(exporter.TicksPerFrame(), 160);

  // Second showing: the last scale; cancel writes nothing.
  ui.dialogAnswer = kIdcCancel;
  ui.editDialog = [](DialogControls& c, const auto&) { EXPECT_EQ(c.GetText(kIdcScale), "2.5"); };
  // Both a kIdcCancel answer and a closed window (answer 0) give kExportCancelled, and no file is
  // written.
  EXPECT_EQ(exporter.DoExport(dir.File("b.tmd"), scene, ui, false, 0), kExportCancelled);
  EXPECT_FALSE(std::filesystem::exists(dir.File("b.tmd")));
  ui.dialogAnswer = 0; // window closed
  EXPECT_EQ(exporter.DoExport(dir.File("b.tmd"), scene, ui, false, 0), kExportCancelled);

  // No prompts: the stored options without a dialog.
  ui.editDialog = [](DialogControls&, const auto&) { ADD_FAILURE() << "no dialog expected"; };
  // The fourth argument true skips the dialog and exports with the options stored by the first
  // call.
  EXPECT_EQ(exporter.DoExport(dir.File("c.tmd"), scene, ui, true, 0), kExportSucceeded);
  EXPECT_TRUE(std::filesystem::exists(dir.File("c.tmd")));
  EXPECT_FLOAT_EQ(StoredOptions(ExporterKind::TMD).scale, 2.5f);
}

TEST_F(Frame, ErrorReportListsTwelveAndCountsTheRest) {
  struct Case {
    int errors;
    ExporterKind kind;
    std::string expected;
  };
  auto lines = [](int n) {
    std::string text;
    for (int i = 1; i <= n; ++i) text += "e" + std::to_string(i) + "\n";
    return text;
  };
  const std::string heading = "The following errors were found during export:\n\n";
  // With 0 errors the message is empty and no box is shown. With 12, all are listed. With 15,
  // twelve are listed plus "3 more" (15 - 12). The TSA text names its kind in the heading, ends on
  // the count line and has no closing request.
  const std::vector<Case> cases{
      {0, ExporterKind::TMD, ""},
      {12, ExporterKind::TMD, heading + lines(12) + "\nPlease fix these errors and try again."},
      {15, ExporterKind::TMD,
       heading + lines(12) + "\n... and 3 more errors.\n\nPlease fix these errors and try again."},
      {13, ExporterKind::TSA,
       "The following errors were found during TSA export:\n\n" + lines(12) + "\n... and 1 more errors.\n"},
  };
  for (const Case& c : cases) {
    ErrorReport report;
    for (int i = 1; i <= c.errors; ++i) report.Record("e" + std::to_string(i) + "\n");
    EXPECT_EQ(report.Count(), c.errors);
    EXPECT_EQ(report.BuildMessage(Descriptor(c.kind)), c.expected) << c.errors;
    RecordingUI ui;
    report.Show(Descriptor(c.kind), ui);
    ASSERT_EQ(ui.boxes.size(), c.errors ? 1u : 0u);
    if (c.errors) {
      // The box caption is the descriptor's errorTitle, not a fixed string.
      EXPECT_EQ(ui.boxes[0].caption, Descriptor(c.kind).errorTitle);
    }
  }
}

TEST_F(Frame, NodeListWalksParentsBeforeChildren) {
  exporters::memory::MemoryScene scene;
  auto& a = scene.AddNode("a");
  a.AddChild("a1").AddChild("a11");
  a.AddChild("a2");
  // "b" is hidden and left out of the list, but its child b1 is still listed. The walk is depth
  // first: each parent comes before its children, and a's subtree is finished before b's.
  scene.AddNode("b").hidden = true;
  scene.FindNode("b")->AddChild("b1");
  MySceneEnumProc list(scene, false, nullptr);
  std::vector<std::string> names;
  for (INode* node : list.Nodes()) names.push_back(node->GetName());
  EXPECT_EQ(names, (std::vector<std::string>{"a", "a1", "a11", "a2", "b1"}));
}

// 1000 'x' characters, a space, "5" and one '%' from "%%" make 1003, so the result is not cut
// short at that length.
TEST_F(Frame, TextHelpers) { EXPECT_EQ(Format("%s %d%%", std::string(1000, 'x').c_str(), 5).size(), 1003u); }

} // namespace
