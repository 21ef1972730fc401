#pragma once
// CTextLabel: a string laid out with a bitmap font (CFont) on the virtual
// screen, with alignment, line breaks (code 10), the second glyph style
// (the alternate flag, or between an odd number of backspaces, code 8), a
// size factor, a rotation and optional word wrap.
//
// The label's position is the top of its first line; left-aligned lines
// start at it, right-aligned lines end at it, centred lines are centred on
// it, each on its own width.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "overlay/overlay_types.h"
#include "render/device.h"

class CMaterial;
class CFont;

class CTextLabel {
public:
  enum Alignment : int {
    kLeft = 0,
    kRight = 1,
    kCentre = 2
  };
  // At most this many glyphs are laid out: four 16-bit indexed vertices each.
  static constexpr std::size_t kMaxGlyphs = 16383;

  CTextLabel(render::Device& device, CMaterial* fontMaterial, CFont* font, const std::string& text, float x, float y,
             float size, int alignment, bool alternate, float screenWidth = overlay::kVirtualWidth,
             float screenHeight = overlay::kVirtualHeight);
  CTextLabel(const CTextLabel&) = delete;
  CTextLabel& operator=(const CTextLabel&) = delete;

  void SetText(const std::string& text);
  void SetPosition(float x, float y);
  void SetSize(float size);
  void SetAlignment(int alignment);
  void SetAlternate(bool alternate);
  // Degrees about the view axis.
  void SetRotation(float degrees) { rotation_ = degrees; }
  // Turns word wrap on at `width` virtual units.
  void SetWrap(float width);
  void ClearWrap();

  // Nothing when the text is empty.
  void Draw(render::Device& device);

  // Lays the text out now if anything changed (Draw does it by itself).
  void Layout();

  const std::string& Text() const { return text_; }
  // The text as laid out (after word wrap).
  const std::string& LaidOutText() const { return laidOut_; }
  float X() const { return x_; }
  float Y() const { return y_; }
  float Size() const { return size_; }
  int GetAlignment() const { return alignment_; }
  bool Alternate() const { return alternate_; }
  float Rotation() const { return rotation_; }
  std::size_t GlyphCount() const { return glyphCount_; }
  // Corners of the laid-out quads relative to the position, in the centred
  // system (y up).
  render::Vec2 BoxMin() const { return boxMin_; }
  render::Vec2 BoxMax() const { return boxMax_; }
  // The same box on the virtual screen (y down).
  overlay::Rect ScreenRect() const;
  // Layouts done so far (to see that unchanged settings do not rebuild).
  std::uint32_t LayoutCount() const { return layoutCount_; }
  // The laid-out quads (4 vertices per glyph).
  const std::vector<overlay::QuadVertex>& Vertices() const { return vertices_; }
  render::VertexBuffer* VertexBuffer() const { return vertexBuffer_.get(); }
  render::IndexBuffer* IndexBuffer() const { return indexBuffer_.get(); }

  // Width of one line of text (no line breaks) at a size: the sum of
  // size * (letter spacing + advance) minus one letter spacing.
  static float LineWidth(const CFont& font, const std::string& line, float size, bool alternate);
  // The glyph cell of a byte: (byte - 32) plus 128 for the second style,
  // kept within 0..255.
  static int GlyphIndex(unsigned char c, bool secondStyle);
  // Breaks `text` into lines of at most `width` (words are never split; a
  // '#' and everything after it are dropped).
  static std::string WrapText(const CFont& font, const std::string& text, float size, bool alternate, float width);

private:
  void MarkDirty() { dirty_ = true; }
  bool BuildBuffers(std::size_t glyphs);
  void UploadBuffers();

  render::Device* device_;
  CMaterial* material_;
  CFont* font_;
  std::string text_;
  std::string laidOut_;
  float x_, y_;
  float screenWidth_, screenHeight_;
  float size_;
  int alignment_;
  bool alternate_;
  float rotation_ = 0;
  bool wrap_ = false;
  float wrapWidth_ = 0;
  bool dirty_ = true;

  std::size_t glyphCount_ = 0;
  std::vector<overlay::QuadVertex> vertices_;
  std::unique_ptr<render::VertexBuffer> vertexBuffer_;
  std::unique_ptr<render::IndexBuffer> indexBuffer_;
  render::Vec2 boxMin_, boxMax_;
  std::uint32_t layoutCount_ = 0;
  // Texture size the layout was made for (the font picture can load later).
  std::uint32_t textureWidth_ = 0, textureHeight_ = 0;
};
