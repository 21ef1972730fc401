// strumvale-tool render-test OUT.png: draws the render device's test card
// into an offscreen 1024 x 768 target with the OpenGL device and writes it
// as a PNG. Other modes of the command (--2d, --model) live in their own
// files and are chosen by their flag.
//
// The card, top to bottom:
//   1. lit and textured spheres: directional, point and spot light, each
//      with specular highlights;
//   2. one tile per texture operation (texture against a vertex colour
//      gradient, texture factor as the third argument), in operation order;
//   3. blending (alpha, additive, multiplicative, inverse) over stripes and
//      alpha test at three references;
//   4. a sphere reflecting a cube map, a projected texture and a sphere cut
//      by the user clip plane.

#include "command.h"
#include "offscreen_device.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "render/device.h"
#include "render/image.h"
#include "render/image_ops.h"
#include "render/image_write.h"
#include "render/math.h"
#include "render/texel.h"

namespace tool {
namespace {

using namespace render;

// The card's size, used for the offscreen device, the render-target texture and the full-card
// viewport.
constexpr std::uint32_t kWidth = 1024, kHeight = 768;

// A vertex already in screen pixels. The field order must match kScreenFormat: position and rhw,
// then diffuse colour, then one pair of texture coordinates.
struct ScreenVertex {
  float x, y, z, rhw;
  std::uint32_t diffuse;
  float u, v;
};
constexpr std::uint32_t kScreenFormat = fvf::kXYZRHW | fvf::kDiffuse | fvf::kTex1;

// The field order must match kMeshFormat: position, normal, then one pair of texture coordinates.
struct MeshVertex {
  float x, y, z;
  float nx, ny, nz;
  float u, v;
};
constexpr std::uint32_t kMeshFormat = fvf::kXYZ | fvf::kNormal | fvf::kTex1;

struct Mesh {
  std::vector<MeshVertex> vertices;
  std::vector<std::uint16_t> indices;
};

// Builds a unit sphere centred on the origin, whose normal equals its position. There are (slices
// + 1) x (stacks + 1) vertices, so the seam column is duplicated and u can run to 2, repeating the
// texture twice around. For 32 x 16 that gives 561 vertices and 1024 triangles. The vertex count
// must stay below 65536 for 16-bit indices.
Mesh Sphere(int slices, int stacks) {
  Mesh mesh;
  for (int j = 0; j <= stacks; ++j) {
    float phi = kPi * float(j) / float(stacks);
    for (int i = 0; i <= slices; ++i) {
      float theta = 2 * kPi * float(i) / float(slices);
      Vec3 n{std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta)};
      mesh.vertices.push_back({n.x, n.y, n.z, n.x, n.y, n.z, float(i) / float(slices) * 2, float(j) / float(stacks)});
    }
  }
  for (int j = 0; j < stacks; ++j) {
    for (int i = 0; i < slices; ++i) {
      // Row a and column b of the grid, with a row stride of slices + 1.
      auto at = [&](int a, int b) { return std::uint16_t(a * (slices + 1) + b); };
      // Clockwise as seen from outside, the front-face winding.
      mesh.indices.insert(mesh.indices.end(), {at(j, i), at(j, i + 1), at(j + 1, i)});
      mesh.indices.insert(mesh.indices.end(), {at(j, i + 1), at(j + 1, i + 1), at(j + 1, i)});
    }
  }
  return mesh;
}

// The triangle count is the index count over 3, which Sphere always keeps a multiple of 3.
void DrawMesh(Device& device, const Mesh& mesh) {
  device.SetVertexFormat(kMeshFormat);
  device.DrawIndexedPrimitiveUP(PrimitiveType::TriangleList, 0, std::uint32_t(mesh.vertices.size()),
                                std::uint32_t(mesh.indices.size() / 3), mesh.indices.data(), mesh.vertices.data(),
                                sizeof(MeshVertex));
}

// The corners are shifted by half a pixel so texel centres fall on pixel centres. Strip order is
// top-left, top-right, bottom-left, bottom-right, and c0 to c3 follow that order. u and v run from
// 0 to 1 across the quad.
void ScreenQuad(Device& device, float x0, float y0, float x1, float y1, std::uint32_t c0, std::uint32_t c1,
                std::uint32_t c2, std::uint32_t c3) {
  ScreenVertex quad[4] = {{x0 - 0.5f, y0 - 0.5f, 0, 1, c0, 0, 0},
                          {x1 - 0.5f, y0 - 0.5f, 0, 1, c1, 1, 0},
                          {x0 - 0.5f, y1 - 0.5f, 0, 1, c2, 0, 1},
                          {x1 - 0.5f, y1 - 0.5f, 0, 1, c3, 1, 1}};
  device.SetVertexFormat(kScreenFormat);
  device.DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, quad, sizeof(ScreenVertex));
}

// Sets the operation and both arguments for the colour and alpha halves of one texture stage.
void Stage(Device& device, std::uint32_t stage, TextureOp colour, std::uint32_t a1, std::uint32_t a2, TextureOp alpha,
           std::uint32_t b1, std::uint32_t b2) {
  device.SetTextureStageState(stage, TextureStageState::ColorOp, std::uint32_t(colour));
  device.SetTextureStageState(stage, TextureStageState::ColorArg1, a1);
  device.SetTextureStageState(stage, TextureStageState::ColorArg2, a2);
  device.SetTextureStageState(stage, TextureStageState::AlphaOp, std::uint32_t(alpha));
  device.SetTextureStageState(stage, TextureStageState::AlphaArg1, b1);
  device.SetTextureStageState(stage, TextureStageState::AlphaArg2, b2);
}

// Stage 0 passes the vertex colour and alpha through. Stage 1 is disabled so no texture set later
// on it changes the result.
void VertexColourOnly(Device& device) {
  Stage(device, 0, TextureOp::SelectArg1, texarg::kDiffuse, texarg::kCurrent, TextureOp::SelectArg1, texarg::kDiffuse,
        texarg::kCurrent);
  device.SetTextureStageState(1, TextureStageState::ColorOp, TextureOp::Disable);
}

// A checker with a soft alpha ramp from left to right, full mip chain.
std::unique_ptr<Texture> Checker(Device& device) {
  // A 64 x 64 texture with 0 levels. Squares are 8 texels and alpha is x * 4, from 0 to 252, so
  // texel (40, 10) is light with alpha 160. Rows are addressed through the pitch, and
  // FilterTexture runs only after level 0 is written and unlocked.
  auto texture = device.CreateTexture(64, 64, 0, PixelFormat::A8R8G8B8);
  if (!texture) return nullptr;
  LockedRect rect;
  if (!texture->Lock(0, rect)) return nullptr;
  for (std::uint32_t y = 0; y < 64; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(rect.bits + y * rect.pitch);
    for (std::uint32_t x = 0; x < 64; ++x) {
      bool light = ((x / 8) + (y / 8)) % 2 == 0;
      std::uint32_t alpha = x * 4;
      row[x] = (alpha << 24) | (light ? 0xF0D070u : 0x3060B0u);
    }
  }
  texture->Unlock(0);
  FilterTexture(*texture);
  return texture;
}

// A cube map drawn face by face: a colour per face and a bright cross.
std::unique_ptr<Texture> EnvironmentCube(Device& device) {
  // Each face is made the render target in turn, cleared to its colour, and crossed by two white
  // 8-pixel bands at 28 to 36. A face that cannot be begun drops the whole cube and returns null.
  auto cube = device.CreateCubeTexture(64, 1, PixelFormat::X8R8G8B8, TextureUsage::RenderTarget);
  if (!cube) return nullptr;
  const std::uint32_t faces[6] = {0xFFC03030u, 0xFF30C0C0u, 0xFF4080F0u, 0xFF605030u, 0xFF30C030u, 0xFFC030C0u};
  for (std::uint32_t face = 0; face < 6; ++face) {
    if (!device.BeginRenderTarget(*cube, CubeFace(face))) return nullptr;
    device.Clear(clear::kTarget | clear::kZBuffer, faces[face], 1, 0);
    VertexColourOnly(device);
    ScreenQuad(device, 28, 0, 36, 64, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu);
    ScreenQuad(device, 0, 28, 64, 36, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu);
    device.EndRenderTarget();
  }
  return cube;
}

// A viewport over a cell of the card with a perspective camera at the
// origin looking along +z.
void Cell(Device& device, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
  // The aspect comes from the cell itself, so a 320 x 160 cell gives 2 and the spheres stay round.
  device.SetViewport(Viewport{x, y, w, h, 0, 1});
  device.SetTransform(TransformType::View, Matrix::Identity());
  device.SetTransform(TransformType::Projection, PerspectiveFovLH(0.8f, float(w) / float(h), 0.5f, 50.0f));
}

// Stage 0 multiplies the texture by the lit vertex colour, and alpha comes from the vertex. The
// ambient render state and material colours give unlit sides a dim floor.
void SetLitDefaults(Device& device) {
  device.SetRenderState(RenderState::Lighting, 1);
  device.SetRenderState(RenderState::ZEnable, 1);
  device.SetRenderState(RenderState::SpecularEnable, 1);
  device.SetRenderState(RenderState::Ambient, 0x00202020u);
  Material material;
  material.diffuse = {1, 1, 1, 1};
  material.ambient = {1, 1, 1, 1};
  material.specular = {0.8f, 0.8f, 0.8f, 1};
  material.power = 20;
  device.SetMaterial(material);
  Stage(device, 0, TextureOp::Modulate, texarg::kTexture, texarg::kDiffuse, TextureOp::SelectArg1, texarg::kDiffuse,
        texarg::kCurrent);
}

// All eight lights are switched off first so only light 0 lights each sphere. The three cells sit
// at x 16, 352 and 688, each 320 wide with 16-pixel gaps. Each cell is cleared before its sphere,
// which sits 4 units ahead and is turned 0.4 about y. The world matrix and light are reset
// afterwards.
void DrawLitSpheres(Device& device, Texture* checker, const Mesh& sphere) {
  SetLitDefaults(device);
  device.SetTexture(0, checker);
  for (std::uint32_t i = 0; i < 8; ++i) device.LightEnable(i, false);
  for (int kind = 0; kind < 3; ++kind) {
    Cell(device, std::uint32_t(16 + kind * 336), 16, 320, 160);
    Light light;
    light.diffuse = {1, 0.95f, 0.85f, 1};
    light.specular = {1, 1, 1, 1};
    light.ambient = {0.05f, 0.05f, 0.05f, 1};
    light.range = 100;
    light.attenuation0 = 0.2f;
    light.attenuation1 = 0.1f;
    if (kind == 0) {
      light.type = LightType::Directional;
      light.direction = Normalize(Vec3{1, -1, 1});
    } else if (kind == 1) {
      light.type = LightType::Point;
      light.position = {-1.2f, 1.2f, 2.5f};
    } else {
      light.type = LightType::Spot;
      light.position = {0, 0, 1};
      light.direction = {0, 0, 1};
      light.theta = 0.25f;
      light.phi = 0.5f;
      light.falloff = 1;
    }
    device.SetLight(0, light);
    device.LightEnable(0, true);
    device.Clear(clear::kTarget | clear::kZBuffer, 0xFF181820u, 1, 0);
    device.SetTransform(TransformType::World, RotationY(0.4f) * Translation(0, 0, 4));
    DrawMesh(device, sphere);
  }
  device.LightEnable(0, false);
  device.SetTransform(TransformType::World, Matrix::Identity());
}

// Lighting, depth and specular are turned off for flat screen quads. The texture factor feeds
// ColorArg0 as the third argument, which is set back to kCurrent at the end.
void DrawTextureOperations(Device& device, Texture* checker) {
  device.SetViewport(Viewport{0, 0, kWidth, kHeight, 0, 1});
  device.SetRenderState(RenderState::Lighting, 0);
  device.SetRenderState(RenderState::ZEnable, 0);
  device.SetRenderState(RenderState::SpecularEnable, 0);
  device.SetRenderState(RenderState::TextureFactor, 0x80406080u);
  device.SetTexture(0, checker);
  device.SetTextureStageState(0, TextureStageState::ColorArg0, texarg::kTFactor);
  std::uint32_t tile = 0;
  // Operations run from 2 to kLastTextureOp, and tiles are 45.5 apart from x 16, so tile 21 ends
  // at 16 + 21 x 45.5 + 40 = 1011.5, inside the 1024-pixel card.
  for (std::uint32_t op = 2; op <= kLastTextureOp; ++op) {
    // A skipped operation does not advance the tile counter, so no gap is left in the row.
    if (op == std::uint32_t(TextureOp::BumpEnvMap) || op == std::uint32_t(TextureOp::BumpEnvMapLuminance)) continue;
    Stage(device, 0, TextureOp(op), texarg::kTexture, texarg::kDiffuse, TextureOp::SelectArg1, texarg::kTexture,
          texarg::kDiffuse);
    float x = 16 + float(tile % 22) * 45.5f, y = 200;
    ScreenQuad(device, x, y, x + 40, y + 80, 0xFFFF4040u, 0xFF40FF40u, 0xFF4040FFu, 0xFFFFFFFFu);
    ++tile;
  }
  // A second row: the argument modifiers on a modulate.
  const std::uint32_t modifiers[] = {0, texarg::kComplement, texarg::kAlphaReplicate,
                                     texarg::kAlphaReplicate | texarg::kComplement};
  // The same modulate with four modifiers on the texture argument: none, complement, alpha
  // replicate, and both. The quads fade from white at the top to grey at the bottom.
  for (std::uint32_t i = 0; i < 4; ++i) {
    Stage(device, 0, TextureOp::Modulate, texarg::kTexture | modifiers[i], texarg::kDiffuse, TextureOp::SelectArg1,
          texarg::kTexture, texarg::kDiffuse);
    float x = 16 + float(i) * 45.5f;
    ScreenQuad(device, x, 290, x + 40, 330, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFF808080u, 0xFF808080u);
  }
  device.SetTextureStageState(0, TextureStageState::ColorArg0, texarg::kCurrent);
}

// Twelve 40-pixel stripes from x 16 to 496 give each blend something to combine with. The four
// blend quads are 104 wide and 118 apart, and their vertex alpha runs from 0x20 on the left to
// 0xE0 on the right, since VertexColourOnly takes alpha from the vertex.
void DrawBlendingAndAlphaTest(Device& device, Texture* checker) {
  // Stripes to blend over.
  VertexColourOnly(device);
  for (int i = 0; i < 12; ++i) {
    float x = 16 + float(i) * 40;
    std::uint32_t c = i % 2 ? 0xFF202020u : 0xFFE0E0E0u;
    ScreenQuad(device, x, 350, x + 40, 470, c, c, c, c);
  }
  struct Mode {
    Blend src, dst;
  };
  const Mode modes[] = {{Blend::SrcAlpha, Blend::InvSrcAlpha},
                        {Blend::One, Blend::One},
                        {Blend::Zero, Blend::SrcColor},
                        {Blend::InvDestColor, Blend::Zero}};
  device.SetRenderState(RenderState::AlphaBlendEnable, 1);
  for (int i = 0; i < 4; ++i) {
    device.SetRenderState(RenderState::SrcBlend, std::uint32_t(modes[i].src));
    device.SetRenderState(RenderState::DestBlend, std::uint32_t(modes[i].dst));
    float x = 24 + float(i) * 118;
    ScreenQuad(device, x, 360, x + 104, 460, 0x20FF6020u, 0xE0FF6020u, 0x2020A0FFu, 0xE020A0FFu);
  }
  // Blending is switched off before the alpha-test tiles so they show only the test.
  device.SetRenderState(RenderState::AlphaBlendEnable, 0);
  // Alpha test on the checker's alpha ramp at references 64, 128 and 192.
  Stage(device, 0, TextureOp::SelectArg1, texarg::kTexture, texarg::kDiffuse, TextureOp::SelectArg1, texarg::kTexture,
        texarg::kDiffuse);
  device.SetTexture(0, checker);
  device.SetRenderState(RenderState::AlphaTestEnable, 1);
  device.SetRenderState(RenderState::AlphaFunc, CompareFunc::Greater);
  // With Greater, a texel passes only when x * 4 exceeds the reference: from texel 17 at 64, 33 at
  // 128 and 49 at 192. The 64 texels are spread over each 150-pixel quad.
  for (int i = 0; i < 3; ++i) {
    device.SetRenderState(RenderState::AlphaRef, std::uint32_t(64 * (i + 1)));
    float x = 520 + float(i) * 164;
    ScreenQuad(device, x, 350, x + 150, 470, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu);
  }
  device.SetRenderState(RenderState::AlphaTestEnable, 0);
}

// Draws three cells along the bottom of the card, and puts the light, texture stages, world
// matrix, culling and clip plane back as it found them.
void DrawReflectionProjectionClip(Device& device, Texture* checker, Texture* cube, const Mesh& sphere) {
  SetLitDefaults(device);
  Light light;
  light.type = LightType::Directional;
  light.direction = Normalize(Vec3{1, -1, 1});
  light.diffuse = {0.6f, 0.6f, 0.6f, 1};
  light.specular = {1, 1, 1, 1};
  device.SetLight(0, light);
  device.LightEnable(0, true);

  // Cube-map reflection: base texture, reflection added by the vertex alpha.
  Cell(device, 16, 490, 320, 262);
  device.Clear(clear::kTarget | clear::kZBuffer, 0xFF101018u, 1, 0);
  device.SetTexture(0, checker);
  device.SetTexture(1, cube);
  Stage(device, 0, TextureOp::Modulate, texarg::kTexture, texarg::kDiffuse, TextureOp::SelectArg1, texarg::kDiffuse,
        texarg::kCurrent);
  // With BlendFactorAlpha, stage 1 mixes the cube colour and the stage 0 result by the texture
  // factor's alpha, here 0xC0, about three quarters cube. Stage 1 looks up the cube with the
  // camera-space reflection vector.
  Stage(device, 1, TextureOp::BlendFactorAlpha, texarg::kTexture, texarg::kCurrent, TextureOp::SelectArg1,
        texarg::kCurrent, texarg::kCurrent);
  device.SetRenderState(RenderState::TextureFactor, 0xC0000000u);
  device.SetTextureStageState(1, TextureStageState::TexCoordIndex, texcoord::kCameraSpaceReflectionVector);
  device.SetTransform(TransformType::World, Translation(0, 0, 3.2f));
  DrawMesh(device, sphere);
  // Stage 1 is emptied and disabled, and its coordinate index restored, so later sections draw
  // with stage 0 alone.
  device.SetTexture(1, nullptr);
  device.SetTextureStageState(1, TextureStageState::ColorOp, TextureOp::Disable);
  device.SetTextureStageState(1, TextureStageState::TexCoordIndex, 1);

  // Projected texture: the checker thrown from a projector onto a floor.
  Cell(device, 352, 490, 320, 262);
  device.Clear(clear::kTarget | clear::kZBuffer, 0xFF101018u, 1, 0);
  device.SetRenderState(RenderState::Lighting, 0);
  // The projector sits at (0, 2, 2) and looks down and ahead to (0, -1, 5), with a 0.6 field of
  // view and square aspect.
  Matrix projector = LookAtLH({0, 2, 2}, {0, -1, 5}, {0, 1, 0}) * PerspectiveFovLH(0.6f, 1, 0.5f, 20);
  Matrix toTexture;
  // Assuming the entries not set here are zero, a projector clip position (x, y, z, w) becomes
  // (0.5x + 0.5w, -0.5y + 0.5w, w). With three counted coordinates and projection, the third
  // divides, giving u = 0.5x/w + 0.5 and v = 0.5 - 0.5y/w. The centre (x = 0) maps to u 0.5 and
  // the frustum edge x = w maps to u 1.
  toTexture.m[0][0] = 0.5f;
  toTexture.m[1][1] = -0.5f;
  toTexture.m[2][2] = 0;
  toTexture.m[3][0] = 0.5f, toTexture.m[3][1] = 0.5f, toTexture.m[3][2] = 1, toTexture.m[3][3] = 0;
  Matrix fromCamera; // camera space back to world space (the view is identity)
  device.SetTransform(TextureTransform(0), fromCamera * projector * toTexture);
  // Camera-space positions are the texture input. Anything outside 0 to 1 falls on the border
  // colour instead of repeating the checker.
  device.SetTextureStageState(0, TextureStageState::TexCoordIndex, texcoord::kCameraSpacePosition);
  device.SetTextureStageState(0, TextureStageState::TextureTransformFlags, ttff::kCount3 | ttff::kProjected);
  device.SetTextureStageState(0, TextureStageState::AddressU, TextureAddress::Border);
  device.SetTextureStageState(0, TextureStageState::AddressV, TextureAddress::Border);
  device.SetTextureStageState(0, TextureStageState::BorderColor, 0xFF303040u);
  Stage(device, 0, TextureOp::SelectArg1, texarg::kTexture, texarg::kDiffuse, TextureOp::SelectArg1, texarg::kDiffuse,
        texarg::kCurrent);
  MeshVertex floor[4] = {
      {-4, -1, 2, 0, 1, 0, 0, 0}, {4, -1, 2, 0, 1, 0, 1, 0}, {-4, -1, 12, 0, 1, 0, 0, 1}, {4, -1, 12, 0, 1, 0, 1, 1}};
  device.SetTransform(TransformType::World, Matrix::Identity());
  // Culling is switched off so the floor strip draws whichever way it winds. It is set back to
  // CounterClockwise after the clip-plane sphere.
  device.SetRenderState(RenderState::CullMode, CullMode::None);
  device.SetVertexFormat(kMeshFormat);
  device.DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, floor, sizeof(MeshVertex));
  // Coordinate index, transform flags and wrapping are restored so the clip-plane sphere uses its
  // own texture coordinates again.
  device.SetTextureStageState(0, TextureStageState::TexCoordIndex, 0);
  device.SetTextureStageState(0, TextureStageState::TextureTransformFlags, ttff::kDisable);
  device.SetTextureStageState(0, TextureStageState::AddressU, TextureAddress::Wrap);
  device.SetTextureStageState(0, TextureStageState::AddressV, TextureAddress::Wrap);

  // Clip plane: a sphere cut by a slanted world-space plane.
  Cell(device, 688, 490, 320, 262);
  device.Clear(clear::kTarget | clear::kZBuffer, 0xFF101018u, 1, 0);
  // This turns lighting back on after the projection cell turned it off, and resets stage 0 to
  // modulate.
  SetLitDefaults(device);
  // The plane value is 0.5x - y + 0.1. It is 0.1 at the origin and -0.4 at (0, 0.5, z), so the cut
  // runs along y = 0.5x + 0.1 at every depth.
  const float plane[4] = {0.5f, -1, 0, 0.1f};
  device.SetClipPlane(0, plane);
  device.SetRenderState(RenderState::ClipPlaneEnable, 1);
  device.SetTransform(TransformType::World, Translation(0, 0, 3.2f));
  DrawMesh(device, sphere);
  device.SetRenderState(RenderState::ClipPlaneEnable, 0);
  device.SetRenderState(RenderState::CullMode, CullMode::CounterClockwise);
  device.SetTransform(TransformType::World, Matrix::Identity());
  device.LightEnable(0, false);
}

// The checker and cube are made before the card's render target is begun, because EnvironmentCube
// begins and ends its own target for each face. The sections run top to bottom in card order.
// Linear filtering is set on stages 0 and 1, and mip filtering only on stage 0.
bool DrawCard(Device& device, Texture& target) {
  auto checker = Checker(device);
  auto cube = EnvironmentCube(device);
  if (!checker || !cube) return false;
  Mesh sphere = Sphere(32, 16);
  if (!device.BeginRenderTarget(target)) return false;
  device.BeginScene();
  device.Clear(clear::kTarget | clear::kZBuffer, 0xFF404048u, 1, 0);
  device.SetTextureStageState(0, TextureStageState::MinFilter, TextureFilter::Linear);
  device.SetTextureStageState(0, TextureStageState::MagFilter, TextureFilter::Linear);
  device.SetTextureStageState(0, TextureStageState::MipFilter, TextureFilter::Linear);
  device.SetTextureStageState(1, TextureStageState::MinFilter, TextureFilter::Linear);
  device.SetTextureStageState(1, TextureStageState::MagFilter, TextureFilter::Linear);
  DrawLitSpheres(device, checker.get(), sphere);
  DrawTextureOperations(device, checker.get());
  DrawBlendingAndAlphaTest(device, checker.get());
  DrawReflectionProjectionClip(device, checker.get(), cube.get(), sphere);
  device.EndScene();
  device.EndRenderTarget();
  return true;
}

int RunRenderTest(const Args& args) {
  // An argument starting with '-' is refused, so a mode flag that no registered mode claimed is
  // not written over as an output file.
  if (args.size() != 1 || args[0].empty() || args[0][0] == '-') {
    std::fprintf(stderr, "usage: strumvale-tool render-test OUT.png\n");
    return 2;
  }
  const std::string& out = args[0];
  OffscreenDevice offscreen = CreateOffscreenDevice(kWidth, kHeight, "render-test");
  if (!offscreen.device) return 1;
  std::unique_ptr<render::Device>& device = offscreen.device;
  int result = 0;
  {
    auto target = device->CreateTexture(kWidth, kHeight, 1, PixelFormat::X8R8G8B8, TextureUsage::RenderTarget);
    PixelImage pixels;
    Image image;
    // The card is read back from the target texture rather than the back buffer. A failure at any
    // of these four steps gives the same message and a return of 1.
    if (!target || !DrawCard(*device, *target) || !ReadTexture(*target, pixels) ||
        !CreateImage(pixels.width, pixels.height, PixelFormat::X8R8G8B8, 1, 1, image)) {
      std::fprintf(stderr, "render-test: drawing the card failed\n");
      result = 1;
    } else {
      // Each pixel's top byte is set so the written picture is opaque.
      for (std::size_t i = 0; i < pixels.pixels.size(); ++i) {
        PackArgb(image.format, pixels.pixels[i] | 0xFF000000u, image.Level(0).data() + i * 4);
      }
      if (!SaveImageFile(out, image)) {
        std::fprintf(stderr, "render-test: cannot write %s\n", out.c_str());
        result = 1;
      } else {
        // The draw and program counts are printed only after the file was written.
        DeviceStats stats = device->Stats();
        std::printf("render-test: wrote %s (%llu draws, %llu programs)\n", out.c_str(),
                    static_cast<unsigned long long>(stats.drawCalls),
                    static_cast<unsigned long long>(stats.programsCompiled));
      }
    }
  }
  return result;
}

CommandRegistrar renderTest({"render-test", "render-test OUT.png   draw the render device's test card", RunRenderTest});

} // namespace
} // namespace tool
