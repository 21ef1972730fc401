// The OpenGL device against Direct3D 8's fixed-function definitions, checked
// on read-back pixels.

#include "gl_test_support.h"

namespace {

using namespace render;
using test::ColourNear;
using test::GlDeviceTest;
using test::kSize;
using test::Rgba;

TEST_F(GlDeviceTest, ClearsAndDrawsPretransformedQuad) {
  device->Clear(clear::kTarget | clear::kZBuffer, 0xFF102030u, 1.0f, 0);
  EXPECT_TRUE(ColourNear(Pixel(5, 5), test::Unpack(0xFF102030u), 0));
  device->SetRenderState(RenderState::Lighting, 0);
  test::SetStage(*device, 0, TextureOp::SelectArg1, texarg::kDiffuse, texarg::kCurrent, TextureOp::SelectArg1,
                 texarg::kDiffuse, texarg::kCurrent);
  ASSERT_TRUE(test::DrawScreenQuad(*device, 10, 12, 20, 30, 0xFFFF8000u));
  render::PixelImage image = Read();
  EXPECT_TRUE(ColourNear(image.At(10, 12), test::Unpack(0xFFFF8000u), 0));
  EXPECT_TRUE(ColourNear(image.At(19, 29), test::Unpack(0xFFFF8000u), 0));
  EXPECT_TRUE(ColourNear(image.At(9, 12), test::Unpack(0xFF102030u), 0));
  EXPECT_TRUE(ColourNear(image.At(20, 12), test::Unpack(0xFF102030u), 0));
  EXPECT_TRUE(ColourNear(image.At(10, 11), test::Unpack(0xFF102030u), 0));
  EXPECT_TRUE(ColourNear(image.At(10, 30), test::Unpack(0xFF102030u), 0));
}

} // namespace
