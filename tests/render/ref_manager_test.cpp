// Resource manager: keys, sharing, unique requests, release and purge rules,
// device resets and the per-frame update.

#include <gtest/gtest.h>
#include <filesystem>

#include "base/text.h"
#include "render/cube_texture.h"
#include "render/font.h"
#include "render/material.h"
#include "render/null/null_device.h"
#include "render/ref_manager.h"
#include "render/resource_names.h"
#include "render/video_source.h"
#include "support/image_fixtures.h"
#include "support/temp_dir.h"

namespace {

using render::NullDevice;

class RefManagerTest : public ::testing::Test {
protected:
  // The directory is declared before the manager, so it is constructed first and dir.Path() is
  // already usable here; the manager is also destroyed before the device and the directory. Each
  // test gets its own empty folder as the manager's root.
  RefManagerTest() : resources(nullptr, dir.Path()) {}
  test::TempDir dir;
  NullDevice device;
  CRefManager resources;
};

TEST(NormalizeKeyTest, NamesGiveTheExpectedKeys) {
  test::TempDir dir;
  // This creates a file that exists, then names it relative to the working directory. That checks
  // the rule that a relative name which opens as given keeps its spelling and gets no folder
  // prefix.
  dir.Write("present.ini", "x");
  const std::string relativePresent =
      std::filesystem::relative(dir.File("present.ini"), std::filesystem::current_path()).string();
  ASSERT_FALSE(relativePresent.empty());
  // A leading '/' would make the name absolute, and the case would then test the absolute-path
  // rule instead.
  ASSERT_NE(relativePresent[0], '/');

  struct Case {
    std::string name;
    std::string expected;
  };
  const std::string folder = "/game/";
  // Backslashes become slashes, runs of separators collapse to one, everything is upper-cased, and
  // relative names get the folder in front. A drive letter or a leading slash keeps the name
  // unprefixed, and an empty name gives an empty key, not the folder.
  const Case cases[] = {
      {"MODELS\\note.tmd", "/GAME/MODELS/NOTE.TMD"},
      {"models/Note.TMD", "/GAME/MODELS/NOTE.TMD"},
      {"models//note.tmd", "/GAME/MODELS/NOTE.TMD"},
      {"models\\\\\\note.tmd", "/GAME/MODELS/NOTE.TMD"},
      {"C:\\Data\\x.png", "C:/DATA/X.PNG"},
      {"c:/data//x.png", "C:/DATA/X.PNG"},
      {":odd", "/GAME/:ODD"}, // a colon at index 0 is not a drive
      {"/abs/File.png", "/ABS/FILE.PNG"},
      {relativePresent, base::ToUpper(relativePresent)}, // opens as given
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(render::NormalizeKey(c.name, folder), c.expected) << c.name;
}

// Every spelling normalizes to the same key, so each call returns the first font and adds one
// reference: 1 + 3 = 4. The advance of 5 comes from the "0: 5" line written to the file.
TEST_F(RefManagerTest, SpellingsOfOneNameShareOneAsset) {
  dir.Write("FONT/font.ini", "[Chars]\n0: 5\n");
  CFont* first = resources.GetFont("FONT\\font.ini");
  const char* spellings[] = {"FONT/font.ini", "font//FONT.INI", "Font\\\\Font.ini"};
  for (const char* name : spellings) EXPECT_EQ(resources.GetFont(name), first) << name;
  EXPECT_EQ(resources.Cache<CFont>().Size(), 1u);
  EXPECT_EQ(resources.Cache<CFont>().RefCount(first), 4u);
  EXPECT_EQ(first->GetAdvance(0), 5);
}

// A missing file still yields a cached, unloaded material. Writing the file afterwards changes
// nothing, because the second request, spelled in lower case, finds the same key and returns the
// cached entry without loading again.
TEST_F(RefManagerTest, MissingFilesAreCachedNotLoadedAndNotRetried) {
  CMaterial* a = resources.GetImageMaterial(device, "MENUS/none.png", "MENUS/nonea.png");
  ASSERT_NE(a, nullptr);
  EXPECT_FALSE(a->IsLoaded());
  test::WriteSolidPng(dir, "MENUS/none.png", 4, 0xFF00FF00u);
  EXPECT_EQ(resources.GetImageMaterial(device, "menus/none.png", "menus/nonea.png"), a);
  EXPECT_FALSE(a->IsLoaded());
  EXPECT_EQ(resources.Cache<CMaterial>().Size(), 1u);
}

// The trailing true asks for a private copy. It is a second entry under the very same key, so a
// later purge can destroy it without touching the shared one.
TEST_F(RefManagerTest, UniqueRequestsMakeSeparatelyPurgedAssets) {
  test::WriteSolidPng(dir, "a.png", 4, 0xFFFF0000u);
  CMaterial* shared = resources.GetMaterial(device, "a.png", "", "", "", "");
  CMaterial* own = resources.GetMaterial(device, "a.png", "", "", "", "", true);
  ASSERT_NE(shared, own);
  EXPECT_EQ(resources.Cache<CMaterial>().At(0).key, resources.Cache<CMaterial>().At(1).key);
  // A shared request finds the first of the two.
  EXPECT_EQ(resources.GetMaterial(device, "A.PNG", "", "", "", ""), shared);

  // The shared material now holds two references and the private one none, so exactly one entry is
  // at zero.
  resources.Release(own);
  EXPECT_EQ(resources.PurgeUnused(), 1u);
  EXPECT_TRUE(resources.Cache<CMaterial>().Contains(shared));
  EXPECT_FALSE(resources.Cache<CMaterial>().Contains(own));
}

// The font named "kept.ini" is fetched twice and released once, leaving a count of 1. Repeated
// purges must neither destroy it nor lower its count.
TEST_F(RefManagerTest, PurgeDestroysOnlyEntriesAtZero) {
  CFont* kept = resources.GetFont("kept.ini");
  CFont* dropped = resources.GetFont("dropped.ini");
  resources.GetFont("kept.ini"); // count 2
  resources.Release(kept);
  resources.Release(dropped);
  for (int i = 0; i < 3; ++i) resources.PurgeUnused();
  EXPECT_TRUE(resources.Cache<CFont>().Contains(kept));
  EXPECT_FALSE(resources.Cache<CFont>().Contains(dropped));
  EXPECT_EQ(resources.Cache<CFont>().RefCount(kept), 1u);
}

// An entry at zero stays in the cache until a purge, and a new request revives it, raising the
// count from 0 back to 1.
TEST_F(RefManagerTest, ReleasedAssetIsSharedAgainUntilThePurge) {
  CFont* font = resources.GetFont("f.ini");
  resources.Release(font);
  EXPECT_EQ(resources.Cache<CFont>().RefCount(font), 0u);
  EXPECT_EQ(resources.GetFont("F.INI"), font);
  EXPECT_EQ(resources.Cache<CFont>().RefCount(font), 1u);
}

// Release stops at zero instead of wrapping round, and a pointer that is not in the cache is
// ignored. The purge therefore finds only this one font.
TEST_F(RefManagerTest, ExtraReleasesNeitherUnderflowNorTouchOthers) {
  CFont* font = resources.GetFont("f.ini");
  resources.Release(font);
  resources.Release(font); // one too many: the count stays 0
  EXPECT_EQ(resources.Cache<CFont>().RefCount(font), 0u);
  CFont stranger("nothing.ini");
  resources.Release(&stranger); // not cached: ignored
  EXPECT_EQ(resources.PurgeUnused(), 1u);
}

// Removing entries 0, 2 and 5 takes some from the middle and one from the end of six. The lookups
// in upper case show that the remaining keys still map to the right objects.
TEST_F(RefManagerTest, PurgeKeepsTheRemainingEntriesReachable) {
  std::vector<CFont*> fonts;
  for (int i = 0; i < 6; ++i) fonts.push_back(resources.GetFont("f" + std::to_string(i) + ".ini"));
  for (int i : {0, 2, 5}) resources.Release(fonts[static_cast<std::size_t>(i)]);
  EXPECT_EQ(resources.PurgeUnused(), 3u);
  for (int i : {1, 3, 4})
    EXPECT_EQ(resources.GetFont("F" + std::to_string(i) + ".INI"), fonts[static_cast<std::size_t>(i)]);
  EXPECT_EQ(resources.Cache<CFont>().Size(), 3u);
}

TEST_F(RefManagerTest, SimpleMaterialIsSharedOnlyWithTheSameHasAlpha) {
  test::WriteSolidPng(dir, "opaque.png", 4, 0xFF112233u, false);
  test::WriteSolidPng(dir, "alpha.png", 4, 0x80112233u, true);
  struct Case {
    const char* image;
    bool firstKey, secondKey;
    bool shared;
  };
  const Case cases[] = {
      {"opaque.png", false, false, true}, // no alpha both times
      {"opaque.png", true, true, true},   // colour-keyed: has alpha both times
      {"opaque.png", false, true, false}, // a keyed one is loaded beside the plain one
      {"alpha.png", false, false, false}, // has alpha, asked without key: never shared
      {"alpha.png", true, true, true},
  };
  for (const Case& c : cases) {
    // Each case uses a new manager, so no entry is left over from the previous case.
    CRefManager fresh(nullptr, dir.Path());
    CMaterial* first = fresh.GetSimpleMaterial(device, c.image, c.firstKey, 0xFF000000u);
    CMaterial* second = fresh.GetSimpleMaterial(device, c.image, c.secondKey, 0xFF000000u);
    EXPECT_EQ(first == second, c.shared) << c.image << " " << c.firstKey << c.secondKey;
    EXPECT_EQ(fresh.Cache<CMaterial>().Size(), c.shared ? 1u : 2u);
    // When two entries exist, they still share one key, so the alpha choice is kept beside the
    // key, not in it. With one entry, the comparison is trivially true.
    EXPECT_EQ(fresh.Cache<CMaterial>().At(0).key, fresh.Cache<CMaterial>().At(fresh.Cache<CMaterial>().Size() - 1).key);
  }
}

// Passing a pointer the cache already holds only adds a reference, giving a count of 2 and no new
// entry. A pointer the cache does not know returns null.
TEST_F(RefManagerTest, AddMaterialRefSharesByPointerOrTakesOwnership) {
  CMaterial* cached = resources.GetMaterial(device, "x.png", "", "", "", "");
  EXPECT_EQ(resources.AddMaterialRef(cached), cached);
  EXPECT_EQ(resources.Cache<CMaterial>().RefCount(cached), 2u);
  EXPECT_EQ(resources.Cache<CMaterial>().Size(), 1u);

  CMaterial outsider;
  EXPECT_EQ(resources.AddMaterialRef(&outsider), nullptr);

  auto made = std::make_unique<CMaterial>(&resources);
  made->LoadBase(device, "models/Wood.png", false, 0);
  // The adopted material is keyed by its base name, upper-cased with forward slashes and without a
  // folder prefix, and it starts with one reference.
  CMaterial* adopted = resources.AddMaterialRef(std::move(made));
  ASSERT_NE(adopted, nullptr);
  EXPECT_EQ(resources.Cache<CMaterial>().Find(adopted)->key, "MODELS/WOOD.PNG");
  EXPECT_EQ(resources.Cache<CMaterial>().RefCount(adopted), 1u);
}

// One purge pass reports both the material and the cube map it loaded. Releasing the material
// drops the cube map's last reference in time for that same pass to remove it.
TEST_F(RefManagerTest, PurgingAMaterialFreesItsCubeMapInTheSamePass) {
  test::WriteCubeDds(dir, "env.dds", 8);
  CMaterial* material = resources.GetMaterial(device, "", "", "", "", "env.dds");
  ASSERT_TRUE(material->Flags().cubeLoaded);
  ASSERT_EQ(resources.Cache<CCubeTexture>().Size(), 1u);
  resources.Release(material);
  EXPECT_EQ(resources.PurgeUnused(), 2u);
  EXPECT_EQ(resources.Cache<CCubeTexture>().Size(), 0u);
}

// File-backed cube maps are shared by normalized name. Every CreateCubeTexture call makes a new
// entry keyed "NONE", so two identical requests never meet.
TEST_F(RefManagerTest, CubeMapsShareByFileButCreatedOnesNever) {
  test::WriteCubeDds(dir, "sky.dds", 4);
  CCubeTexture* a = resources.GetCubeTexture(device, "sky.dds");
  EXPECT_TRUE(a->IsLoaded());
  EXPECT_EQ(a->GetTexture()->Desc().faces, 6u);
  EXPECT_EQ(resources.GetCubeTexture(device, "SKY.DDS"), a);
  CCubeTexture* d1 = resources.CreateCubeTexture(device, 128, 3);
  CCubeTexture* d2 = resources.CreateCubeTexture(device, 128, 3);
  EXPECT_NE(d1, d2);
  EXPECT_EQ(resources.Cache<CCubeTexture>().Find(d1)->key, "NONE");
  EXPECT_TRUE(d1->GetTexture()->IsRenderTarget());
  // With 0 as the last argument the kind is kBlank, whereas 3 gave a render target above.
  CCubeTexture* blank = resources.CreateCubeTexture(device, 16, 0);
  EXPECT_EQ(blank->GetKind(), CCubeTexture::kBlank);

  // A plain picture is not a cube map.
  test::WriteSolidPng(dir, "flat.dds.png", 4, 0xFF000000u);
  EXPECT_FALSE(resources.GetCubeTexture(device, "flat.dds.png")->IsLoaded());
}

// Invalidating frees the device textures of file cube maps, created cube maps and material render
// targets, while the objects themselves stay valid. Restoring reloads the file (size 4), recreates
// the dynamic cube map at 32, and remakes the 64-pixel target.
TEST_F(RefManagerTest, DeviceResetReleasesAndRemakesRenderTargetsAndCubeMaps) {
  test::WriteCubeDds(dir, "sky.dds", 4);
  CCubeTexture* file = resources.GetCubeTexture(device, "sky.dds");
  CCubeTexture* dynamic = resources.CreateCubeTexture(device, 32, 3);
  CMaterial* target = resources.GetMaterial(device, "", "", "", "", "", true);
  ASSERT_TRUE(target->EnableRenderTarget(device, 64, 0));
  ASSERT_NE(target->GetRenderTargetTexture(), nullptr);
  EXPECT_EQ(target->GetRenderTargetTexture()->Height(), 64u);

  resources.InvalidateDeviceObjects();
  EXPECT_FALSE(file->IsLoaded());
  EXPECT_FALSE(dynamic->IsLoaded());
  EXPECT_EQ(target->GetRenderTargetTexture(), nullptr);
  EXPECT_FALSE(target->Flags().renderTargetCreated);

  resources.RestoreDeviceObjects(device);
  EXPECT_TRUE(file->IsLoaded());
  EXPECT_EQ(file->Size(), 4u);
  EXPECT_TRUE(dynamic->IsLoaded());
  EXPECT_EQ(dynamic->Size(), 32u);
  ASSERT_NE(target->GetRenderTargetTexture(), nullptr);
  EXPECT_EQ(target->GetRenderTargetTexture()->Width(), 64u);
  EXPECT_TRUE(target->GetRenderTargetTexture()->IsRenderTarget());
}

// A video that counts the time it was given.
class CountingVideo final : public render::VideoSource {
public:
  // Each Update adds its seconds to an external total, so the test can see how often and by how
  // much this video was advanced.
  explicit CountingVideo(float* total) : total_(total) {}
  bool IsLoaded() const override { return true; }
  std::uint32_t Width() const override { return 16; }
  std::uint32_t Height() const override { return 8; }
  render::Texture* GetTexture() const override { return nullptr; }
  void Update(float seconds) override { *total_ += seconds; }

private:
  float* total_;
};

TEST_F(RefManagerTest, UpdateAdvancesAutoVideosThenMaterialAnimation) {
  float videoTime = 0;
  // The factory replaces real decoding, so any name yields a CountingVideo that writes into
  // videoTime.
  resources.SetVideoFactory([&](render::Device&, const std::string&) {
    return render::MakeResourcePtr<render::VideoSource>(std::make_unique<CountingVideo>(&videoTime));
  });
  dir.Write("clip.avi", "not really a video");
  render::VideoSource* automatic = resources.GetVideo(device, "clip.avi", true);
  // Only the first request sets the auto-update flag, so the later request with false still
  // returns the automatic video.
  EXPECT_EQ(resources.GetVideo(device, "CLIP.AVI", false), automatic); // the first request decides
  render::VideoSource* manual = resources.GetVideo(device, "other.avi", false);
  ASSERT_NE(manual, automatic);

  CMaterial* material = resources.GetMaterial(device, "", "", "", "", "");
  material->SetScroll(0, 0.5f, -1.0f);
  // Two steps of 0.25 s make 0.5 s. The shared automatic video is advanced once per Update, giving
  // 0.5, and the scroll rates of 0.5 and -1.0 per second move the offsets to 0.25 and -0.5.
  resources.Update(0.25f);
  resources.Update(0.25f);
  EXPECT_FLOAT_EQ(videoTime, 0.25f * 2); // only the automatic one, which is shared
  EXPECT_FLOAT_EQ(material->Animation(0).offsetU, 0.25f);
  EXPECT_FLOAT_EQ(material->Animation(0).offsetV, -0.5f);
}

// None of these entries was released, yet ReleaseAll empties all three caches.
TEST_F(RefManagerTest, ReleaseAllDestroysEverythingRegardlessOfCounts) {
  resources.GetFont("a.ini");
  resources.GetMaterial(device, "a.png", "", "", "", "");
  resources.CreateCubeTexture(device, 8, 2);
  resources.ReleaseAll();
  EXPECT_EQ(
      resources.Cache<CFont>().Size() + resources.Cache<CMaterial>().Size() + resources.Cache<CCubeTexture>().Size(),
      0u);
}

// A local type with no traits still gets a working cache. The unique request adds a second entry
// under "K" and calls the loader again, making two loads.
TEST(ResourceCacheTest, KindsDeclaredElsewhereUseTheGenericGetOrLoad) {
  struct Thing {
    int loads;
  };
  render::ResourceCache<Thing> cache;
  int loads = 0;
  auto load = [&] { return std::make_unique<Thing>(Thing{++loads}); };
  Thing* a = cache.GetOrLoad("K", false, load);
  EXPECT_EQ(cache.GetOrLoad("K", false, load), a);
  Thing* b = cache.GetOrLoad("K", true, load);
  EXPECT_NE(a, b);
  EXPECT_EQ(loads, 2);
  int invalidated = 0;
  // Only an invalidate hook is set, with no restore hook. It runs once for each of the two
  // entries, unique ones included.
  cache.SetDeviceHooks([&](Thing&) { ++invalidated; }, nullptr);
  cache.InvalidateDeviceObjects();
  EXPECT_EQ(invalidated, 2);
}

} // namespace

// Kinds declared outside the render library get their caches in their
// declared purge order, with device hooks from their traits, and objects
// kept beside the caches go last.
namespace {
struct Outer {
  std::vector<std::string>* log;
  ~Outer() { log->push_back("outer"); }
};
struct Inner {
  std::vector<std::string>* log;
  ~Inner() { log->push_back("inner"); }
};
// An extension is default-constructed before its log is assigned, so the destructor must tolerate
// a null log.
struct Keeper {
  std::vector<std::string>* log = nullptr;
  ~Keeper() {
    if (log) log->push_back("keeper");
  }
};
} // namespace

// Outer gets purge order 5 and both device hooks. Inner gets order 6 and no hooks, so device
// resets leave it out of the log.
template <>
struct render::CacheTraits<Outer> {
  static constexpr int kPurgeOrder = 5;
  static void Invalidate(Outer& o) { o.log->push_back("invalidate outer"); }
  static void Restore(Outer& o, render::Device&) { o.log->push_back("restore outer"); }
};
template <>
struct render::CacheTraits<Inner> {
  static constexpr int kPurgeOrder = 6;
};

namespace {

// Inner is added first but has the larger purge order, so Outer must be destroyed before it. The
// extension outlives every cache.
TEST(RefManagerRegistryTest, KindsArePurgedInTheirDeclaredOrderAndExtensionsLast) {
  std::vector<std::string> log;
  render::NullDevice device;
  {
    CRefManager resources(nullptr, "/game/");
    resources.Extension<Keeper>().log = &log;
    // Made in the opposite order to the purge order.
    resources.Cache<Inner>().Add("I", std::unique_ptr<Inner>(new Inner{&log}));
    resources.Cache<Outer>().Add("O", std::unique_ptr<Outer>(new Outer{&log}));
    // Extension returns one object per type, made on first use.
    EXPECT_EQ(&resources.Extension<Keeper>(), &resources.Extension<Keeper>());
    resources.InvalidateDeviceObjects();
    resources.RestoreDeviceObjects(device);
    EXPECT_EQ(log, (std::vector<std::string>{"invalidate outer", "restore outer"}));
    log.clear();
    // Releasing the only reference leaves Outer at zero, so the purge destroys it and logs
    // "outer".
    resources.Release(resources.Cache<Outer>().At(0).resource.get());
    EXPECT_EQ(resources.PurgeUnused(), 1u);
    EXPECT_EQ(log, (std::vector<std::string>{"outer"}));
    // A new Outer is added so that the end of the scope has one to destroy. The log is then
    // cleared so it checks only the destruction order.
    resources.Cache<Outer>().Add("O", std::unique_ptr<Outer>(new Outer{&log}));
    log.clear();
  }
  // The manager's destructor ran: caches go in purge order (5, then 6), then the extension.
  EXPECT_EQ(log, (std::vector<std::string>{"outer", "inner", "keeper"}));
}

} // namespace
