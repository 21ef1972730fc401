// Per-vertex lighting of the OpenGL device against Direct3D 8's lighting
// equations, evaluated on the CPU for the same vertices.

#include "gl_test_support.h"

namespace {

using namespace render;
using test::ColourNear;
using test::GlDeviceTest;
using test::Rgba;

// Field order follows kLitFormat (position, normal, packed diffuse), and sizeof(LitVertex) is
// passed as the stride, so the two must stay in step.
struct LitVertex {
  float x, y, z;
  float nx, ny, nz;
  std::uint32_t diffuse;
};
constexpr std::uint32_t kLitFormat = fvf::kXYZ | fvf::kNormal | fvf::kDiffuse;

// Scales a light term by a material colour channel by channel; the colour's alpha is dropped.
Vec3 Mul(Vec3 a, const ColorF& c) { return {a.x * c.r, a.y * c.g, a.z * c.b}; }
Vec3 Rgb(const ColorF& c) { return {c.r, c.g, c.b}; }

// The two vertex colours the device interpolates. Diffuse already includes emissive and ambient,
// and both are clamped to 0..1.
struct Lit {
  Vec3 diffuse, specular;
};

// Direct3D 8 lighting of one vertex in camera space (view and world are
// identity in these tests), material colours from the material.
Lit ReferenceLighting(Vec3 position, Vec3 normal, const Material& m, const Light& light, Vec3 globalAmbient,
                      bool localViewer) {
  // Unit vector from the vertex towards the light.
  Vec3 toLight;
  float attenuation = 1;
  if (light.type == LightType::Directional) {
    // A directional light has no position or range, so attenuation stays 1.
    toLight = Normalize(-light.direction);
  } else {
    Vec3 d = light.position - position;
    float dist = Length(d);
    toLight = d * (1 / dist);
    // Beyond range the light contributes nothing, not even ambient. Example with MakeLight's point
    // light at the origin and a corner at (16, 16, 10): dist = sqrt(612) ≈ 24.74, so attenuation =
    // 1 / (0.5 + 0.495 + 0.612) ≈ 0.622.
    attenuation = dist > light.range
                      ? 0
                      : 1 / (light.attenuation0 + light.attenuation1 * dist + light.attenuation2 * dist * dist);
    if (light.type == LightType::Spot) {
      // Cosine between the spot axis and the ray from the light to the vertex.
      float rho = Dot(Normalize(light.direction), -toLight);
      // theta and phi are full cone angles, hence the halving. With MakeLight's 120° and 150°,
      // cosTheta = 0.5 and cosPhi ≈ 0.259. A corner has rho = 10 / 24.74 ≈ 0.404, so spot =
      // ((0.404 - 0.259) / (0.5 - 0.259))^2 ≈ 0.363.
      float cosTheta = std::cos(light.theta / 2), cosPhi = std::cos(light.phi / 2);
      float spot = rho > cosTheta  ? 1
                   : rho <= cosPhi ? 0
                                   : std::pow((rho - cosPhi) / (cosTheta - cosPhi), light.falloff);
      attenuation *= spot;
    }
  }
  // The light's ambient is scaled by the same attenuation, spot factor included.
  Vec3 ambient = globalAmbient + Rgb(light.ambient) * attenuation;
  Vec3 diffuse{0, 0, 0}, specular{0, 0, 0};
  float nDotL = Dot(normal, toLight);
  // Diffuse and specular need the surface to face the light; ambient does not.
  if (nDotL > 0) {
    diffuse = Rgb(light.diffuse) * (nDotL * attenuation);
    // A local viewer sits at the camera origin; otherwise the view direction is fixed at -z. The
    // half vector is then built from toLight and this direction.
    Vec3 toViewer = localViewer ? Normalize(-position) : Vec3{0, 0, -1};
    float nDotH = Dot(normal, Normalize(toLight + toViewer));
    if (nDotH > 0) specular = Rgb(light.specular) * (std::pow(nDotH, m.power) * attenuation);
  }
  // Vertex colours are clamped before they are interpolated.
  auto clamp = [](Vec3 v) {
    return Vec3{std::clamp(v.x, 0.0f, 1.0f), std::clamp(v.y, 0.0f, 1.0f), std::clamp(v.z, 0.0f, 1.0f)};
  };
  Lit lit;
  // Emissive, ambient and diffuse sum into the one diffuse vertex colour.
  lit.diffuse = clamp(Rgb(m.emissive) + Mul(ambient, m.ambient) + Mul(diffuse, m.diffuse));
  lit.specular = clamp(Mul(specular, m.specular));
  return lit;
}

// The centre of the test square lies halfway along the diagonal its two
// triangles share, from (16, 16, 10) to (-16, -16, 10).
Lit SquareLighting(Vec3 normal, const Material& m, const Light& light, Vec3 globalAmbient, bool localViewer) {
  // The strip's two triangles share the edge between these corners. The centre pixel is
  // interpolated from them alone, so averaging the two reference colours predicts it.
  Lit a = ReferenceLighting({16, 16, 10}, normal, m, light, globalAmbient, localViewer);
  Lit b = ReferenceLighting({-16, -16, 10}, normal, m, light, globalAmbient, localViewer);
  return {(a.diffuse + b.diffuse) * 0.5f, (a.specular + b.specular) * 0.5f};
}

// Alpha 1 is unused, since ColourNear compares only red, green and blue.
Rgba ToRgba(Vec3 v) { return {v.x, v.y, v.z, 1}; }

class GlLightingTest : public GlDeviceTest {
protected:
  // Depth testing is off and material colours are used. Stage 0 passes the iterated diffuse
  // through, so a pixel shows the lit diffuse colour, plus specular once SpecularEnable adds it.
  void SetUp() override {
    GlDeviceTest::SetUp();
    // The base SetUp leaves device null after a failed assertion; the test body then does not run.
    if (!device) return;
    device->SetRenderState(RenderState::ZEnable, 0);
    device->SetRenderState(RenderState::ColorVertex, 0);
    test::SetStage(*device, 0, TextureOp::SelectArg1, texarg::kDiffuse, texarg::kCurrent, TextureOp::SelectArg1,
                   texarg::kDiffuse, texarg::kCurrent);
    // Maps 64 view units across 64 pixels, so the ±16 square covers pixels 16 to 48 around centre
    // pixel 32.
    device->SetTransform(TransformType::Projection, OrthoLH(64, 64, 0.1f, 100));
    material.diffuse = {0.8f, 0.6f, 0.4f, 1};
    material.ambient = {1.0f, 0.5f, 0.5f, 1};
    material.specular = {0.5f, 0.5f, 0.25f, 1};
    material.emissive = {0.05f, 0, 0.1f, 0};
    material.power = 8;
    device->SetMaterial(material);
    // 0x20 is 32 per channel, matching globalAmbient on the next line.
    device->SetRenderState(RenderState::Ambient, 0x00202020u);
    globalAmbient = {32 / 255.0f, 32 / 255.0f, 32 / 255.0f};
  }

  // A square facing the camera at depth 10, centred on the view axis;
  // returns the centre pixel.
  std::uint32_t DrawSquare(std::uint32_t colour = 0xFFFFFFFFu, Vec3 normal = {0, 0, -1}) {
    // Strip order makes vertices 1 and 2, (16, 16) and (-16, -16), the shared diagonal that
    // SquareLighting assumes.
    LitVertex quad[4] = {{-16, 16, 10, normal.x, normal.y, normal.z, colour},
                         {16, 16, 10, normal.x, normal.y, normal.z, colour},
                         {-16, -16, 10, normal.x, normal.y, normal.z, colour},
                         {16, -16, 10, normal.x, normal.y, normal.z, colour}};
    device->SetVertexFormat(kLitFormat);
    // Cleared to black, so a failed draw shows up as a colour mismatch.
    device->Clear(clear::kTarget, 0, 1, 0);
    EXPECT_TRUE(device->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, quad, sizeof(LitVertex)));
    return Pixel(32, 32);
  }

  Material material;
  Vec3 globalAmbient;
};

// Lit and cast from the camera origin towards +z, the side the square faces. The same values feed
// both the device and the reference.
Light MakeLight(LightType type) {
  Light light;
  light.type = type;
  light.diffuse = {0.5f, 0.7f, 1.0f, 1};
  light.ambient = {0.1f, 0.1f, 0.2f, 1};
  light.specular = {1, 1, 1, 1};
  light.position = {0, 0, 0};
  light.direction = {0, 0, 1};
  light.range = 100;
  light.attenuation0 = 0.5f;
  light.attenuation1 = 0.02f;
  light.attenuation2 = 0.001f;
  light.falloff = 2;
  // Full cone angles in radians: 120° inner and 150° outer.
  light.theta = 2 * 60 * kPi / 180;
  light.phi = 2 * 75 * kPi / 180;
  return light;
}

TEST_F(GlLightingTest, EachLightTypeFollowsTheEquations) {
  struct Row {
    const char* name;
    Light light;
  };
  std::vector<Row> rows;
  rows.push_back({"directional, head on", MakeLight(LightType::Directional)});
  Light slanted = MakeLight(LightType::Directional);
  slanted.direction = {0, -0.6f, 0.8f};
  rows.push_back({"directional, slanted", slanted});
  Light behind = MakeLight(LightType::Directional);
  behind.direction = {0, 0, -1};
  // toLight is +z, so nDotL = -1: no diffuse or specular, but the light's ambient still adds at
  // attenuation 1.
  rows.push_back({"directional, from behind", behind});
  rows.push_back({"point with attenuation", MakeLight(LightType::Point)});
  Light outOfRange = MakeLight(LightType::Point);
  // With attenuation 0 at both corners, only emissive and global ambient times material ambient
  // remain.
  outOfRange.range = 20; // the corners are 24.7 away
  rows.push_back({"point out of range", outOfRange});
  rows.push_back({"spot in the falloff", MakeLight(LightType::Spot)});
  Light inner = MakeLight(LightType::Spot);
  inner.theta = 2 * 70 * kPi / 180;
  inner.phi = 2 * 80 * kPi / 180;
  // Widened to 140° and 160°, cosTheta ≈ 0.342 is below rho ≈ 0.404, so the spot factor is 1.
  rows.push_back({"spot inside the inner cone", inner});
  Light outer = MakeLight(LightType::Spot);
  outer.theta = 2 * 40 * kPi / 180;
  outer.phi = 2 * 60 * kPi / 180;
  // At 80° and 120°, rho ≈ 0.404 is at or below cosPhi = 0.5, so the spot factor is 0 and even the
  // light's ambient vanishes.
  rows.push_back({"spot outside the outer cone", outer});
  device->LightEnable(0, true);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    device->SetLight(0, row.light);
    // One reference per light serves both draws; the second draw adds the specular term.
    Lit lit = SquareLighting({0, 0, -1}, material, row.light, globalAmbient, true);
    device->SetRenderState(RenderState::SpecularEnable, 0);
    EXPECT_TRUE(ColourNear(DrawSquare(), ToRgba(lit.diffuse)));
    device->SetRenderState(RenderState::SpecularEnable, 1);
    EXPECT_TRUE(ColourNear(DrawSquare(), ToRgba(lit.diffuse + lit.specular)));
  }
}

TEST_F(GlLightingTest, LightsAddUpAndSwitchOff) {
  Light a = MakeLight(LightType::Directional);
  Light b = MakeLight(LightType::Point);
  device->SetLight(0, a);
  // Lights sit in slots 0 and 3, leaving slots in between unused.
  device->SetLight(3, b);
  device->LightEnable(0, true);
  device->LightEnable(3, true);
  Lit la = SquareLighting({0, 0, -1}, material, a, globalAmbient, true);
  // Global ambient is given only once (in la) so it is not added twice. Emissive appears in both
  // terms and is removed on the next line.
  Lit lb = SquareLighting({0, 0, -1}, material, b, {0, 0, 0}, true);
  Vec3 both = la.diffuse + lb.diffuse - Rgb(material.emissive); // emissive counted once
  EXPECT_TRUE(ColourNear(DrawSquare(), ToRgba(both)));
  device->LightEnable(3, false);
  EXPECT_TRUE(ColourNear(DrawSquare(), ToRgba(la.diffuse)));
  device->LightEnable(0, false);
  // With every light off, only emissive and global ambient times material ambient remain.
  Vec3 unlit = Rgb(material.emissive) + Mul(globalAmbient, material.ambient);
  EXPECT_TRUE(ColourNear(DrawSquare(), ToRgba(unlit)));
}

TEST_F(GlLightingTest, SpecularViewerAndArgument) {
  Light light = MakeLight(LightType::Directional);
  // A tilted light moves the half vector between local and infinite viewers, so the two specular
  // results differ.
  light.direction = Normalize(Vec3{0.3f, 0, 1});
  device->SetLight(0, light);
  device->LightEnable(0, true);
  device->SetRenderState(RenderState::SpecularEnable, 1);
  for (bool local : {true, false}) {
    SCOPED_TRACE(local);
    device->SetRenderState(RenderState::LocalViewer, local);
    Lit lit = SquareLighting({0, 0, -1}, material, light, globalAmbient, local);
    EXPECT_TRUE(ColourNear(DrawSquare(), ToRgba(lit.diffuse + lit.specular)));
  }
  // With the final add off the specular colour still reaches the stages.
  device->SetRenderState(RenderState::LocalViewer, 1);
  device->SetRenderState(RenderState::SpecularEnable, 0);
  // Stage 0 now selects the specular colour, so the pixel shows specular alone even though the
  // final add is off.
  test::SetStage(*device, 0, TextureOp::SelectArg1, texarg::kSpecular, texarg::kCurrent, TextureOp::SelectArg1,
                 texarg::kDiffuse, texarg::kCurrent);
  Lit lit = SquareLighting({0, 0, -1}, material, light, globalAmbient, true);
  EXPECT_TRUE(ColourNear(DrawSquare(), ToRgba(lit.specular)));
}

TEST_F(GlLightingTest, ColourSourcesNormalsAndLightingOff) {
  Light light = MakeLight(LightType::Directional);
  device->SetLight(0, light);
  device->LightEnable(0, true);
  const std::uint32_t vertexColour = 0xFF4080C0u;
  // 0xFF4080C0 unpacks to about (0.251, 0.502, 0.753).
  Rgba v = test::Unpack(vertexColour);
  // The diffuse colour comes from the vertex by default.
  device->SetRenderState(RenderState::ColorVertex, 1);
  Material fromVertex = material;
  // The reference takes the vertex colour as the material diffuse.
  fromVertex.diffuse = {v.r, v.g, v.b, 1};
  Lit lit = SquareLighting({0, 0, -1}, fromVertex, light, globalAmbient, true);
  EXPECT_TRUE(ColourNear(DrawSquare(vertexColour), ToRgba(lit.diffuse)));
  // ... unless vertex colours are off.
  device->SetRenderState(RenderState::ColorVertex, 0);
  lit = SquareLighting({0, 0, -1}, material, light, globalAmbient, true);
  // The same vertex colour is drawn but ignored; the material diffuse applies.
  EXPECT_TRUE(ColourNear(DrawSquare(vertexColour), ToRgba(lit.diffuse)));
  // Ambient from the vertex colour.
  device->SetRenderState(RenderState::ColorVertex, 1);
  device->SetRenderState(RenderState::DiffuseMaterialSource, MaterialColorSource::Material);
  device->SetRenderState(RenderState::AmbientMaterialSource, MaterialColorSource::Color1);
  Material ambientFromVertex = material;
  ambientFromVertex.ambient = {v.r, v.g, v.b, 1};
  lit = SquareLighting({0, 0, -1}, ambientFromVertex, light, globalAmbient, true);
  // Ambient now comes from the vertex while diffuse returns to the material.
  EXPECT_TRUE(ColourNear(DrawSquare(vertexColour), ToRgba(lit.diffuse)));
  device->SetRenderState(RenderState::AmbientMaterialSource, MaterialColorSource::Material);
  // A scaled world scales the normals too unless they are renormalised.
  device->SetTransform(TransformType::World, Scaling(2, 2, 2));
  // Half size at half depth: scaled by 2 it lands on DrawSquare's square and centre pixel.
  LitVertex small[4] = {{-8, 8, 5, 0, 0, -1, 0xFFFFFFFFu},
                        {8, 8, 5, 0, 0, -1, 0xFFFFFFFFu},
                        {-8, -8, 5, 0, 0, -1, 0xFFFFFFFFu},
                        {8, -8, 5, 0, 0, -1, 0xFFFFFFFFu}};
  Light halfLight = light;
  // The expectation for unnormalised normals is light diffuse halved: this has the same effect as
  // halving nDotL, while ambient and emissive are left unchanged.
  halfLight.diffuse = {light.diffuse.r * 0.5f, light.diffuse.g * 0.5f, light.diffuse.b * 0.5f, 1};
  for (bool normalise : {false, true}) {
    SCOPED_TRACE(normalise);
    device->SetRenderState(RenderState::NormalizeNormals, normalise);
    device->Clear(clear::kTarget, 0, 1, 0);
    device->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, small, sizeof(LitVertex));
    // Specular is not enabled here, so only the diffuse colour matters.
    lit = SquareLighting({0, 0, -1}, material, normalise ? light : halfLight, globalAmbient, true);
    EXPECT_TRUE(ColourNear(Pixel(32, 32), ToRgba(lit.diffuse)));
  }
  device->SetTransform(TransformType::World, Matrix::Identity());
  // Lighting off: the vertex colour as it is.
  device->SetRenderState(RenderState::Lighting, 0);
  // With lighting off the vertex colour reaches the pixel unchanged.
  EXPECT_TRUE(ColourNear(DrawSquare(vertexColour), v));
}

TEST_F(GlLightingTest, LightsFollowTheViewMatrix) {
  // A directional light given in world space keeps lighting the same faces
  // when the camera turns.
  Light light = MakeLight(LightType::Directional);
  light.direction = {1, 0, 0}; // shines along +x onto faces looking at -x
  device->SetLight(0, light);
  device->LightEnable(0, true);
  // The reference works in world space. With specular off, directional diffuse depends only on the
  // normal and light direction, which the view turns together, so nDotL = 1 as in the head-on
  // case.
  Lit lit = SquareLighting({-1, 0, 0}, material, light, globalAmbient, true);
  // The view turns world -x towards the camera: the square faces the viewer.
  device->SetTransform(TransformType::View, RotationY(kPi / 2));
  LitVertex quad[4] = {{-10, 16, -16, -1, 0, 0, 0xFFFFFFFFu},
                       {-10, 16, 16, -1, 0, 0, 0xFFFFFFFFu},
                       {-10, -16, -16, -1, 0, 0, 0xFFFFFFFFu},
                       {-10, -16, 16, -1, 0, 0, 0xFFFFFFFFu}};
  device->SetVertexFormat(kLitFormat);
  // Culling is off so the square draws whichever way its winding faces after the rotation.
  device->SetRenderState(RenderState::CullMode, CullMode::None);
  device->Clear(clear::kTarget, 0, 1, 0);
  ASSERT_TRUE(device->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, quad, sizeof(LitVertex)));
  EXPECT_TRUE(ColourNear(Pixel(32, 32), ToRgba(lit.diffuse)));
}

} // namespace
