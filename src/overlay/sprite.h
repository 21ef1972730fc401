#pragma once
// CSprite: an image quad on the virtual screen. CButton: a sprite with a hit
// rectangle, a highlighted look and one or two captions.

#include <memory>
#include <string>

#include "overlay/overlay_types.h"
#include "overlay/text_label.h"
#include "render/device.h"

class CMaterial;
class CFont;

class CSprite {
public:
  static constexpr int kAnchorCentre = 1;
  static constexpr int kAnchorTopLeft = 0;

  // The quad is width x height virtual units showing `texRect` of the
  // material's base image; anchor 1 centres it on the position, anything
  // else puts its top-left corner there.
  CSprite(render::Device& device, CMaterial* material, float width, float height, overlay::TexRect texRect, int anchor,
          float screenWidth = overlay::kVirtualWidth, float screenHeight = overlay::kVirtualHeight);
  virtual ~CSprite() = default;
  CSprite(const CSprite&) = delete;
  CSprite& operator=(const CSprite&) = delete;

  virtual void SetPosition(float x, float y);
  virtual void Draw(render::Device& device);

  float X() const { return x_; }
  float Y() const { return y_; }
  float Width() const { return width_; }
  float Height() const { return height_; }
  int Anchor() const { return anchor_; }
  CMaterial* Material() const { return material_; }
  void SetMaterial(CMaterial* material) { material_ = material; }
  // Shows a texture of its own instead of the material's base image (a
  // render target, say); nullptr goes back to the material.
  void SetTexture(render::Texture* texture) { texture_ = texture; }
  const overlay::QuadVertex* Vertices() const { return vertices_; }
  const overlay::TexRect& GetTexRect() const { return texRect_; }

protected:
  // Rewrites the texture coordinates of the quad.
  void SetTexRect(const overlay::TexRect& rect);

  CMaterial* material_;
  render::Texture* texture_ = nullptr;
  float width_, height_;
  overlay::TexRect texRect_;
  int anchor_;
  float screenWidth_, screenHeight_;
  float x_ = 0, y_ = 0;
  render::Vec2 centred_;
  overlay::QuadVertex vertices_[4];
};

class CButton : public CSprite {
public:
  static constexpr int kNormal = 0;
  static constexpr int kHighlighted = 1;

  CButton(render::Device& device, CMaterial* material, float width, float height, overlay::TexRect normal,
          overlay::TexRect highlighted, int anchor, int id, bool inclusive, float screenWidth = overlay::kVirtualWidth,
          float screenHeight = overlay::kVirtualHeight);

  // Moves the button, its hit rectangle and its captions.
  void SetPosition(float x, float y) override;
  // The identifier when the point is inside (edges count only with the
  // inclusive flag), else -1.
  int HitTest(float x, float y) const;
  // Highlighted exactly when the point is inside.
  void SetHighlight(float x, float y);
  // Rewrites the texture rectangle when the state changes.
  void SetState(int state);
  int State() const { return state_; }
  int Id() const { return id_; }
  const overlay::Rect& HitRect() const { return hitRect_; }

  // Captions: a text label drawn at the button's position plus an offset.
  void SetCaption(render::Device& device, const std::string& text, CMaterial* fontMaterial, CFont* font, float offsetX,
                  float offsetY, float size, int alignment, bool alternate);
  void SetHighlightCaption(render::Device& device, const std::string& text, CMaterial* fontMaterial, CFont* font,
                           float offsetX, float offsetY, float size, int alignment, bool alternate);
  CTextLabel* Caption() const { return caption_.get(); }
  CTextLabel* HighlightCaption() const { return highlightCaption_.get(); }

  // The sprite, then the highlighted caption when highlighted and there is
  // one, else the caption.
  void Draw(render::Device& device) override;

private:
  struct Offset {
    float x = 0, y = 0;
  };
  void UpdateHitRect();
  std::unique_ptr<CTextLabel> MakeCaption(render::Device& device, const std::string& text, CMaterial* fontMaterial,
                                          CFont* font, float size, int alignment, bool alternate);

  overlay::Rect hitRect_;
  bool inclusive_;
  overlay::TexRect normal_, highlighted_;
  int state_ = kNormal;
  int id_;
  std::unique_ptr<CTextLabel> caption_, highlightCaption_;
  Offset captionOffset_, highlightOffset_;
};
