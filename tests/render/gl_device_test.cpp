// The OpenGL device against Direct3D 8's fixed-function definitions, checked
// on read-back pixels.

#include "gl_test_support.h"

#include <cstring>

namespace {

using namespace render;
using test::ColourNear;
using test::GlDeviceTest;
using test::kSize;
using test::Rgba;

TEST_F(GlDeviceTest, ClearsAndDrawsPretransformedQuad) {
  // The clear colour is checked exactly (tolerance 0) before anything is drawn.
  device->Clear(clear::kTarget | clear::kZBuffer, 0xFF102030u, 1.0f, 0);
  EXPECT_TRUE(ColourNear(Pixel(5, 5), test::Unpack(0xFF102030u), 0));
  device->SetRenderState(RenderState::Lighting, 0);
  // Stage 0 passes the vertex diffuse through for colour and alpha, so the pixels show the vertex
  // colour alone.
  test::SetStage(*device, 0, TextureOp::SelectArg1, texarg::kDiffuse, texarg::kCurrent, TextureOp::SelectArg1,
                 texarg::kDiffuse, texarg::kCurrent);
  ASSERT_TRUE(test::DrawScreenQuad(*device, 10, 12, 20, 30, 0xFFFF8000u));
  render::PixelImage image = Read();
  // The quad from (10,12) to (20,30) covers columns 10 to 19 and rows 12 to 29. The four
  // neighbouring pixels outside keep the clear colour, which checks both edges on each axis.
  EXPECT_TRUE(ColourNear(image.At(10, 12), test::Unpack(0xFFFF8000u), 0));
  EXPECT_TRUE(ColourNear(image.At(19, 29), test::Unpack(0xFFFF8000u), 0));
  EXPECT_TRUE(ColourNear(image.At(9, 12), test::Unpack(0xFF102030u), 0));
  EXPECT_TRUE(ColourNear(image.At(20, 12), test::Unpack(0xFF102030u), 0));
  EXPECT_TRUE(ColourNear(image.At(10, 11), test::Unpack(0xFF102030u), 0));
  EXPECT_TRUE(ColourNear(image.At(10, 30), test::Unpack(0xFF102030u), 0));
}

} // namespace

namespace {

// ---------------------------------------------------------------------------
// CPU reference of the texture stage operations (Direct3D 8 definitions).

Rgba Replicate(Rgba c) { return {c.a, c.a, c.a, c.a}; }
// Complements all four channels, alpha included.
Rgba Complement(Rgba c) { return {1 - c.r, 1 - c.g, 1 - c.b, 1 - c.a}; }
// Clamps each channel to 0..1, as the fixed-function stage output is.
Rgba Clamp(Rgba c) {
  return {std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f), std::clamp(c.b, 0.0f, 1.0f),
          std::clamp(c.a, 0.0f, 1.0f)};
}

// Values a stage argument can select. current is the previous stage's output, or diffuse for stage
// 0.
struct StageInputs {
  Rgba diffuse, specular, texture, factor, current;
};

// Resolves a stage argument the way the device should: the select bits pick an input, then the
// alpha-replicate and complement modifiers are applied. An unknown selector gives zero.
Rgba ArgumentValue(std::uint32_t arg, const StageInputs& in) {
  Rgba v;
  switch (arg & texarg::kSelectMask) {
    case texarg::kDiffuse:
      v = in.diffuse;
      break;
    case texarg::kCurrent:
      v = in.current;
      break;
    case texarg::kTexture:
      v = in.texture;
      break;
    case texarg::kTFactor:
      v = in.factor;
      break;
    case texarg::kSpecular:
      v = in.specular;
      break;
    default:
      v = {0, 0, 0, 0};
      break;
  }
  if (arg & texarg::kAlphaReplicate) v = Replicate(v);
  if (arg & texarg::kComplement) v = Complement(v);
  return v;
}

// Computes one channel of a stage operation from its three arguments. The Blend* operations weight
// by the named input's alpha. The Modulate...Add... operations use arg1's alpha, passed as alpha1.
// Any other operation gives 0.
float Channel(TextureOp op, float x0, float x1, float x2, float alpha1, const StageInputs& in) {
  switch (op) {
    case TextureOp::SelectArg1:
      return x1;
    case TextureOp::SelectArg2:
      return x2;
    case TextureOp::Modulate:
      return x1 * x2;
    case TextureOp::Modulate2x:
      return 2 * x1 * x2;
    case TextureOp::Modulate4x:
      return 4 * x1 * x2;
    case TextureOp::Add:
      return x1 + x2;
    case TextureOp::AddSigned:
      return x1 + x2 - 0.5f;
    case TextureOp::AddSigned2x:
      return 2 * (x1 + x2 - 0.5f);
    case TextureOp::Subtract:
      return x1 - x2;
    case TextureOp::AddSmooth:
      return x1 + x2 * (1 - x1);
    case TextureOp::BlendDiffuseAlpha:
      return x1 * in.diffuse.a + x2 * (1 - in.diffuse.a);
    case TextureOp::BlendTextureAlpha:
      return x1 * in.texture.a + x2 * (1 - in.texture.a);
    case TextureOp::BlendFactorAlpha:
      return x1 * in.factor.a + x2 * (1 - in.factor.a);
    case TextureOp::BlendCurrentAlpha:
      return x1 * in.current.a + x2 * (1 - in.current.a);
    case TextureOp::BlendTextureAlphaPM:
      return x1 + x2 * (1 - in.texture.a);
    case TextureOp::ModulateAlphaAddColor:
      // Red for texture and diffuse: 0.8 + 0.6 * 0.3 = 0.98.
      return x1 + alpha1 * x2;
    case TextureOp::ModulateColorAddAlpha:
      return x1 * x2 + alpha1;
    case TextureOp::ModulateInvAlphaAddColor:
      return (1 - alpha1) * x2 + x1;
    case TextureOp::ModulateInvColorAddAlpha:
      return (1 - x1) * x2 + alpha1;
    case TextureOp::MultiplyAdd:
      return x0 + x1 * x2;
    case TextureOp::Lerp:
      return x0 * x1 + (1 - x0) * x2;
    default:
      return 0;
  }
}

// Evaluates one stage on all four channels and clamps the result. DotProduct3 is handled
// separately because it combines the colour channels and puts the clamped result in all four,
// alpha included.
Rgba ReferenceStage(TextureOp op, std::uint32_t arg0, std::uint32_t arg1, std::uint32_t arg2, const StageInputs& in) {
  Rgba a0 = ArgumentValue(arg0, in), a1 = ArgumentValue(arg1, in), a2 = ArgumentValue(arg2, in);
  if (op == TextureOp::DotProduct3) {
    // Each argument is moved from 0..1 to -0.5..0.5 before the dot product, and the result is
    // scaled by 4.
    float d = 4 * ((a1.r - 0.5f) * (a2.r - 0.5f) + (a1.g - 0.5f) * (a2.g - 0.5f) + (a1.b - 0.5f) * (a2.b - 0.5f));
    d = std::clamp(d, 0.0f, 1.0f);
    return {d, d, d, d};
  }
  // The alpha channel also passes arg1's alpha as alpha1. For the colour-only operations its value
  // is never compared.
  return Clamp({Channel(op, a0.r, a1.r, a2.r, a1.a, in), Channel(op, a0.g, a1.g, a2.g, a1.a, in),
                Channel(op, a0.b, a1.b, a2.b, a1.a, in), Channel(op, a0.a, a1.a, a2.a, a1.a, in)});
}

// Inputs chosen so that no operation saturates everywhere.
const std::uint32_t kTexel = 0x99CC6633u;   // a 0.6, r 0.8, g 0.4, b 0.2
const std::uint32_t kDiffuse = 0xB34D80E6u; // a 0.7, r 0.3, g 0.5, b 0.9
const std::uint32_t kSpecularColour = 0x4033661Au;
const std::uint32_t kFactor = 0x6640BF80u; // a 0.4, r 0.25, g 0.75, b 0.5

// current starts as the diffuse colour because stage 0 has no earlier stage to read.
StageInputs Inputs() {
  StageInputs in;
  in.diffuse = test::Unpack(kDiffuse);
  in.specular = test::Unpack(kSpecularColour);
  in.texture = test::Unpack(kTexel);
  in.factor = test::Unpack(kFactor);
  in.current = in.diffuse;
  return in;
}

// Fixture for stage tests. Stage 0 samples a texture of one colour, kTexel. Lighting is off so the
// vertex diffuse arrives unchanged, depth testing is off, and the texture factor is set to
// kFactor.
class GlStageTest : public GlDeviceTest {
protected:
  void SetUp() override {
    GlDeviceTest::SetUp();
    // If the base fixture made no device, nothing is set up.
    if (!device) return;
    texture = test::SolidTexture(*device, kTexel);
    device->SetTexture(0, texture.get());
    device->SetRenderState(RenderState::Lighting, 0);
    device->SetRenderState(RenderState::ZEnable, 0);
    device->SetRenderState(RenderState::TextureFactor, kFactor);
  }
  // Draws with the current stages; returns the colour, and the alpha seen
  // through a following stage that replicates it into the colour.
  void Draw(std::uint32_t lastStage, std::uint32_t& colour, std::uint32_t& alpha) {
    // First pass: draws with the stages as set and reads the centre pixel as the colour.
    device->Clear(clear::kTarget, 0, 1, 0);
    test::FullScreenQuad(*device, kDiffuse, kSpecularColour);
    colour = Pixel(kSize / 2, kSize / 2);
    // Second pass: one more stage copies the current alpha into every channel. The back buffer
    // does not keep alpha, so this is how the stage alpha becomes visible.
    test::SetStage(*device, lastStage + 1, TextureOp::SelectArg1, texarg::kCurrent | texarg::kAlphaReplicate,
                   texarg::kCurrent, TextureOp::SelectArg1, texarg::kCurrent, texarg::kCurrent);
    device->Clear(clear::kTarget, 0, 1, 0);
    test::FullScreenQuad(*device, kDiffuse, kSpecularColour);
    alpha = Pixel(kSize / 2, kSize / 2);
    // Turns the extra stage back off so the next draw ends at lastStage again.
    device->SetTextureStageState(lastStage + 1, TextureStageState::ColorOp, TextureOp::Disable);
  }
  std::unique_ptr<Texture> texture;
};

TEST_F(GlStageTest, EveryTextureOperationMatchesItsDefinition) {
  struct Row {
    TextureOp op;
    bool colourOnly; // defined for colour only; the alpha result is not checked
  };
  const Row rows[] = {
      {TextureOp::SelectArg1, false},
      {TextureOp::SelectArg2, false},
      {TextureOp::Modulate, false},
      {TextureOp::Modulate2x, false},
      {TextureOp::Modulate4x, false},
      {TextureOp::Add, false},
      {TextureOp::AddSigned, false},
      {TextureOp::AddSigned2x, false},
      {TextureOp::Subtract, false},
      {TextureOp::AddSmooth, false},
      {TextureOp::BlendDiffuseAlpha, false},
      {TextureOp::BlendTextureAlpha, false},
      {TextureOp::BlendFactorAlpha, false},
      {TextureOp::BlendTextureAlphaPM, false},
      {TextureOp::BlendCurrentAlpha, false},
      {TextureOp::ModulateAlphaAddColor, true},
      {TextureOp::ModulateColorAddAlpha, true},
      {TextureOp::ModulateInvAlphaAddColor, true},
      {TextureOp::ModulateInvColorAddAlpha, true},
      {TextureOp::DotProduct3, false},
      {TextureOp::MultiplyAdd, false},
      {TextureOp::Lerp, false},
  };
  StageInputs in = Inputs();
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.op));
    // arg1 is the texture and arg2 the diffuse colour for both colour and alpha, so the reference
    // can use the same inputs.
    test::SetStage(*device, 0, row.op, texarg::kTexture, texarg::kDiffuse, row.op, texarg::kTexture, texarg::kDiffuse);
    // arg0 is read only by MultiplyAdd and Lerp. It is set to the texture factor so those
    // operations get a third distinct input.
    device->SetTextureStageState(0, TextureStageState::ColorArg0, texarg::kTFactor);
    device->SetTextureStageState(0, TextureStageState::AlphaArg0, texarg::kTFactor);
    Rgba expected = ReferenceStage(row.op, texarg::kTFactor, texarg::kTexture, texarg::kDiffuse, in);
    std::uint32_t colour = 0, alpha = 0;
    Draw(0, colour, alpha);
    EXPECT_TRUE(ColourNear(colour, expected));
    if (!row.colourOnly) {
      // The alpha pass shows the expected alpha in every channel, so it is compared with the
      // replicated reference.
      EXPECT_TRUE(ColourNear(alpha, Replicate(expected)));
    }
  }
}

TEST_F(GlStageTest, ArgumentsAndModifiers) {
  const std::uint32_t args[] = {
      texarg::kTexture | texarg::kComplement,
      texarg::kTexture | texarg::kAlphaReplicate,
      texarg::kTexture | texarg::kAlphaReplicate | texarg::kComplement,
      texarg::kDiffuse,
      texarg::kDiffuse | texarg::kComplement,
      texarg::kSpecular,
      texarg::kTFactor,
      texarg::kTFactor | texarg::kAlphaReplicate,
      texarg::kCurrent,
  };
  StageInputs in = Inputs();
  for (std::uint32_t arg : args) {
    SCOPED_TRACE(arg);
    // Selecting arg1 for colour and alpha shows the argument's value after its modifiers.
    test::SetStage(*device, 0, TextureOp::SelectArg1, arg, texarg::kDiffuse, TextureOp::SelectArg1, arg,
                   texarg::kDiffuse);
    // SelectArg1 reads only arg1, so the other two arguments are given as 0.
    Rgba expected = ReferenceStage(TextureOp::SelectArg1, 0, arg, 0, in);
    std::uint32_t colour = 0, alpha = 0;
    Draw(0, colour, alpha);
    EXPECT_TRUE(ColourNear(colour, expected));
    if (!(arg & texarg::kAlphaReplicate)) {
      EXPECT_TRUE(ColourNear(alpha, Replicate(expected)));
    }
  }
}

TEST_F(GlStageTest, LaterStagesReadTheCurrentResult) {
  StageInputs in = Inputs();
  // Stage 0 modulates texture colour by diffuse but passes the texture alpha through unchanged.
  test::SetStage(*device, 0, TextureOp::Modulate, texarg::kTexture, texarg::kDiffuse, TextureOp::SelectArg1,
                 texarg::kTexture, texarg::kDiffuse);
  // Stage 1 reads stage 0's output as current. Its colour adds the factor minus 0.5, and its alpha
  // multiplies by the factor alpha.
  test::SetStage(*device, 1, TextureOp::AddSigned, texarg::kCurrent, texarg::kTFactor, TextureOp::Modulate,
                 texarg::kCurrent, texarg::kTFactor);
  // Worked: red 0.8 * 0.3 = 0.24, green 0.4 * 0.5 = 0.2, blue 0.2 * 0.9 = 0.18.
  Rgba first = ReferenceStage(TextureOp::Modulate, 0, texarg::kTexture, texarg::kDiffuse, in);
  // Stage 0's alpha operation is SelectArg1 on the texture, unlike its colour operation, so the
  // alpha is replaced here.
  first.a = in.texture.a;
  StageInputs second = in;
  second.current = first;
  // Red 0.24 + 0.25 - 0.5 clamps to 0, green 0.2 + 0.75 - 0.5 = 0.45, blue 0.18 + 0.5 - 0.5 =
  // 0.18.
  Rgba expected = ReferenceStage(TextureOp::AddSigned, 0, texarg::kCurrent, texarg::kTFactor, second);
  // The stage-1 alpha is modulated: 0.6 * 0.4 = 0.24.
  expected.a = first.a * in.factor.a;
  std::uint32_t colour = 0, alpha = 0;
  Draw(1, colour, alpha);
  EXPECT_TRUE(ColourNear(colour, expected));
  EXPECT_TRUE(ColourNear(alpha, Replicate(expected)));
}

TEST_F(GlStageTest, SpecularIsAddedOnlyWhenEnabled) {
  StageInputs in = Inputs();
  test::SetStage(*device, 0, TextureOp::SelectArg1, texarg::kDiffuse, texarg::kDiffuse, TextureOp::SelectArg1,
                 texarg::kDiffuse, texarg::kDiffuse);
  std::uint32_t colour = 0, alpha = 0;
  Draw(0, colour, alpha);
  EXPECT_TRUE(ColourNear(colour, in.diffuse));
  // With specular enabled the specular RGB is added after the stages and clamped per channel.
  device->SetRenderState(RenderState::SpecularEnable, 1);
  Draw(0, colour, alpha);
  EXPECT_TRUE(ColourNear(
      colour, Clamp({in.diffuse.r + in.specular.r, in.diffuse.g + in.specular.g, in.diffuse.b + in.specular.b, 1})));
}

TEST_F(GlStageTest, UnboundTextureReadsOpaqueBlack) {
  // With no texture bound, the texture argument must read as (0,0,0,1).
  device->SetTexture(0, nullptr);
  test::SetStage(*device, 0, TextureOp::Add, texarg::kTexture, texarg::kDiffuse, TextureOp::SelectArg1,
                 texarg::kTexture, texarg::kDiffuse);
  std::uint32_t colour = 0, alpha = 0;
  Draw(0, colour, alpha);
  // Adding black to diffuse leaves diffuse. The alpha pass selects the texture alpha, 1, so it
  // reads white.
  EXPECT_TRUE(ColourNear(colour, test::Unpack(kDiffuse)));
  EXPECT_TRUE(ColourNear(alpha, {1, 1, 1, 1}));
}

// ---------------------------------------------------------------------------

class GlBlendTest : public GlDeviceTest {
protected:
  // Each test here draws the vertex diffuse straight through with lighting and depth off, so the
  // blend state alone decides the result.
  void SetUp() override {
    GlDeviceTest::SetUp();
    if (!device) return;
    device->SetRenderState(RenderState::Lighting, 0);
    device->SetRenderState(RenderState::ZEnable, 0);
    test::SetStage(*device, 0, TextureOp::SelectArg1, texarg::kDiffuse, texarg::kCurrent, TextureOp::SelectArg1,
                   texarg::kDiffuse, texarg::kCurrent);
  }
};

TEST_F(GlBlendTest, BlendFactorsAndOperations) {
  const std::uint32_t background = 0xFF4080C0u, source = 0x80C06020u;
  Rgba d = test::Unpack(background), s = test::Unpack(source);
  // Models the blend equation source * source factor + destination * destination factor, per
  // channel and clamped. Alpha is not compared and is set to 1.
  auto mix = [](Rgba src, Rgba fs, Rgba dst, Rgba fd) {
    return Clamp({src.r * fs.r + dst.r * fd.r, src.g * fs.g + dst.g * fd.g, src.b * fs.b + dst.b * fd.b, 1});
  };
  // s.a is 0x80 / 255, about 0.502. So for SrcAlpha/InvSrcAlpha red is about 0.753 * 0.502 + 0.251
  // * 0.498 = 0.503.
  Rgba zero{0, 0, 0, 0}, one{1, 1, 1, 1}, sa{s.a, s.a, s.a, s.a}, isa{1 - s.a, 1 - s.a, 1 - s.a, 1 - s.a};
  struct Row {
    Blend src, dst;
    BlendOp op;
    Rgba expected;
  };
  const Row rows[] = {
      {Blend::One, Blend::Zero, BlendOp::Add, s},
      {Blend::Zero, Blend::One, BlendOp::Add, d},
      {Blend::SrcAlpha, Blend::InvSrcAlpha, BlendOp::Add, mix(s, sa, d, isa)},
      {Blend::One, Blend::One, BlendOp::Add, mix(s, one, d, one)},
      {Blend::Zero, Blend::SrcColor, BlendOp::Add, mix(s, zero, d, s)},
      {Blend::DestColor, Blend::Zero, BlendOp::Add, mix(s, d, d, zero)},
      {Blend::InvDestColor, Blend::InvSrcColor, BlendOp::Add, mix(s, Complement(d), d, Complement(s))},
      // The back buffer has no alpha channel: destination alpha reads 1.
      {Blend::DestAlpha, Blend::InvDestAlpha, BlendOp::Add, s},
      {Blend::BothSrcAlpha, Blend::Zero, BlendOp::Add, mix(s, sa, d, isa)},
      {Blend::BothInvSrcAlpha, Blend::Zero, BlendOp::Add, mix(s, isa, d, sa)},
      {Blend::One, Blend::One, BlendOp::RevSubtract, Clamp({d.r - s.r, d.g - s.g, d.b - s.b, 1})},
      {Blend::One, Blend::One, BlendOp::Max, {std::max(s.r, d.r), std::max(s.g, d.g), std::max(s.b, d.b), 1}},
  };
  for (const Row& row : rows) {
    // Packs the source and destination factors into one number so a failing row can be identified.
    SCOPED_TRACE(int(row.src) * 100 + int(row.dst));
    // Blending is turned off for the clear and back on for the draw, so each row blends over the
    // plain background.
    device->SetRenderState(RenderState::AlphaBlendEnable, 0);
    device->Clear(clear::kTarget, background, 1, 0);
    device->SetRenderState(RenderState::AlphaBlendEnable, 1);
    device->SetRenderState(RenderState::SrcBlend, std::uint32_t(row.src));
    device->SetRenderState(RenderState::DestBlend, std::uint32_t(row.dst));
    device->SetRenderState(RenderState::BlendOp, std::uint32_t(row.op));
    test::FullScreenQuad(*device, source);
    EXPECT_TRUE(ColourNear(Pixel(20, 20), row.expected));
  }
}

TEST_F(GlBlendTest, AlphaTestComparesWithTheReference) {
  struct Row {
    CompareFunc func;
    std::uint32_t reference, alpha;
    bool drawn;
  };
  // The vertex alpha is compared with the reference on the 0..255 scale. The rows test each
  // function just on, above and below the boundary.
  const Row rows[] = {
      {CompareFunc::Greater, 50, 51, true},      {CompareFunc::Greater, 50, 50, false},
      {CompareFunc::GreaterEqual, 50, 50, true}, {CompareFunc::GreaterEqual, 50, 49, false},
      {CompareFunc::Less, 50, 49, true},         {CompareFunc::Less, 50, 50, false},
      {CompareFunc::LessEqual, 50, 50, true},    {CompareFunc::Equal, 128, 128, true},
      {CompareFunc::Equal, 128, 127, false},     {CompareFunc::NotEqual, 128, 127, true},
      {CompareFunc::NotEqual, 128, 128, false},  {CompareFunc::Never, 0, 255, false},
      {CompareFunc::Always, 255, 0, true},       {CompareFunc::Greater, 1, 0, false},
      {CompareFunc::Greater, 1, 1, false},       {CompareFunc::Greater, 0, 1, true},
  };
  device->SetRenderState(RenderState::AlphaTestEnable, 1);
  for (const Row& row : rows) {
    SCOPED_TRACE(int(row.func) * 1000 + int(row.alpha));
    device->SetRenderState(RenderState::AlphaFunc, std::uint32_t(row.func));
    device->SetRenderState(RenderState::AlphaRef, row.reference);
    device->Clear(clear::kTarget, 0xFF000000u, 1, 0);
    // The alpha goes in the top byte and RGB is white, so a drawn pixel reads exactly 0xFFFFFFFF
    // over the black clear.
    test::FullScreenQuad(*device, (row.alpha << 24) | 0x00FFFFFFu);
    EXPECT_EQ(Pixel(30, 30) == 0xFFFFFFFFu, row.drawn);
  }
  // With the test off nothing is rejected.
  device->SetRenderState(RenderState::AlphaTestEnable, 0);
  // Never would reject everything, but with the test disabled the quad is still drawn.
  device->SetRenderState(RenderState::AlphaFunc, CompareFunc::Never);
  device->Clear(clear::kTarget, 0xFF000000u, 1, 0);
  test::FullScreenQuad(*device, 0x00FFFFFFu);
  EXPECT_EQ(Pixel(30, 30), 0xFFFFFFFFu);
}

// ---------------------------------------------------------------------------
// Geometry, culling, clip plane.

struct ColourVertex {
  // Twelve bytes of position plus a four-byte colour make a 16-byte stride, which the draws below
  // pass as 16 or sizeof(ColourVertex).
  float x, y, z;
  std::uint32_t diffuse;
};
constexpr std::uint32_t kColourFormat = fvf::kXYZ | fvf::kDiffuse;

class GlGeometryTest : public GlDeviceTest {
protected:
  void SetUp() override {
    GlDeviceTest::SetUp();
    if (!device) return;
    device->SetRenderState(RenderState::Lighting, 0);
    device->SetRenderState(RenderState::ZEnable, 0);
    test::SetStage(*device, 0, TextureOp::SelectArg1, texarg::kDiffuse, texarg::kCurrent, TextureOp::SelectArg1,
                   texarg::kDiffuse, texarg::kCurrent);
    // World units are pixels: x right, y up, the origin in the middle.
    device->SetTransform(TransformType::Projection, OrthoLH(float(kSize), float(kSize), 0, 100));
  }
};

TEST_F(GlGeometryTest, CullModesFollowScreenWinding) {
  // Top-left, top-right, bottom-left runs clockwise on screen.
  const ColourVertex clockwise[3] = {{-24, 24, 1, 0xFFFFFFFFu}, {24, 24, 1, 0xFFFFFFFFu}, {-24, -24, 1, 0xFFFFFFFFu}};
  // The same triangle with two vertices swapped, which reverses its winding.
  const ColourVertex counterClockwise[3] = {clockwise[0], clockwise[2], clockwise[1]};
  // The same triangle given in screen coordinates, to check that pretransformed vertices are
  // culled by the same rule.
  test::ScreenVertex screenClockwise[3] = {{7.5f, 7.5f, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 0},
                                           {55.5f, 7.5f, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 0},
                                           {7.5f, 55.5f, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 0}};
  test::ScreenVertex screenCounterClockwise[3] = {screenClockwise[0], screenClockwise[2], screenClockwise[1]};
  struct Row {
    CullMode mode;
    bool clockwiseDrawn, counterClockwiseDrawn;
  };
  // CounterClockwise culls the counter-clockwise triangle, Clockwise the clockwise one, and None
  // culls neither.
  const Row rows[] = {
      {CullMode::CounterClockwise, true, false}, {CullMode::Clockwise, false, true}, {CullMode::None, true, true}};
  // Pixel (16,16) lies inside the triangle in both forms, so white there means it was drawn.
  auto drawnAfter = [&](auto draw) {
    device->Clear(clear::kTarget, 0xFF000000u, 1, 0);
    draw();
    return Pixel(16, 16) == 0xFFFFFFFFu;
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(int(row.mode));
    device->SetRenderState(RenderState::CullMode, std::uint32_t(row.mode));
    device->SetVertexFormat(kColourFormat);
    EXPECT_EQ(drawnAfter([&] { device->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, clockwise, 16); }),
              row.clockwiseDrawn);
    EXPECT_EQ(drawnAfter([&] { device->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, counterClockwise, 16); }),
              row.counterClockwiseDrawn);
    device->SetVertexFormat(test::kScreenFormat);
    EXPECT_EQ(drawnAfter([&] {
                device->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, screenClockwise, sizeof(test::ScreenVertex));
              }),
              row.clockwiseDrawn);
    EXPECT_EQ(drawnAfter([&] {
                device->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, screenCounterClockwise,
                                        sizeof(test::ScreenVertex));
              }),
              row.counterClockwiseDrawn);
  }
}

TEST_F(GlGeometryTest, ClipPlaneIsInWorldSpace) {
  const ColourVertex quad[4] = {
      {-32, 32, 1, 0xFFFFFFFFu}, {32, 32, 1, 0xFFFFFFFFu}, {-32, -32, 1, 0xFFFFFFFFu}, {32, -32, 1, 0xFFFFFFFFu}};
  // The quad is moved 8 units left, to world x -40..24. The plane must cut it there in world
  // space, not in object space.
  device->SetTransform(TransformType::World, Translation(-8, 0, 0));
  const float plane[4] = {1, 0, 0, 0}; // keeps world x >= 0
  device->SetClipPlane(0, plane);
  device->SetVertexFormat(kColourFormat);
  device->Clear(clear::kTarget, 0xFF000000u, 1, 0);
  device->SetRenderState(RenderState::ClipPlaneEnable, 1);
  ASSERT_TRUE(device->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, quad, sizeof(ColourVertex)));
  PixelImage image = Read();
  EXPECT_EQ(image.At(30, 10), 0xFF000000u); // world x -1.5: clipped
  EXPECT_EQ(image.At(33, 10), 0xFFFFFFFFu); // world x 1.5
  EXPECT_EQ(image.At(20, 40), 0xFF000000u);
  EXPECT_EQ(image.At(50, 40), 0xFFFFFFFFu);
  // Pixel 60 is at world 28.5, past the quad's right edge at 24.
  EXPECT_EQ(image.At(60, 40), 0xFF000000u); // beyond the moved quad
  device->SetRenderState(RenderState::ClipPlaneEnable, 0);
  device->Clear(clear::kTarget, 0xFF000000u, 1, 0);
  device->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, quad, sizeof(ColourVertex));
  // With the plane off, the left part is drawn again.
  EXPECT_EQ(Pixel(20, 40), 0xFFFFFFFFu);
}

TEST_F(GlGeometryTest, DepthTestAndWrites) {
  ColourVertex nearQuad[4] = {
      {-32, 32, 10, 0xFFFF0000u}, {32, 32, 10, 0xFFFF0000u}, {-32, -32, 10, 0xFFFF0000u}, {32, -32, 10, 0xFFFF0000u}};
  ColourVertex farQuad[4];
  // Same outline as the near quad but at depth 50 and green, so which colour is visible shows who
  // won the depth test.
  for (int i = 0; i < 4; ++i) farQuad[i] = {nearQuad[i].x, nearQuad[i].y, 50, 0xFF00FF00u};
  device->SetVertexFormat(kColourFormat);
  device->SetRenderState(RenderState::ZEnable, 1);
  device->Clear(clear::kTarget | clear::kZBuffer, 0xFF000000u, 1, 0);
  device->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, nearQuad, sizeof(ColourVertex));
  device->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, farQuad, sizeof(ColourVertex));
  // The far quad is drawn second but fails against the near quad's depth, so red stays.
  EXPECT_EQ(Pixel(10, 10), 0xFFFF0000u);
  // Without depth writes the near quad leaves the far one visible.
  device->SetRenderState(RenderState::ZWriteEnable, 0);
  device->Clear(clear::kTarget | clear::kZBuffer, 0xFF000000u, 1, 0);
  device->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, nearQuad, sizeof(ColourVertex));
  device->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, farQuad, sizeof(ColourVertex));
  // The near quad wrote no depth, so the far quad passes against the cleared depth of 1 and covers
  // it.
  EXPECT_EQ(Pixel(10, 10), 0xFF00FF00u);
  // Greater passes the far quad over the near one.
  device->SetRenderState(RenderState::ZWriteEnable, 1);
  device->SetRenderState(RenderState::ZFunc, CompareFunc::Greater);
  // The depth buffer is cleared to 0 here. Against 1, a Greater test could never pass.
  device->Clear(clear::kTarget | clear::kZBuffer, 0xFF000000u, 0, 0);
  device->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, nearQuad, sizeof(ColourVertex));
  device->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, farQuad, sizeof(ColourVertex));
  EXPECT_EQ(Pixel(10, 10), 0xFF00FF00u);
}

TEST_F(GlGeometryTest, BufferDrawsAndRangeChecks) {
  auto vertices = device->CreateVertexBuffer(4 * sizeof(ColourVertex), kColourFormat);
  auto indices = device->CreateIndexBuffer(6);
  ASSERT_TRUE(vertices && indices);
  void* data = nullptr;
  ASSERT_TRUE(vertices->Lock(0, 0, &data));
  const ColourVertex quad[4] = {
      {-32, 32, 1, 0xFF0000FFu}, {32, 32, 1, 0xFF0000FFu}, {-32, -32, 1, 0xFF0000FFu}, {32, -32, 1, 0xFF0000FFu}};
  std::memcpy(data, quad, sizeof quad);
  vertices->Unlock();
  std::uint16_t* index = nullptr;
  ASSERT_TRUE(indices->Lock(0, 0, &index));
  // Two triangles that share the edge 1-2 and together cover the quad.
  const std::uint16_t list[6] = {0, 1, 2, 2, 1, 3};
  std::copy(list, list + 6, index);
  indices->Unlock();
  device->SetVertexFormat(kColourFormat);
  device->SetStreamSource(vertices.get(), sizeof(ColourVertex));
  device->SetIndices(indices.get(), 0);
  device->Clear(clear::kTarget, 0xFF000000u, 1, 0);
  // Arguments are the minimum index, vertex count, start index and triangle count. The six indices
  // from 0 draw the whole quad.
  EXPECT_TRUE(device->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 4, 0, 2));
  EXPECT_EQ(Pixel(5, 60), 0xFF0000FFu);
  // Ranges beyond the buffers draw nothing and report it.
  EXPECT_FALSE(device->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 4, 3, 2));
  // A two-triangle strip from vertex 1 needs vertices 1 to 4, but the buffer holds 0 to 3.
  EXPECT_FALSE(device->DrawPrimitive(PrimitiveType::TriangleStrip, 1, 2));
  EXPECT_TRUE(device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2));
  device->SetIndices(indices.get(), 1); // index 3 + 1 is past the vertices
  EXPECT_FALSE(device->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 4, 0, 2));
  const std::uint16_t bad[3] = {0, 1, 9};
  // Index 9 is past the four vertices given.
  EXPECT_FALSE(device->DrawIndexedPrimitiveUP(PrimitiveType::TriangleList, 0, 4, 1, bad, quad, sizeof(ColourVertex)));
  EXPECT_FALSE(device->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, nullptr, sizeof(ColourVertex)));
  device->SetVertexFormat(fvf::kNormal); // no position
  EXPECT_FALSE(device->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, quad, sizeof(ColourVertex)));
  // A destroyed buffer is unbound, not drawn from.
  device->SetVertexFormat(kColourFormat);
  device->SetStreamSource(vertices.get(), sizeof(ColourVertex));
  // The stream source was bound to this buffer. Once it is destroyed the draw must fail instead of
  // reading freed data.
  vertices.reset();
  EXPECT_FALSE(device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2));
}

TEST_F(GlGeometryTest, ProgramsAreCachedByState) {
  const ColourVertex quad[4] = {
      {-32, 32, 1, 0xFFFFFFFFu}, {32, 32, 1, 0xFFFFFFFFu}, {-32, -32, 1, 0xFFFFFFFFu}, {32, -32, 1, 0xFFFFFFFFu}};
  device->SetVertexFormat(kColourFormat);
  auto draw = [&] { device->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, quad, sizeof(ColourVertex)); };
  draw();
  // The count is taken after the first draw, so the program for this state already exists.
  std::uint64_t compiled = device->Stats().programsCompiled;
  // World transform, texture factor and blend enable change between draws, and none of them may
  // cause a new program to be compiled.
  for (int i = 0; i < 5; ++i) {
    device->SetTransform(TransformType::World, Translation(float(i), 0, 0));
    device->SetRenderState(RenderState::TextureFactor, 0x01010101u * std::uint32_t(i));
    device->SetRenderState(RenderState::AlphaBlendEnable, i & 1);
    draw();
  }
  EXPECT_EQ(device->Stats().programsCompiled, compiled);
  device->SetRenderState(RenderState::AlphaTestEnable, 1);
  device->SetRenderState(RenderState::AlphaFunc, CompareFunc::Greater);
  draw();
  // Enabling the alpha test changes the program, so exactly one more is compiled.
  EXPECT_EQ(device->Stats().programsCompiled, compiled + 1);
  device->SetRenderState(RenderState::AlphaTestEnable, 0);
  draw();
  // Going back to the earlier state reuses the cached program.
  EXPECT_EQ(device->Stats().programsCompiled, compiled + 1);
}

} // namespace

namespace {

TEST_F(GlDeviceTest, MultisampledBackBufferResolvesEdges) {
  // The fixture's device is replaced by one with four samples per pixel.
  device.reset();
  GlDeviceOptions options;
  options.width = options.height = kSize;
  options.samples = 4;
  std::string error;
  device = CreateGlDevice(options, &error);
  ASSERT_NE(device, nullptr) << error;
  device->SetRenderState(RenderState::Lighting, 0);
  test::SetStage(*device, 0, TextureOp::SelectArg1, texarg::kDiffuse, texarg::kCurrent, TextureOp::SelectArg1,
                 texarg::kDiffuse, texarg::kCurrent);
  // A diagonal edge through pixel centres leaves partly covered pixels.
  test::ScreenVertex triangle[3] = {{0, 0, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 0},
                                    {64, 0, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 0},
                                    {0, 64, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 0}};
  device->SetVertexFormat(test::kScreenFormat);
  auto edgeValue = [&] {
    device->Clear(clear::kTarget, 0xFF000000u, 1, 0);
    device->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, triangle, sizeof(test::ScreenVertex));
    // Only the low byte (blue) is read. A partly covered pixel resolves to a value between 0 and
    // 255.
    return Pixel(32, 32) & 0xFF;
  };
  std::uint32_t smoothed = edgeValue();
  EXPECT_GT(smoothed, 0u);
  EXPECT_LT(smoothed, 255u);
  device->SetRenderState(RenderState::MultisampleAntialias, 0);
  std::uint32_t hard = edgeValue();
  // With antialiasing off, a pixel is either fully drawn or not drawn, whatever the sample count.
  EXPECT_TRUE(hard == 0u || hard == 255u) << hard;
}

} // namespace

namespace {

using namespace render;
using test::ColourNear;
using test::GlDeviceTest;
using test::kSize;

TEST_F(GlDeviceTest, ResetMakesTheBackBufferAtTheNewSizeAndKeepsTextures) {
  // Made before the resets, so its survival can be checked after them.
  std::unique_ptr<Texture> texture = device->CreateTexture(4, 4, 1, PixelFormat::A8R8G8B8);
  ASSERT_NE(texture, nullptr);
  // The loop goes from no multisampling to four samples and back. The sample count is capped at
  // the device's maximum.
  for (std::uint32_t samples : {0u, 4u, 0u}) {
    SCOPED_TRACE(samples);
    // The fields are back-buffer width, height, samples, then window width and height.
    PresentParameters wanted{96, 48, samples, 0, 0};
    ASSERT_TRUE(device->Reset(wanted));
    PresentParameters now = device->GetPresentParameters();
    EXPECT_EQ(now.width, 96u);
    EXPECT_EQ(now.height, 48u);
    EXPECT_EQ(now.samples, std::min(samples, device->GetCaps().maxMultisamples));
    EXPECT_EQ(device->BackBufferWidth(), 96u);
    // A reset sets the viewport to the whole new back buffer.
    Viewport viewport = device->GetViewport();
    EXPECT_EQ(viewport.width, 96u);
    EXPECT_EQ(viewport.height, 48u);

    // Drawing after the reset lands on the new back buffer, also beyond the
    // old size.
    device->Clear(clear::kTarget | clear::kZBuffer, 0xFF000040u, 1.0f, 0);
    device->SetRenderState(RenderState::Lighting, 0);
    test::SetStage(*device, 0, TextureOp::SelectArg1, texarg::kDiffuse, texarg::kCurrent, TextureOp::SelectArg1,
                   texarg::kDiffuse, texarg::kCurrent);
    // The quad lies partly past 64, the fixture's original size. It must still land, which shows
    // the new buffer is really in use.
    ASSERT_TRUE(test::DrawScreenQuad(*device, 70, 30, 90, 42, 0xFF00FF00u));
    PixelImage image = Read();
    ASSERT_EQ(image.width, 96u);
    ASSERT_EQ(image.height, 48u);
    EXPECT_TRUE(ColourNear(image.At(80, 35), test::Unpack(0xFF00FF00u), 0));
    EXPECT_TRUE(ColourNear(image.At(95, 47), test::Unpack(0xFF000040u), 0));
    EXPECT_TRUE(ColourNear(image.At(69, 35), test::Unpack(0xFF000040u), 0));
    // The front buffer of the old size is gone until the next Present.
    PixelImage front;
    // Right after a reset there is no front buffer yet. Capture succeeds again only after Present.
    EXPECT_FALSE(device->CaptureFrontBuffer(front));
    ASSERT_TRUE(device->Present());
    ASSERT_TRUE(device->CaptureFrontBuffer(front));
    EXPECT_EQ(front.width, 96u);
  }
  LockedRect rect;
  // Locking the texture made before the resets must still succeed.
  ASSERT_TRUE(texture->Lock(0, rect));
  texture->Unlock(0);

  // An impossible size keeps the back buffer as it was.
  EXPECT_FALSE(device->Reset({0, 10, 0, 0, 0}));
  EXPECT_FALSE(device->Reset({100000, 10, 0, 0, 0}));
  EXPECT_EQ(device->BackBufferWidth(), 96u);
  EXPECT_EQ(device->BackBufferHeight(), 48u);
}

// The shell follows the window's size every frame: a reset for a new
// window area alone must not cost the frame drawn so far.
TEST_F(GlDeviceTest, ResetForAnotherWindowAreaKeepsTheBackBuffer) {
  // The cleared frame is presented so there is a front buffer to keep.
  device->Clear(clear::kTarget, 0xFF204060u, 1.0f, 0);
  ASSERT_TRUE(device->Present());
  device->SetViewport({8, 8, 16, 16, 0.0f, 1.0f});
  // Same size and sample count as now; only the window area changes. This keeps the back buffer
  // contents, the custom viewport and the front buffer.
  ASSERT_TRUE(device->Reset({kSize, kSize, 0, 3 * kSize, 2 * kSize}));
  PresentParameters now = device->GetPresentParameters();
  EXPECT_EQ(now.windowWidth, 3 * kSize);
  EXPECT_EQ(now.windowHeight, 2 * kSize);
  EXPECT_EQ(device->GetViewport().x, 8u);
  EXPECT_EQ(device->GetViewport().width, 16u);
  EXPECT_TRUE(ColourNear(Pixel(kSize - 1, kSize - 1), test::Unpack(0xFF204060u), 0));
  PixelImage front;
  EXPECT_TRUE(device->CaptureFrontBuffer(front));

  // The same window area again is a full reset, as before.
  ASSERT_TRUE(device->Reset({kSize, kSize, 0, 3 * kSize, 2 * kSize}));
  // A reset that changes nothing at all is treated as a full reset. The viewport returns to the
  // full size and the front buffer is dropped.
  EXPECT_EQ(device->GetViewport().width, kSize);
  EXPECT_FALSE(device->CaptureFrontBuffer(front));
}

// The back-buffer shape is scaled by the smaller of the two window ratios and centred.
TEST(LetterboxRect, KeepsTheShapeCentred) {
  struct Case {
    std::uint32_t width, height, windowWidth, windowHeight;
    PresentRect expected;
  };
  // Worked: 1024x768 in 1280x1024 scales by min(1.25, 1.333) = 1.25 to 1280x960, leaving (1024 -
  // 960) / 2 = 32 above. In 1920x1080 the scale is 1080 / 768, giving 1440 wide and (1920 - 1440)
  // / 2 = 240 at each side.
  const Case cases[] = {
      {1024, 768, 1024, 768, {0, 0, 1024, 768}},     // the same size
      {1024, 768, 2048, 1536, {0, 0, 2048, 1536}},   // scaled, same shape
      {1024, 768, 1280, 1024, {0, 32, 1280, 960}},   // 4:3 on 5:4: bars above and below
      {1024, 768, 1920, 1080, {240, 0, 1440, 1080}}, // 4:3 on 16:9: bars left and right
      {1280, 768, 1024, 768, {0, 77, 1024, 614}},    {640, 480, 0, 0, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    PresentRect rect = LetterboxRect(c.width, c.height, c.windowWidth, c.windowHeight);
    EXPECT_EQ(rect.x, c.expected.x) << c.width << "x" << c.height << " in " << c.windowWidth << "x" << c.windowHeight;
    EXPECT_EQ(rect.y, c.expected.y);
    EXPECT_EQ(rect.width, c.expected.width);
    EXPECT_EQ(rect.height, c.expected.height);
  }
}

} // namespace
