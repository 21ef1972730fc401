// The material attribute plug-in: its classes and parameter block, the two
// buttons, and the exporters reading what it creates.

#include "plugins/attributes/kivrel.h"
#include "exporters/MDLExporter/export_tmd.h"
#include "exporters/hosts/memory/memory_scene.h"

#include <gtest/gtest.h>

namespace {

using namespace exporters;
using exporters::memory::MemoryMaterial;
using exporters::memory::MemoryScene;

// Records each message box as "caption: text", so tests can compare the whole sequence of boxes
// shown.
class RecordingBoxes : public SilentUI {
public:
  void MessageBox(const std::string& text, const std::string& caption) override {
    boxes.push_back(caption + ": " + text);
  }
  std::vector<std::string> boxes;
};

class Kivrel : public ::testing::Test {
protected:
  // Registers the library's classes in a fresh scene, then adds a material and makes it active,
  // which is the material the buttons act on.
  void SetUp() override {
    kivrel::Library().RegisterAll(scene);
    material = &scene.AddMaterial("Chrome");
    scene.activeMaterial = material;
  }

  MemoryScene scene;
  MemoryMaterial* material = nullptr;
  RecordingBoxes ui;
};

TEST_F(Kivrel, AddTwiceAddsOnceThenWarns) {
  // Pressing Add twice leaves one attribute, shows one warning and records a single undo step.
  EXPECT_EQ(kivrel::OnAddMatProperties(scene, ui), kivrel::ButtonResult::Added);
  EXPECT_EQ(kivrel::OnAddMatProperties(scene, ui), kivrel::ButtonResult::AlreadyPresent);
  ASSERT_NE(material->GetCustAttribContainer(), nullptr);
  EXPECT_EQ(material->GetCustAttribContainer()->GetNumCustAttribs(), 1);
  EXPECT_EQ(ui.boxes, (std::vector<std::string>{"Warning: Tolvane Material Properties Already Present"}));
  EXPECT_EQ(scene.UndoSteps(), (std::vector<std::string>{"Add Material Custom Attribute"}));
}

TEST_F(Kivrel, RemoveTakesTheFirstAttributeOrWarns) {
  // Without a container, Remove fails without a box. With an empty container, it warns.
  EXPECT_EQ(kivrel::OnRemoveProperties(scene, ui), kivrel::ButtonResult::NoContainer);
  EXPECT_TRUE(ui.boxes.empty());
  material->AllocCustAttribContainer();
  EXPECT_EQ(kivrel::OnRemoveProperties(scene, ui), kivrel::ButtonResult::NotPresent);
  EXPECT_EQ(ui.boxes, (std::vector<std::string>{"Warning: No Tolvane Material Properties Present"}));

  // A node attribute first, then two material attributes: the first of those goes.
  ICustAttribContainer& container = *material->GetCustAttribContainer();
  // The node attribute at index 0 is passed over. The first material attribute is marked with data
  // id 1, so after removal the unmarked one, with 0, is left at index 1.
  container.AppendCustAttrib(std::make_unique<kivrel::NodeCustAttrib>());
  auto first = std::make_unique<kivrel::MatCustAttrib>();
  first->GetParamBlock(0)->SetValue(kivrel::kDataIDSpinner, ParamValue::Int(1));
  container.AppendCustAttrib(std::move(first));
  container.AppendCustAttrib(std::make_unique<kivrel::MatCustAttrib>());
  EXPECT_EQ(kivrel::OnRemoveProperties(scene, ui), kivrel::ButtonResult::Removed);
  ASSERT_EQ(container.GetNumCustAttribs(), 2);
  EXPECT_EQ(container.GetCustAttrib(1)->GetParamBlock(0)->GetInt(kivrel::kDataIDSpinner), 0);
  EXPECT_EQ(scene.UndoSteps(), (std::vector<std::string>{"Remove Material Custom Attribute"}));
}

TEST_F(Kivrel, NothingHappensWithoutTheMaterialEditorOrAMaterial) {
  // With no material editor or no active material, both buttons return NoMaterial, allocate no
  // container, show no box and record no undo.
  scene.hasMaterialEditor = false;
  EXPECT_EQ(kivrel::OnAddMatProperties(scene, ui), kivrel::ButtonResult::NoMaterial);
  scene.hasMaterialEditor = true;
  scene.activeMaterial = nullptr;
  EXPECT_EQ(kivrel::OnAddMatProperties(scene, ui), kivrel::ButtonResult::NoMaterial);
  EXPECT_EQ(kivrel::OnRemoveProperties(scene, ui), kivrel::ButtonResult::NoMaterial);
  EXPECT_EQ(material->GetCustAttribContainer(), nullptr);
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_TRUE(scene.UndoSteps().empty());
}

TEST_F(Kivrel, ParameterBlockDefaultsAndRanges) {
  kivrel::MatCustAttrib attrib;
  IParamBlock2& block = *attrib.GetParamBlock(0);
  EXPECT_EQ(block.GetDesc().ownerClassName, "TL Mat");
  EXPECT_EQ(block.GetDesc().internalName, "parameters");
  // 17 parameters, and index 4 holds kHFSpinner, so indices and ids must be converted, not assumed
  // equal.
  ASSERT_EQ(block.NumParams(), 17);
  // Definition order differs from id order.
  EXPECT_EQ(block.IndextoID(4), kivrel::kHFSpinner);
  EXPECT_EQ(block.GetInternalName(16), "VSpinner2");
  EXPECT_EQ(block.GetColor(kivrel::kColorKey), (Color{1, 0, 1}));
  EXPECT_EQ(block.GetInt(kivrel::kCollideable), 1);
  EXPECT_EQ(block.GetInt(kivrel::kVisible), 1);
  EXPECT_EQ(block.GetInt(kivrel::kHFSpinner2), 1);
  EXPECT_FLOAT_EQ(block.GetFloat(kivrel::kTimeSpinner), 0.1f);
  struct Case {
    int id;
    ParamValue value;
    int expectedInt;
    float expectedFloat;
  };
  // Each case sets a value out of range and checks the clamped result: 500 to a maximum of 100, 0
  // up to 1, -4 to 0, 40000 to 32767, -250 to -100, 101 to 100, and a checkbox value of 7 to 1.
  const std::vector<Case> cases{
      {kivrel::kHFSpinner, ParamValue::Int(500), 100, 0},
      {kivrel::kVFSpinner2, ParamValue::Int(0), 1, 0},
      {kivrel::kDataIDSpinner, ParamValue::Int(-4), 0, 0},
      {kivrel::kDataIDSpinner, ParamValue::Int(40000), 32767, 0},
      {kivrel::kUSpinner, ParamValue::Float(-250.0f), 0, -100},
      {kivrel::kTimeSpinner2, ParamValue::Float(101.0f), 0, 100},
      {kivrel::kVisible, ParamValue::Int(7), 1, 0},
  };
  for (const Case& c : cases) {
    block.SetValue(c.id, c.value);
    EXPECT_EQ(block.GetInt(c.id), c.expectedInt) << c.id;
    EXPECT_FLOAT_EQ(block.GetFloat(c.id), c.expectedFloat) << c.id;
  }
  // An unknown id is rejected.
  EXPECT_FALSE(block.SetValue(99, {}));
  // One UI entry per parameter.
  EXPECT_EQ(kivrel::MatParamUIs().size(), 17u);
}

TEST_F(Kivrel, CloneCopiesTheBlockAndDeletionIsTraced) {
  std::vector<std::string> trace;
  // Captures the destructor trace. Two lines follow because both the clone and the original are
  // destroyed when the block ends. The hook is removed before the check.
  kivrel::SetDebugOutput([&](const std::string& text) { trace.push_back(text); });
  {
    kivrel::MatCustAttrib attrib;
    attrib.GetParamBlock(0)->SetValue(kivrel::kDataIDSpinner, ParamValue::Int(12));
    std::unique_ptr<CustAttrib> copy = attrib.Clone();
    EXPECT_EQ(copy->GetParamBlock(0)->GetInt(kivrel::kDataIDSpinner), 12);
  }
  kivrel::SetDebugOutput(nullptr);
  EXPECT_EQ(trace, (std::vector<std::string>{"MAT Destructor\n", "MAT Destructor\n"}));
}

TEST_F(Kivrel, LibraryHandsOutEveryClassItAnnounces) {
  kivrel::KivrelLibrary& library = kivrel::Library();
  // The description is empty both before and after Attach.
  EXPECT_EQ(library.LibVersion(), 0x17700D00u);
  EXPECT_EQ(library.LibDescription(), "");
  library.Attach();
  EXPECT_EQ(library.LibDescription(), ""); // string 1 is not defined
  // Three classes; index 3, one past the last, yields null.
  ASSERT_EQ(library.LibNumberClasses(), 3);
  for (int i = 0; i < library.LibNumberClasses(); ++i) EXPECT_NE(library.LibClassDesc(i), nullptr) << i;
  EXPECT_EQ(library.LibClassDesc(3), nullptr);
  EXPECT_EQ(library.LibClassDesc(0)->ClassName(), "Tolvane Tools");
  EXPECT_EQ(library.LibClassDesc(0)->SuperClassID(), 0x1020u);
  EXPECT_EQ(library.LibClassDesc(1)->ClassName(), "TL Mat");
  EXPECT_EQ(library.LibClassDesc(1)->ClassID(), (Class_ID{0x489807E2, 0x2EAE053D}));
  EXPECT_EQ(library.LibClassDesc(2)->ClassName(), "TL Script");
  // The script attribute holds a single text parameter named "TL Script", and Clone copies its
  // text.
  auto script = library.LibClassDesc(2)->CreateCustAttrib();
  ASSERT_NE(script, nullptr);
  EXPECT_EQ(script->GetParamBlock(0)->GetDesc().params[0].internalName, "TL Script");
  script->GetParamBlock(0)->SetValue(0, ParamValue::Text("spin 1"));
  EXPECT_EQ(script->Clone()->GetParamBlock(0)->GetStr(0), "spin 1");
}

TEST_F(Kivrel, ExportersReadTheAttributeItCreates) {
  ASSERT_EQ(kivrel::OnAddMatProperties(scene, ui), kivrel::ButtonResult::Added);
  IParamBlock2& block = *material->GetCustAttribContainer()->GetCustAttrib(0)->GetParamBlock(0);
  // Visible and render-first are changed from their defaults, and the other properties must keep
  // their default values when the exporter reads them back.
  block.SetValue(kivrel::kVisible, ParamValue::Int(0));
  block.SetValue(kivrel::kRenderFirstCheckbox, ParamValue::Int(1));
  formats::MaterialProperties expected;
  expected.visible = 0;
  expected.renderFirst = 1;
  EXPECT_EQ(ReadEngineProperties(*material), expected);
}

} // namespace
