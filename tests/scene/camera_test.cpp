#include "scene/camera.h"

#include "settings/settings.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct CameraTest : ::testing::Test {
  CameraTest() : settings(nullptr, "", "") {
    settings.SetInt(SettingId::SCREENWIDTH, 800);
    settings.SetInt(SettingId::SCREENHEIGHT, 600);
    settings.SetFloat(FloatSettingId::NEARCLIP, 1.0f);
    settings.SetFloat(FloatSettingId::FARCLIP, 100.0f);
    settings.SetFloat(FloatSettingId::FOV, 20.0f);
  }
  CSettings settings;
};

TEST_F(CameraTest, FieldOfViewFromTheSettingUnlessItsOwnIsSet) {
  CCamera camera(settings);
  EXPECT_NEAR(camera.FovRadians(), 20.0f * render::kPi / 180.0f, 1e-6f);
  float c = std::cos(camera.FovRadians() / 2) / std::sin(camera.FovRadians() / 2);
  EXPECT_NEAR(camera.Projection().m[1][1], c, 1e-4f);
  EXPECT_NEAR(camera.Projection().m[0][0], c / (800.0f / 600.0f), 1e-4f);
  camera.fieldOfView = 60.0f;
  camera.Update();
  EXPECT_NEAR(camera.FovRadians(), render::kPi / 3.0f, 1e-6f);
  camera.aspectMode = 1;
  camera.Update();
  EXPECT_NEAR(camera.Aspect(), 400.0f / 600.0f, 1e-6f);
}

TEST_F(CameraTest, ProjectionMapsNearAndFarToZeroAndOne) {
  CCamera camera(settings);
  camera.eye = {0, 0, 0};
  camera.target = {0, 0, 1};
  camera.Update();
  render::Matrix vp = camera.View() * camera.Projection();
  EXPECT_NEAR(render::TransformCoord({0, 0, 1}, vp).z, 0.0f, 1e-5f);
  EXPECT_NEAR(render::TransformCoord({0, 0, 100}, vp).z, 1.0f, 1e-5f);
  // The far corners lie at the far distance, the near ones at the near.
  EXPECT_NEAR(camera.Corners()[0].z, 1.0f, 1e-4f);
  EXPECT_NEAR(camera.Corners()[7].z, 100.0f, 1e-3f);
}

TEST_F(CameraTest, SphereVisibilityAgainstTheVolumesBox) {
  CCamera camera(settings);
  camera.eye = {0, 0, 0};
  camera.target = {0, 0, 1};
  camera.fieldOfView = 90.0f;
  camera.Update();
  // Far half-height is 100 (90 degrees); half-width 100 * 4/3.
  struct Case {
    render::Vec3 centre;
    float radius;
    int expected;
  } cases[] = {
      {{0, 0, 50}, 1, 1},    // well inside
      {{0, 0, 50}, 80, 2},   // pokes through the near side of the box
      {{0, 0, -5}, 1, 0},    // behind the eye
      {{0, 0, 150}, 10, 0},  // beyond the far plane
      {{0, 0, 99.5f}, 1, 2}, // across the far plane
      {{130, 95, 5}, 1, 1},  // outside the frustum, inside its box: counts as visible
      {{0, 200, 50}, 50, 0}, // above the box
  };
  for (const Case& c : cases) {
    EXPECT_EQ(camera.SphereVisibility(c.centre, c.radius), c.expected)
        << c.centre.x << "," << c.centre.y << "," << c.centre.z << " r " << c.radius;
  }
}

TEST_F(CameraTest, BasisRowsAreTheCameraAxes) {
  CCamera camera(settings);
  camera.eye = {0, 0, 0};
  camera.target = {1, 0, 0};
  camera.Update();
  // Looking along +x: the camera's forward row is +x, right is -z in a
  // left-handed frame.
  EXPECT_NEAR(camera.Basis().m[2][0], 1.0f, 1e-5f);
  EXPECT_NEAR(camera.Basis().m[0][2], -1.0f, 1e-5f);
  EXPECT_NEAR(camera.Basis().m[1][1], 1.0f, 1e-5f);
  EXPECT_EQ(camera.Basis().m[3][0], 0.0f);
}

TEST_F(CameraTest, DegenerateCameraDoesNotBreakCulling) {
  CCamera camera(settings);
  camera.eye = camera.target = {3, 3, 3};
  camera.Update();
  EXPECT_NE(camera.SphereVisibility({3, 3, 3}, 1), 0);
}

} // namespace
