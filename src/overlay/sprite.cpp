/*
 * Draws image quads and clickable buttons on the virtual screen. CSprite builds four vertices
 * once, around its own origin in the centred system. On each draw it moves them with a world
 * translation taken from the position, so moving never rewrites vertices; only the texture
 * coordinates change, through SetTexRect. CButton adds a hit rectangle in top-left virtual units,
 * a normal or highlighted texture rectangle chosen by SetState, and captions that SetPosition
 * moves along with the button.
 */
#include "overlay/sprite.h"

#include "render/material.h"

using overlay::QuadVertex;

CSprite::CSprite(render::Device&, CMaterial* material, float width, float height, overlay::TexRect texRect, int anchor,
                 float screenWidth, float screenHeight)
    : material_(material),
      width_(width),
      height_(height),
      texRect_(texRect),
      anchor_(anchor),
      screenWidth_(screenWidth),
      screenHeight_(screenHeight) {
  // With the top-left anchor the quad runs right and down from the origin, and down is negative y
  // because the centred system has y upwards.
  float left = 0, right = width, top = 0, bottom = -height;
  if (anchor == kAnchorCentre) {
    left = -width / 2;
    right = width / 2;
    top = height / 2;
    bottom = -height / 2;
  }
  const float z = overlay::kOverlayDepth;
  vertices_[0] = {left, top, z, overlay::kWhite, 0, 0};
  vertices_[1] = {right, top, z, overlay::kWhite, 0, 0};
  vertices_[2] = {right, bottom, z, overlay::kWhite, 0, 0};
  vertices_[3] = {left, bottom, z, overlay::kWhite, 0, 0};
  // Fills in the u and v that were left at zero above.
  SetTexRect(texRect);
  // The position starts at (0,0), the virtual top-left corner, which is (-512, 384) centred on a
  // 1024 x 768 screen.
  centred_ = overlay::ToCentred(0, 0, screenWidth_, screenHeight_);
}

void CSprite::SetTexRect(const overlay::TexRect& rect) {
  texRect_ = rect;
  vertices_[0].u = rect.left, vertices_[0].v = rect.top;
  vertices_[1].u = rect.right, vertices_[1].v = rect.top;
  vertices_[2].u = rect.right, vertices_[2].v = rect.bottom;
  vertices_[3].u = rect.left, vertices_[3].v = rect.bottom;
}

void CSprite::SetPosition(float x, float y) {
  x_ = x;
  y_ = y;
  centred_ = overlay::ToCentred(x, y, screenWidth_, screenHeight_);
}

void CSprite::Draw(render::Device& device) {
  device.SetTransform(render::TransformType::World, render::Translation(centred_.x, centred_.y, 0));
  // The sprite's own texture takes precedence over the material; with neither, stage 0 gets
  // nullptr.
  device.SetTexture(0, texture_ ? texture_ : material_ ? material_->BaseDeviceTexture() : nullptr);
  device.SetVertexFormat(overlay::kQuadVertexFormat);
  // Four vertices drawn as a fan give two triangles, 0-1-2 and 0-2-3.
  device.DrawPrimitiveUP(render::PrimitiveType::TriangleFan, 2, vertices_, sizeof(QuadVertex));
}

// ---------------------------------------------------------------------------
CButton::CButton(render::Device& device, CMaterial* material, float width, float height, overlay::TexRect normal,
                 overlay::TexRect highlighted, int anchor, int id, bool inclusive, float screenWidth,
                 float screenHeight)
    : CSprite(device, material, width, height, normal, anchor, screenWidth, screenHeight),
      inclusive_(inclusive),
      normal_(normal),
      highlighted_(highlighted),
      id_(id) {
  // The position is still (0,0) here, so the hit rectangle sits at the origin until SetPosition
  // moves it.
  UpdateHitRect();
}

void CButton::UpdateHitRect() {
  if (anchor_ == kAnchorCentre) {
    // Virtual units with y down: a 100 x 40 centred button at (512, 384) covers 462 to 562 across
    // and 364 to 404 down.
    hitRect_ = {x_ - width_ / 2, y_ - height_ / 2, x_ + width_ / 2, y_ + height_ / 2};
  } else {
    hitRect_ = {x_, y_, x_ + width_, y_ + height_};
  }
}

void CButton::SetPosition(float x, float y) {
  CSprite::SetPosition(x, y);
  UpdateHitRect();
  if (caption_) caption_->SetPosition(x + captionOffset_.x, y + captionOffset_.y);
  if (highlightCaption_) highlightCaption_->SetPosition(x + highlightOffset_.x, y + highlightOffset_.y);
}

int CButton::HitTest(float x, float y) const {
  const overlay::Rect& r = hitRect_;
  const bool inside = inclusive_ ? (r.left <= x && x <= r.right && r.top <= y && y <= r.bottom)
                                 : (r.left < x && x < r.right && r.top < y && y < r.bottom);
  return inside ? id_ : -1;
}

// A button whose id is -1 never highlights, since a miss also returns -1.
void CButton::SetHighlight(float x, float y) { SetState(HitTest(x, y) == id_ && id_ != -1 ? kHighlighted : kNormal); }

void CButton::SetState(int state) {
  // Skipping an unchanged state avoids rewriting the texture coordinates on every SetHighlight
  // call.
  if (state == state_) return;
  state_ = state;
  SetTexRect(state == kHighlighted ? highlighted_ : normal_);
}

std::unique_ptr<CTextLabel> CButton::MakeCaption(render::Device& device, const std::string& text,
                                                 CMaterial* fontMaterial, CFont* font, float size, int alignment,
                                                 bool alternate) {
  // The label is made at the button's position, and the callers then move it by their offset.
  return std::make_unique<CTextLabel>(device, fontMaterial, font, text, x_, y_, size, alignment, alternate,
                                      screenWidth_, screenHeight_);
}

void CButton::SetCaption(render::Device& device, const std::string& text, CMaterial* fontMaterial, CFont* font,
                         float offsetX, float offsetY, float size, int alignment, bool alternate) {
  captionOffset_ = {offsetX, offsetY};
  // A new caption replaces and destroys the earlier one.
  caption_ = MakeCaption(device, text, fontMaterial, font, size, alignment, alternate);
  caption_->SetPosition(x_ + offsetX, y_ + offsetY);
}

void CButton::SetHighlightCaption(render::Device& device, const std::string& text, CMaterial* fontMaterial, CFont* font,
                                  float offsetX, float offsetY, float size, int alignment, bool alternate) {
  highlightOffset_ = {offsetX, offsetY};
  highlightCaption_ = MakeCaption(device, text, fontMaterial, font, size, alignment, alternate);
  highlightCaption_->SetPosition(x_ + offsetX, y_ + offsetY);
}

void CButton::Draw(render::Device& device) {
  CSprite::Draw(device);
  // The highlight caption is drawn instead of the normal caption, not on top of it.
  if (state_ == kHighlighted && highlightCaption_)
    highlightCaption_->Draw(device);
  else if (caption_)
    caption_->Draw(device);
}
