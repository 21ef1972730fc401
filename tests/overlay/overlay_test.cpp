// Sprites, buttons and text labels: quads, hit rectangles, glyph choice,
// line layout, alignment, word wrap and when layouts are rebuilt.

#include <gtest/gtest.h>

#include "overlay/frame_rate_label.h"
#include "overlay/sprite.h"
#include "overlay/text_label.h"
#include "render/font.h"
#include "render/material.h"
#include "render/null/null_device.h"
#include "render/ref_manager.h"
#include "settings/settings.h"
#include "support/image_fixtures.h"
#include "support/temp_dir.h"

namespace {

using overlay::QuadVertex;

// A 256 x 256 font picture (cells of 16 texels) and a width file giving
// 'A' (cell 33) 10 texels, 'B' (34) 6, ' ' (0) 4 and the second-style 'A'
// (161) 12.
class LabelTest : public ::testing::Test {
protected:
  // `resources` reads from `dir.Path()`, which works only because `dir` is declared first and so
  // is constructed first.
  LabelTest() : resources(nullptr, dir.Path()) {
    test::WriteSolidPng(dir, "FONT/font.png", 256, 0xFFFFFFFFu);
    // Widths are listed by cell number under [Chars]; a cell missing from the list has no width
    // given here.
    dir.Write("FONT/font.ini", "[Chars]\n0: 4\n33: 10\n34: 6\n161: 12\n");
    material = resources.GetMaterial(device, "FONT/font.png", "", "", "", "");
    font = resources.GetFont("FONT/font.ini");
  }
  // Every label from this helper has its origin at (100, 50).
  CTextLabel Label(const std::string& text, int alignment = CTextLabel::kLeft, float size = 1, bool alt = false) {
    return CTextLabel(device, material, font, text, 100, 50, size, alignment, alt);
  }
  // Member order matters: `dir` must exist before `resources` is constructed.
  test::TempDir dir;
  render::NullDevice device;
  CRefManager resources;
  CMaterial* material = nullptr;
  CFont* font = nullptr;
};

TEST(GlyphIndexTest, BytesMapToCellsWithinTheGrid) {
  struct Case {
    unsigned char c;
    bool second;
    int expected;
  };
  // The expected cells fit (byte - 32 + (second ? 128 : 0)) mod 256, e.g. 0x01 gives -31 -> 225,
  // and 0xFF in second style gives 223 + 128 - 256 = 95.
  const Case cases[] = {{'A', false, 33}, {'A', true, 161},   {' ', false, 0},  {0x01, false, 225},
                        {0x01, true, 97}, {0xFF, false, 223}, {0xFF, true, 95}, {0x1F, true, 127}};
  for (const Case& c : cases) EXPECT_EQ(CTextLabel::GlyphIndex(c.c, c.second), c.expected) << int(c.c);
}

TEST_F(LabelTest, GlyphQuadsAndTextureRectangles) {
  CTextLabel label = Label("AB");
  label.Layout();
  ASSERT_EQ(label.GlyphCount(), 2u);
  // Each glyph has four vertices, so glyph g starts at index g * 4.
  const auto& v = label.Vertices();
  // 'A': 10 wide, one cell (16) high, from the top of the line down.
  EXPECT_FLOAT_EQ(v[0].x, 0);
  EXPECT_FLOAT_EQ(v[1].x, 10);
  EXPECT_FLOAT_EQ(v[0].y, 0);
  EXPECT_FLOAT_EQ(v[2].y, -16);
  // Cell 33: row 2, column 1; centre column at 24 texels, 10 wide.
  EXPECT_FLOAT_EQ(v[0].u, 19.0f / 256);
  EXPECT_FLOAT_EQ(v[1].u, 29.0f / 256);
  EXPECT_FLOAT_EQ(v[0].v, 32.0f / 256);
  EXPECT_FLOAT_EQ(v[2].v, 47.0f / 256); // one texel above the cell's bottom
  // 'B' follows at the pen.
  EXPECT_FLOAT_EQ(v[4].x, 10);
  EXPECT_FLOAT_EQ(v[5].x, 16);
  // Vertices are opaque white at depth 1.
  EXPECT_EQ(v[0].colour, 0xFFFFFFFFu);
  EXPECT_FLOAT_EQ(v[0].z, 1.0f);
}

TEST_F(LabelTest, AlignmentSizeAndSpacingPlaceEachLine) {
  font->SetLetterSpacing(2);
  struct Case {
    int alignment;
    float size;
    float firstX;
  };
  // Width of "AB" at size 2: 2 * (2 + 10) + 2 * (2 + 6) - 2 = 38.
  const Case cases[] = {{CTextLabel::kLeft, 2, 0},
                        {CTextLabel::kRight, 2, -38},
                        {CTextLabel::kCentre, 2, -19},
                        {CTextLabel::kRight, 1, -18}};
  for (const Case& c : cases) {
    CTextLabel label = Label("AB", c.alignment, c.size);
    label.Layout();
    EXPECT_FLOAT_EQ(label.Vertices()[0].x, c.firstX) << c.alignment << " " << c.size;
    // The pen moves by size * (spacing + advance).
    EXPECT_FLOAT_EQ(label.Vertices()[4].x, c.firstX + c.size * 12);
    // Glyph height also scales with size.
    EXPECT_FLOAT_EQ(label.Vertices()[2].y, -16 * c.size);
  }
}

TEST_F(LabelTest, CentredLinesAreCentredOnTheirOwnWidths) {
  font->SetLineHeight(20);
  CTextLabel label = Label("AA\nB", CTextLabel::kCentre);
  label.Layout();
  ASSERT_EQ(label.GlyphCount(), 4u);
  const auto& v = label.Vertices();
  EXPECT_FLOAT_EQ(v[0].x, -10);  // "AA" is 20 wide
  EXPECT_FLOAT_EQ(v[12].x, -3);  // "B" is 6 wide
  EXPECT_FLOAT_EQ(v[12].y, -20); // one line height lower
  // The line break is an empty quad.
  EXPECT_FLOAT_EQ(v[8].x, v[10].x);
  EXPECT_FLOAT_EQ(v[8].y, v[10].y);
  // The box spans both lines.
  EXPECT_FLOAT_EQ(label.BoxMin().x, -10);
  EXPECT_FLOAT_EQ(label.BoxMax().x, 10);
  // Two lines: one line height (20) plus one glyph height (16) is 36.
  EXPECT_FLOAT_EQ(label.BoxMin().y, -36);
  EXPECT_FLOAT_EQ(label.BoxMax().y, 0);
  const overlay::Rect r = label.ScreenRect();
  // Screen space runs y downwards from the label origin: left 100 - 10 = 90, bottom 50 + 36 = 86.
  EXPECT_FLOAT_EQ(r.left, 90);
  EXPECT_FLOAT_EQ(r.top, 50);
  EXPECT_FLOAT_EQ(r.bottom, 86);
}

TEST_F(LabelTest, SecondStyleFromTheFlagOrBetweenBackspaces) {
  struct Case {
    const char* text;
    bool alternate;
    float secondWidth; // width of the second visible glyph's quad
  };
  const Case cases[] = {
      {"AA", false, 10},      {"AA", true, 12}, {"A\bA", false, 12}, // after one backspace: second style
      {"A\bA\bA", false, 12}, // second glyph quad is the 'A' after the first backspace
      {"A\bA", true, 10},     // the backspace flips the flag back
  };
  for (const Case& c : cases) {
    CTextLabel label = Label(c.text, CTextLabel::kLeft, 1, c.alternate);
    label.Layout();
    const auto& v = label.Vertices();
    // If the text's second byte is a backspace, that byte takes quad 1, so the second visible
    // glyph is quad 2.
    const std::size_t second = std::string(c.text)[1] == '\b' ? 2 : 1;
    EXPECT_FLOAT_EQ(v[second * 4 + 1].x - v[second * 4].x, c.secondWidth) << c.text << c.alternate;
    if (second == 2) {
      // The backspace itself has no width and draws nothing.
      EXPECT_FLOAT_EQ(v[4].x, v[5].x);
      EXPECT_FLOAT_EQ(v[8].x, v[1].x); // the next glyph starts where the first ended
    }
  }
}

TEST_F(LabelTest, EmptyTextBuildsAndDrawsNothing) {
  CTextLabel label = Label("");
  device.ClearRecords();
  label.Draw(device);
  EXPECT_TRUE(device.Draws().empty());
  // Empty text allocates no vertex buffer.
  EXPECT_EQ(label.VertexBuffer(), nullptr);
  label.SetText("A");
  label.Draw(device);
  // `SetText` is enough for the next draw to lay out and allocate.
  EXPECT_EQ(device.Draws().size(), 1u);
  EXPECT_NE(label.VertexBuffer(), nullptr);
}

TEST_F(LabelTest, UnchangedSettingsDoNotRebuild) {
  CTextLabel label = Label("AB");
  label.Draw(device);
  // `LayoutCount` rises only when a layout is rebuilt.
  const std::uint32_t layouts = label.LayoutCount();
  render::VertexBuffer* buffer = label.VertexBuffer();
  label.SetText("AB");
  label.SetSize(1);
  label.SetAlignment(CTextLabel::kLeft);
  label.SetAlternate(false);
  // The position is applied at draw time and does not affect the vertices.
  label.SetPosition(300, 300); // moving never rebuilds
  label.Draw(device);
  EXPECT_EQ(label.LayoutCount(), layouts);
  label.SetText("BA"); // same glyph count: the buffers are kept
  label.Draw(device);
  // New text rebuilds the layout but reuses buffers of matching size.
  EXPECT_EQ(label.LayoutCount(), layouts + 1);
  EXPECT_EQ(label.VertexBuffer(), buffer);
  label.SetText("BAB");
  label.Draw(device);
  // Three glyphs of four vertices each.
  EXPECT_EQ(label.VertexBuffer()->Size(), 3u * 4 * sizeof(QuadVertex));
}

TEST_F(LabelTest, WordWrapBreaksBetweenWordsOnly) {
  struct Case {
    const char* text;
    float width;
    const char* expected;
  };
  // 'A' 10, 'B' 6, space 4.
  const Case cases[] = {
      {"AA BB AA", 100, "AA BB AA"},   {"AA BB AA", 36, "AA BB\nAA"},  // "AA BB" is exactly 36
      {"AA BB AA", 35, "AA\nBB\nAA"},                                  // "BB AA" is 36 as well
      {"AA B AA", 30, "AA B\nAA"},     {"AA BB AA", 1, "AA\nBB\nAA"},  // words are never split
      {"AA\nBB AA", 100, "AA\nBB AA"},                                 // explicit breaks stay
      {"AA  BB", 100, "AA BB"},        {"AA BB # note", 100, "AA BB"}, // '#' starts a comment
  };
  for (const Case& c : cases)
    EXPECT_EQ(CTextLabel::WrapText(*font, c.text, 1, false, c.width), c.expected) << c.text << " " << c.width;
  CTextLabel label = Label("AA BB AA");
  // With a wrap width set, layout uses the wrapped text.
  label.SetWrap(36);
  label.Layout();
  EXPECT_EQ(label.LaidOutText(), "AA BB\nAA");
}

TEST_F(LabelTest, DrawPlacesRotatesAndBindsTheFont) {
  CTextLabel label = Label("AB");
  label.SetRotation(90);
  device.ClearRecords();
  label.Draw(device);
  auto draws = device.Draws();
  ASSERT_EQ(draws.size(), 1u);
  const render::DeviceState& at = *draws[0]->state;
  EXPECT_EQ(draws[0]->kind, render::RecordKind::DrawIndexed);
  // Two glyphs, each drawn as two triangles.
  EXPECT_EQ(draws[0]->primitiveCount, 4u);
  EXPECT_EQ(at.textures[0], material->BaseDeviceTexture());
  // Label origin (100, 50) is (-412, 334) in the centred system; a glyph
  // corner at (10, 0) turns about the label origin.
  const render::Vec3 corner = render::TransformCoord({10, 0, 1}, at.world);
  EXPECT_NEAR(corner.x, -412, 1e-3);
  // Only the distance along y is checked, so either direction of turn passes.
  EXPECT_NEAR(std::abs(corner.y - 334), 10, 1e-3);
}

TEST_F(LabelTest, MissingFontPictureOrWidthsNeverCrash) {
  CMaterial* none = resources.GetMaterial(device, "FONT/none.png", "", "", "", "");
  CFont* noWidths = resources.GetFont("FONT/none.ini");
  CTextLabel label(device, none, noWidths, "Hello\x01\xFF", 0, 0, 1, CTextLabel::kCentre, true);
  label.Draw(device);
  // Each byte still gets a quad without the picture or widths: five letters plus two more bytes.
  EXPECT_EQ(label.GlyphCount(), 7u);
  CTextLabel noFont(device, nullptr, nullptr, "Hi", 0, 0, 1, CTextLabel::kLeft, false);
  noFont.Draw(device);
  // With no material or font nothing is allocated.
  EXPECT_EQ(noFont.VertexBuffer(), nullptr);
}

TEST(SpriteTest, QuadsFollowTheAnchor) {
  render::NullDevice device;
  struct Case {
    int anchor;
    float left, top, right, bottom;
  };
  // Centre anchor puts the 40 x 20 quad around the origin with y up; top-left anchor hangs it down
  // and right from the origin.
  const Case cases[] = {{CSprite::kAnchorCentre, -20, 10, 20, -10}, {CSprite::kAnchorTopLeft, 0, 0, 40, -20}};
  for (const Case& c : cases) {
    // The rectangle is left, top, right, bottom in texture space.
    CSprite sprite(device, nullptr, 40, 20, {0.25f, 0, 0.75f, 0.5f}, c.anchor);
    const QuadVertex* v = sprite.Vertices();
    EXPECT_FLOAT_EQ(v[0].x, c.left);
    EXPECT_FLOAT_EQ(v[0].y, c.top);
    EXPECT_FLOAT_EQ(v[2].x, c.right);
    EXPECT_FLOAT_EQ(v[2].y, c.bottom);
    EXPECT_FLOAT_EQ(v[1].u, 0.75f);
    EXPECT_FLOAT_EQ(v[3].v, 0.5f);
    // Virtual (512, 384) is the screen centre, so the world translation is zero.
    sprite.SetPosition(512, 384);
    device.ClearRecords();
    sprite.Draw(device);
    ASSERT_EQ(device.Draws().size(), 1u);
    EXPECT_EQ(device.Draws()[0]->primitive, render::PrimitiveType::TriangleFan);
    const render::Matrix& world = device.Draws()[0]->state->world;
    EXPECT_FLOAT_EQ(world.m[3][0], 0); // the screen centre
    EXPECT_FLOAT_EQ(world.m[3][1], 0);
  }
}

TEST(ButtonTest, HitRectanglesAndEdges) {
  render::NullDevice device;
  struct Case {
    int anchor;
    bool inclusive;
    float x, y;
    int expected;
  };
  // A 100 x 40 button at (200, 100).
  const Case cases[] = {
      {CSprite::kAnchorTopLeft, false, 250, 120, 7},
      {CSprite::kAnchorTopLeft, false, 200, 120, -1}, // left edge
      {CSprite::kAnchorTopLeft, true, 200, 120, 7},
      {CSprite::kAnchorTopLeft, true, 300, 140, 7}, // bottom-right corner
      {CSprite::kAnchorTopLeft, false, 300, 140, -1},
      {CSprite::kAnchorTopLeft, false, 199, 120, -1},
      {CSprite::kAnchorCentre, false, 200, 100, 7},
      {CSprite::kAnchorCentre, false, 150, 100, -1},
      {CSprite::kAnchorCentre, true, 150, 80, 7},
      {CSprite::kAnchorCentre, true, 250.5f, 100, -1},
  };
  for (const Case& c : cases) {
    // The hit result is this id, 7, and -1 means a miss.
    CButton button(device, nullptr, 100, 40, {0, 0, 1, 0.5f}, {0, 0.5f, 1, 1}, c.anchor, 7, c.inclusive);
    button.SetPosition(200, 100);
    EXPECT_EQ(button.HitTest(c.x, c.y), c.expected) << c.anchor << c.inclusive << " " << c.x << "," << c.y;
  }
}

TEST(ButtonTest, HighlightSwitchesTextureAndCaption) {
  render::NullDevice device;
  test::TempDir dir;
  CRefManager resources(nullptr, dir.Path());
  CFont font(dir.Write("f.ini", "33: 8\n"));
  CButton button(device, nullptr, 100, 40, {0, 0, 1, 0.5f}, {0, 0.5f, 1, 1}, CSprite::kAnchorTopLeft, 3, false);
  button.SetCaption(device, "A", nullptr, &font, 10, 5, 1, CTextLabel::kLeft, false);
  button.SetHighlightCaption(device, "AA", nullptr, &font, 10, 5, 1, CTextLabel::kLeft, true);
  button.SetPosition(200, 100);
  // Captions sit at their offset (10, 5) from the button position.
  EXPECT_FLOAT_EQ(button.Caption()->X(), 210);
  EXPECT_FLOAT_EQ(button.HighlightCaption()->Y(), 105);

  // A point inside the button turns on the highlight, which switches to the second texture
  // rectangle (v from 0.5).
  button.SetHighlight(250, 120);
  EXPECT_EQ(button.State(), CButton::kHighlighted);
  EXPECT_FLOAT_EQ(button.Vertices()[0].v, 0.5f);
  // Outside the button the state returns to normal and the first rectangle ends at v = 0.5.
  button.SetHighlight(10, 10);
  EXPECT_EQ(button.State(), CButton::kNormal);
  EXPECT_FLOAT_EQ(button.Vertices()[2].v, 0.5f);

  button.SetState(CButton::kHighlighted);
  device.ClearRecords();
  button.Draw(device);
  auto draws = device.Draws();
  // The button quad, then its caption.
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[1]->primitiveCount, 4u); // the two-glyph highlighted caption
  button.SetState(CButton::kNormal);
  device.ClearRecords();
  button.Draw(device);
  ASSERT_EQ(device.Draws().size(), 2u);
  // The normal caption "A" has one glyph, two triangles.
  EXPECT_EQ(device.Draws()[1]->primitiveCount, 2u);
}

TEST(FrameRateLabelTest, GameFontAndOverlayPass) {
  // Two decimals, rounded.
  EXPECT_EQ(overlay::FormatFrameRate(59.941f), "FPS : 59.94");
  EXPECT_EQ(overlay::FormatFrameRate(0), "FPS : 0.00");

  test::TempDir dir;
  test::WriteSolidPng(dir, "FONT/FONT.PNG", 64, 0xFFFFFFFFu);
  // The second picture is loaded alongside FONT.PNG, and the test expects the material to report
  // alpha.
  test::WriteSolidPng(dir, "FONT/FONTA.PNG", 64, 0xFF808080u);
  dir.Write("FONT/FONT.INI", "[Chars]\n38: 4\n");
  render::NullDevice device;
  CRefManager resources(nullptr, dir.Path());
  CSettings settings(nullptr, dir.Path(), dir.Path());
  overlay::FrameRateLabel fps;
  fps.Create(device, resources);
  ASSERT_NE(fps.FontMaterial(), nullptr);
  EXPECT_TRUE(fps.FontMaterial()->HasAlpha());
  EXPECT_EQ(fps.Font()->Width(38), 4);
  // The text before any frame rate is given, drawn at quarter size.
  EXPECT_EQ(fps.Label()->Text(), "FPS : 0");
  EXPECT_FLOAT_EQ(fps.Label()->Size(), 0.25f);

  int layers = 0;
  for (int show : {0, 1}) {
    settings.SetInt(SettingId::SHOWFPS, show);
    device.ClearRecords();
    // The layer callback runs on every pass; the frame rate label is drawn only while SHOWFPS is
    // nonzero.
    overlay::DrawOverlayPass(
        device, settings, [&] { ++layers; }, &fps);
    EXPECT_EQ(device.Draws().size(), show ? 1u : 0u);
  }
  EXPECT_EQ(layers, 2);
  fps.Release();
  // After `Release` the font material is the one unused resource left to purge.
  EXPECT_EQ(resources.PurgeUnused(), 1u);
}

} // namespace
