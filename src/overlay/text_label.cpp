/*
 * Lays out text as one textured quad per character, taken from a 16 x 16 glyph grid, and draws it
 * with indexed triangles. The setters only mark the layout dirty. Draw calls Layout, which
 * rebuilds the quads when the layout is dirty, when the font image size changed or when there is
 * no vertex buffer; it can word-wrap first and then uploads the quads. Byte 8 switches the glyph
 * style and byte 10 starts a new line. Both still take a quad slot, so character i always owns
 * vertices 4i to 4i+3.
 */
#include "overlay/text_label.h"

#include <algorithm>
#include <cstring>

#include "render/font.h"
#include "render/material.h"

using overlay::QuadVertex;

namespace {

constexpr unsigned char kBackspace = 8;
constexpr unsigned char kLineBreak = 10;

// Always returns at least one line, even for empty text: "a\nb\n" gives "a", "b" and "".
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines(1);
  for (char c : text) {
    if (static_cast<unsigned char>(c) == kLineBreak)
      lines.emplace_back();
    else
      lines.back() += c;
  }
  return lines;
}

} // namespace

int CTextLabel::GlyphIndex(unsigned char c, bool secondStyle) {
  // Wraps as a byte: codes below 32 land on cells 224 and up.
  return static_cast<std::uint8_t>(c - 32 + (secondStyle ? 128 : 0));
}

float CTextLabel::LineWidth(const CFont& font, const std::string& line, float size, bool alternate) {
  float width = 0;
  bool backspaces = false;
  for (char ch : line) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == kBackspace) {
      // Each backspace switches the style of the characters after it and takes no width.
      backspaces = !backspaces;
      continue;
    }
    if (c == kLineBreak) continue;
    const int g = GlyphIndex(c, alternate != backspaces);
    width += size * (font.LetterSpacing() + static_cast<float>(font.GetAdvance(g)));
  }
  // Every glyph adds its advance plus the spacing, so one spacing is taken off at the end: two
  // glyphs of advance 10 with spacing 2 at size 1 give 24 - 2 = 22.
  return width - font.LetterSpacing();
}

std::string CTextLabel::WrapText(const CFont& font, const std::string& text, float size, bool alternate, float width) {
  // Everything from the first '#' on is dropped. Without a '#', find returns npos and substr keeps
  // the whole text.
  const std::string content = text.substr(0, text.find('#'));
  std::string out;
  bool firstLine = true;
  for (const std::string& line : SplitLines(content)) {
    if (!firstLine) out += '\n';
    firstLine = false;
    std::string current;
    std::size_t pos = 0;
    while (pos < line.size()) {
      // Words are split at each space; runs of spaces give empty words, which are skipped, so they
      // collapse into one.
      const std::size_t end = std::min(line.find(' ', pos), line.size());
      const std::string word = line.substr(pos, end - pos);
      pos = end + 1;
      if (word.empty()) continue;
      const std::string candidate = current.empty() ? word : current + ' ' + word;
      // The first word of a line is always taken even when it is wider than the limit, so a single
      // long word stays alone on its own line.
      if (current.empty() || LineWidth(font, candidate, size, alternate) <= width) {
        current = candidate;
      } else {
        out += current;
        out += '\n';
        current = word;
      }
    }
    out += current;
  }
  return out;
}

CTextLabel::CTextLabel(render::Device& device, CMaterial* fontMaterial, CFont* font, const std::string& text, float x,
                       float y, float size, int alignment, bool alternate, float screenWidth, float screenHeight)
    : device_(&device),
      material_(fontMaterial),
      font_(font),
      text_(text),
      x_(x),
      y_(y),
      screenWidth_(screenWidth),
      screenHeight_(screenHeight),
      size_(size),
      alignment_(alignment),
      alternate_(alternate) {}

void CTextLabel::SetText(const std::string& text) {
  // Setting the same text again keeps the current layout.
  if (text == text_) return;
  text_ = text;
  MarkDirty();
}

void CTextLabel::SetPosition(float x, float y) {
  // The position is only used for the draw transform, so moving needs no new layout.
  x_ = x;
  y_ = y;
}

void CTextLabel::SetSize(float size) {
  if (size == size_) return;
  size_ = size;
  MarkDirty();
}

void CTextLabel::SetAlignment(int alignment) {
  if (alignment == alignment_) return;
  alignment_ = alignment;
  MarkDirty();
}

void CTextLabel::SetAlternate(bool alternate) {
  if (alternate == alternate_) return;
  alternate_ = alternate;
  MarkDirty();
}

void CTextLabel::SetWrap(float width) {
  // Setting the same width while wrapping is ignored; turning wrapping on always forces a new
  // layout.
  if (wrap_ && width == wrapWidth_) return;
  wrap_ = true;
  wrapWidth_ = width;
  MarkDirty();
}

void CTextLabel::ClearWrap() {
  if (!wrap_) return;
  wrap_ = false;
  MarkDirty();
}

// The box is in y-up units relative to the label's origin, so its y values are negated back to
// y-down: a box top of 0 and bottom of -16 at y 100 gives 100 to 116.
overlay::Rect CTextLabel::ScreenRect() const {
  return {x_ + boxMin_.x, y_ - boxMax_.y, x_ + boxMax_.x, y_ - boxMin_.y};
}

void CTextLabel::Layout() {
  const std::uint32_t texW = material_ ? material_->GetWidth() : 0;
  const std::uint32_t texH = material_ ? material_->GetHeight() : 0;
  // A font image of a different size changes every texture coordinate, so it forces a new layout.
  if (texW != textureWidth_ || texH != textureHeight_) dirty_ = true;
  // A clean label returns here only when it has no text or already has buffers; a clean label
  // without buffers, for example after a failed upload, is laid out again on each draw.
  if (!dirty_ && (text_.empty() || vertexBuffer_)) return;
  dirty_ = false;
  ++layoutCount_;
  textureWidth_ = texW;
  textureHeight_ = texH;

  laidOut_ = (wrap_ && font_) ? WrapText(*font_, text_, size_, alternate_, wrapWidth_) : text_;
  // The cap counts line breaks and backspaces as well as visible characters.
  if (laidOut_.size() > kMaxGlyphs) laidOut_.resize(kMaxGlyphs);
  glyphCount_ = text_.empty() ? 0 : laidOut_.size();
  vertices_.assign(glyphCount_ * 4, QuadVertex{0, 0, overlay::kOverlayDepth, overlay::kWhite, 0, 0});
  boxMin_ = boxMax_ = {0, 0};
  if (glyphCount_ == 0 || !font_) {
    vertexBuffer_.reset();
    indexBuffer_.reset();
    return;
  }

  // Cell size in texels: across (E) and down.
  const float cell = static_cast<float>(texW) / 16.0f;
  const float cellDown = static_cast<float>(texH) / 16.0f;
  // A negative line height falls back to one cell width.
  const float lineHeight = font_->LineHeight() >= 0 ? font_->LineHeight() : cell;
  const float spacing = font_->LetterSpacing();

  // Each line's width, with the style the backspaces before it leave.
  std::vector<float> lineStarts;
  {
    bool backspaces = false;
    for (const std::string& line : SplitLines(laidOut_)) {
      const float width = LineWidth(*font_, line, size_, alternate_ != backspaces);
      for (char c : line)
        if (static_cast<unsigned char>(c) == kBackspace) backspaces = !backspaces;
      // Right-aligned lines start at minus their width and centred lines at minus half of it, so x
      // marks the right edge or the centre.
      lineStarts.push_back(alignment_ == kRight ? -width : alignment_ == kCentre ? -width / 2 : 0.0f);
    }
  }

  bool backspaces = false, anyGlyph = false;
  std::size_t line = 0;
  float penX = lineStarts[0], top = 0;
  for (std::size_t i = 0; i < glyphCount_; ++i) {
    const unsigned char c = static_cast<unsigned char>(laidOut_[i]);
    QuadVertex* q = &vertices_[i * 4];
    // Control characters keep their slot as four vertices at the pen, a zero-area quad, so the
    // vertices stay in step with the characters.
    for (int k = 0; k < 4; ++k) {
      q[k].x = penX;
      q[k].y = top;
    }
    if (c == kBackspace) {
      backspaces = !backspaces;
      continue;
    }
    if (c == kLineBreak) {
      ++line;
      penX = line < lineStarts.size() ? lineStarts[line] : 0.0f;
      // Each new line moves down, which is negative y in the drawing system.
      top -= size_ * lineHeight;
      continue;
    }
    const int g = GlyphIndex(c, alternate_ != backspaces);
    const float advance = static_cast<float>(font_->GetAdvance(g));
    const float right = penX + size_ * advance, bottom = top - size_ * cell;
    // Glyph 33 lies in row 2, column 1 of the grid.
    const float row = static_cast<float>(g / 16), column = static_cast<float>(g % 16);
    const float centre = column * cell + cell / 2;
    // Only the middle of the cell, as wide as the advance, is sampled: with a 256-texel image the
    // cells are 16 wide, so glyph 33 with advance 8 spans texels 20 to 28.
    const float u0 = texW ? (centre - advance / 2) / static_cast<float>(texW) : 0;
    const float u1 = texW ? (centre + advance / 2) / static_cast<float>(texW) : 0;
    const float v0 = texH ? row * cellDown / static_cast<float>(texH) : 0;
    // The bottom edge stops one texel before the next row begins.
    const float v1 = texH ? (row * cellDown + cellDown - 1) / static_cast<float>(texH) : 0;
    q[0] = {penX, top, overlay::kOverlayDepth, overlay::kWhite, u0, v0};
    q[1] = {right, top, overlay::kOverlayDepth, overlay::kWhite, u1, v0};
    q[2] = {right, bottom, overlay::kOverlayDepth, overlay::kWhite, u1, v1};
    q[3] = {penX, bottom, overlay::kOverlayDepth, overlay::kWhite, u0, v1};
    // A negative size puts right to the left of penX, so the box takes the smaller and larger
    // values.
    const float minX = std::min(penX, right), maxX = std::max(penX, right);
    if (!anyGlyph) {
      boxMin_ = {minX, bottom};
      boxMax_ = {maxX, top};
      anyGlyph = true;
    } else {
      boxMin_ = {std::min(boxMin_.x, minX), std::min(boxMin_.y, bottom)};
      boxMax_ = {std::max(boxMax_.x, maxX), std::max(boxMax_.y, top)};
    }
    penX += size_ * (spacing + advance);
  }
  UploadBuffers();
}

bool CTextLabel::BuildBuffers(std::size_t glyphs) {
  // Buffers of the right byte size are reused and only the vertices are rewritten, since the
  // indices depend only on the glyph count.
  if (vertexBuffer_ && indexBuffer_ && vertexBuffer_->Size() == glyphs * 4 * sizeof(QuadVertex)) return true;
  vertexBuffer_ = device_->CreateVertexBuffer(static_cast<std::uint32_t>(glyphs * 4 * sizeof(QuadVertex)),
                                              overlay::kQuadVertexFormat);
  indexBuffer_ = device_->CreateIndexBuffer(static_cast<std::uint32_t>(glyphs * 6));
  std::uint16_t* indices = nullptr;
  if (!vertexBuffer_ || !indexBuffer_ || !indexBuffer_->Lock(0, 0, &indices)) {
    vertexBuffer_.reset();
    indexBuffer_.reset();
    return false;
  }
  for (std::size_t i = 0; i < glyphs; ++i) {
    // Two triangles per quad, 0-1-2 and 0-2-3, following the corner order that Layout writes.
    const std::uint16_t base = static_cast<std::uint16_t>(i * 4);
    const std::uint16_t quad[6] = {base, std::uint16_t(base + 1), std::uint16_t(base + 2),
                                   base, std::uint16_t(base + 2), std::uint16_t(base + 3)};
    std::memcpy(indices + i * 6, quad, sizeof quad);
  }
  indexBuffer_->Unlock();
  return true;
}

void CTextLabel::UploadBuffers() {
  if (!BuildBuffers(glyphCount_)) {
    // Tried again at the next change.
    return;
  }
  void* bytes = nullptr;
  if (!vertexBuffer_->Lock(0, 0, &bytes)) {
    vertexBuffer_.reset();
    indexBuffer_.reset();
    return;
  }
  std::memcpy(bytes, vertices_.data(), vertices_.size() * sizeof(QuadVertex));
  vertexBuffer_->Unlock();
}

void CTextLabel::Draw(render::Device& device) {
  // Empty text draws nothing and skips layout.
  if (text_.empty()) return;
  Layout();
  if (!vertexBuffer_ || !indexBuffer_ || glyphCount_ == 0) return;
  const render::Vec2 centred = overlay::ToCentred(x_, y_, screenWidth_, screenHeight_);
  // Places the label's origin at its centred position, with rotation_ given in degrees.
  device.SetTransform(render::TransformType::World, render::RotationZ(render::DegreesToRadians(rotation_)) *
                                                        render::Translation(centred.x, centred.y, 0));
  device.SetTexture(0, material_ ? material_->BaseDeviceTexture() : nullptr);
  device.SetVertexFormat(overlay::kQuadVertexFormat);
  device.SetStreamSource(vertexBuffer_.get(), sizeof(QuadVertex));
  device.SetIndices(indexBuffer_.get(), 0);
  const std::uint32_t glyphs = static_cast<std::uint32_t>(glyphCount_);
  // Every character, control ones included, is drawn as two triangles; the zero-area ones show
  // nothing.
  device.DrawIndexedPrimitive(render::PrimitiveType::TriangleList, 0, glyphs * 4, 0, glyphs * 2);
}
