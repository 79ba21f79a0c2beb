// Binders through real packages from a loopback resource server: sprites, textures, materials and
// models applied from a package with one reference each, the failures that only warn, and the pool
// binders on top of the object pool.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "app/frame/cSystem.h"
#include "app/frame/cThreadManager.h"
#include "app/server/cConnectionManager.h"
#include "app/storage/cContentPackageManager.h"
#include "app/storage/cDatabaseManager.h"
#include "app/storage/cObjectPoolManager.h"
#include "app/ui/cAutoBind.h"
#include "app/ui/cPoolAutoBind.h"
#include "base/Hmac.h"
#include "engine/anim/Animator.h"
#include "engine/assets/Package.h"
#include "engine/core/Transform.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "support/TestHost.h"
#include "support/TestTls.h"

namespace {

using engine::Ref;
using engine::SceneObject;
using Manager = cContentPackageManager;
constexpr const char* kPackage = "ui/art";

std::vector<std::uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return {std::istreambuf_iterator<char>(in), {}};
}
std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

std::string PackageOf(std::vector<engine::PackageFile> files) {
  auto bytes = engine::Package::Write(std::move(files));
  EXPECT_TRUE(bytes) << bytes.error();
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// The number atlas and the card picture as the build makes them, a model template and a material.
std::string ArtPackage() {
  const std::string pictures = std::string(ZEFRA_GENERATED_ASSETS) + "/Texture/UI/";
  const std::string sources = std::string(ZEFRA_SOURCE_DIR) + "/assets/Texture/UI/";
  const std::string model = R"(object:
  name: Model
  components:
    - type: Transform
      localPosition: [1, 2, 3]
      localRotation: [0, 90, 0]
      localScale: [2, 2, 2]
)";
  return PackageOf({{"Texture/UI/atlas/num.png", FileBytes(pictures + "atlas/num.png")},
                    {"Texture/UI/atlas/num.sprite.yaml", FileBytes(sources + "atlas/num.sprite.yaml")},
                    {"Texture/UI/card.png", FileBytes(pictures + "card.png")},
                    {"Template/Model.yaml", Bytes(model)},
                    {"Material/Glow.mat.yaml", Bytes("shader: Particles/Additive\n")}});
}

struct Binders : ::testing::Test {
  Binders() : server(authority.Issue({"127.0.0.1", "localhost"})) {
    server.Route("/res/Android/Android", [](const test::TestRequest&) {
      return test::TestReply{
          200, "application/octet-stream",
          PackageOf({{"ContentPackageManifest.yaml", Bytes("packageDependencies:\n  ui/art: []\n")}})};
    });
    const std::string art = ArtPackage();
    server.Route("/res/Android/ui/art",
                 [art](const test::TestRequest&) { return test::TestReply{200, "application/octet-stream", art}; });
    EXPECT_TRUE(server.Start());
    host.Start();
    const std::string ca = host.dataDirectory() + "/ca.pem";
    authority.WritePem(ca);
    host.runtime().platform().device.extraCaFile = ca;
    cSystem::m_UrlResource = server.Url("/res/");
    cThreadManager::Instance();
    cConnectionManager::Instance();
    cSystem::ContentPackageMgr = manager = Manager::Instance();
    cSystem::DatabaseMgr = cDatabaseManager::Instance();
    cSystem::ObjPoolMgr = cObjectPoolManager::Instance();
    // The entry of the package served: its download is checked against it.
    const std::vector<std::uint8_t> bytes(art.begin(), art.end());
    cContentPackageManifestInfo::DataList data{std::make_shared<cContentPackageDataInfo>(
        engine::Hash128::Of(bytes), base::Crc32(bytes), kPackage, static_cast<std::int64_t>(bytes.size()))};
    cSystem::DatabaseMgr->SetContentPackageInfo(std::make_shared<cContentPackageManifestInfo>(
        data, 1, std::vector<std::string>{}, cContentPackageManifestInfo::SceneList{}));
    host.Frame();
  }
  ~Binders() override {
    if (manager) {
      manager->Release(kPackage, true);
      manager->Release("Android", true);
    }
    cSystem::TransparencyImage = {};
  }

  // The transfers run in real time on their own thread; frames go on until the condition holds.
  void Until(const std::function<bool()>& condition) { ASSERT_TRUE(host.RunUntilInRealTime(condition)); }
  Ref<SceneObject> With(const char* name) { return SceneObject::Create(name); }
  int References() const { return manager->GetReferenceCount(kPackage); }

  test::TestAuthority authority;
  test::TestTlsServer server;
  test::TestHost host{ZEFRA_GENERATED_ASSETS};
  Ref<Manager> manager;
};

TEST_F(Binders, SpritesTexturesAndMaterialsArriveAndEachGivesItsReferenceBack) {
  auto icon = With("Icon");
  auto image = icon->AddComponent<engine::Image>();
  int iconDone = 0;
  auto iconBinder = cGraphicAutoBind::Create(icon, kPackage, "Texture/UI/atlas/num", "num_3");
  ASSERT_TRUE(iconBinder);
  iconBinder->SetOnLoadFinished([&] { ++iconDone; });

  auto photo = With("Photo");
  auto raw = photo->AddComponent<engine::RawImage>();
  auto photoBinder = cGraphicAutoBind::Create(photo, kPackage, "Texture/UI/card", "");

  auto board = With("Board");
  board->AddComponent<engine::MeshFilter>();
  auto renderer = board->AddComponent<engine::MeshRenderer>();
  auto shared = std::make_shared<engine::Material>();
  renderer->sharedMaterials = {shared};
  auto boardBinder = cMaterialAutoBind::Create(board, kPackage, "Texture/UI/card");

  Until([&] { return iconBinder->IsLoadFinished() && photoBinder->IsLoadFinished() && boardBinder->IsLoadFinished(); });
  ASSERT_TRUE(image->sprite);
  EXPECT_EQ(image->sprite->name, "num_3");
  EXPECT_EQ(iconDone, 1);
  ASSERT_TRUE(raw->texture);
  EXPECT_EQ(raw->texture->name, "card");
  ASSERT_TRUE(renderer->SharedMaterial()->GetTexture("_MainTex"));
  EXPECT_EQ(renderer->SharedMaterial()->GetTexture("_MainTex")->name, "card");
  EXPECT_FALSE(shared->GetTexture("_MainTex")) << "the renderer's own copy changes, not the shared material";
  EXPECT_EQ(References(), 3);

  // A sheet without the named sprite leaves the image as it is, and the binder still finishes.
  auto other = With("Other");
  auto otherImage = other->AddComponent<engine::Image>();
  auto missing = cGraphicAutoBind::Create(other, kPackage, "Texture/UI/atlas/num", "num_x");
  Until([&] { return missing->IsLoadFinished(); });
  EXPECT_FALSE(otherImage->sprite);
  EXPECT_EQ(References(), 4);

  // Replacing a binder releases the old one's reference; removing objects gives the rest back.
  auto again = cGraphicAutoBind::Create(icon, kPackage, "Texture/UI/atlas/num", "num_5");
  EXPECT_FALSE(iconBinder);
  EXPECT_EQ(References(), 3);
  Until([&] { return again->IsLoadFinished(); });
  EXPECT_EQ(image->sprite->name, "num_5");
  for (auto* o : {&icon, &photo, &board, &other}) engine::Object::DestroyNow(*o);
  EXPECT_FALSE(manager->IsContain(kPackage));
}

TEST_F(Binders, MissingPackagesTargetsAndNamesWarnButNeverCrash) {
  // Not in the catalogue: no request, never finished, nothing released on removal.
  auto lost = With("Lost");
  lost->AddComponent<engine::Image>();
  auto unknown = cGraphicAutoBind::Create(lost, "other/pkg", "Texture/UI/card", "");
  auto plain = With("Plain");
  plain->AddComponent<engine::MeshRenderer>();
  auto unknownMaterial = cMaterialAutoBind::Create(plain, "other/pkg", "Texture/UI/card");
  // No graphic at all: an error, and no request either.
  host.ExpectErrors(1);
  auto bare = cGraphicAutoBind::Create(With("Bare"), kPackage, "Texture/UI/card", "");
  host.Frame(3);
  EXPECT_EQ(manager->RequestCount(), 0);
  EXPECT_FALSE(manager->IsContain(kPackage));
  for (const auto& binder : {Ref<cAutoBind>(unknown), Ref<cAutoBind>(unknownMaterial), Ref<cAutoBind>(bare)})
    EXPECT_FALSE(binder->IsLoadFinished());

  // An empty package name removes the binder there and shows the shared placeholder.
  auto placeholder = engine::Sprite::Create(engine::Texture::White(), {0, 0, 1, 1});
  cSystem::TransparencyImage.Sprite = placeholder;
  EXPECT_FALSE(cGraphicAutoBind::Create(lost, "", "", ""));
  EXPECT_FALSE(unknown);
  EXPECT_EQ(lost->GetComponent<engine::Image>()->sprite, placeholder);
  EXPECT_FALSE(cMaterialAutoBind::Create(plain, "", ""));
  EXPECT_FALSE(cGraphicAutoBind::Create(Ref<SceneObject>(), kPackage, "a", ""));
  EXPECT_FALSE(cMaterialAutoBind::Create(Ref<engine::Component>(), kPackage, "a"));
  EXPECT_FALSE(cGraphicAutoBind::Create(lost, static_cast<const cGraphicAutoBind::cContentPackageInfo*>(nullptr)));

  // A model binder whose package the catalogue lacks finishes without a model.
  auto stage = With("Stage");
  auto model = stage->AddComponent<cModelAutoBind>();
  model->SetContentPackageName("other/pkg");
  model->SetAssetName("Template/Model");
  host.Frame(2);
  EXPECT_TRUE(model->IsLoadFinished());
  EXPECT_FALSE(model->m_ModelIns);
}

TEST_F(Binders, ModelsAreCopiedWithTheirPlacementAndHoldOneReferenceEach) {
  auto home = With("Home");
  home->transform().SetLocalPosition({10, 0, 0});
  auto kept = home->AddComponent<cModelAutoBind>();
  kept->SetContentPackageName(kPackage);
  kept->SetAssetName("Template/Model");
  auto story = With("Story");
  story->transform().SetLocalPosition({-5, 0, 0});
  auto reset = story->AddComponent<cModelAutoBind>();
  reset->IsResetTransform = true;
  reset->SetContentPackageName(kPackage);
  reset->SetAssetName("Template/Model");
  Until([&] { return kept->IsLoadFinished() && reset->IsLoadFinished(); });

  for (const auto& binder : {kept, reset}) {
    ASSERT_TRUE(binder->m_ModelIns);
    EXPECT_EQ(binder->m_ModelIns->transform().Parent(), &binder->transform());
    EXPECT_NEAR(binder->LoadedLocalPosition.y, 2, 1e-5f);
    EXPECT_NEAR(binder->LoadedLocalEulerAngle.y, 90, 1e-3f);
    EXPECT_NEAR(binder->LoadedLocalScale.x, 2, 1e-5f);
  }
  EXPECT_NEAR(kept->m_ModelIns->transform().Position().x, 1, 1e-4f) << "world placement kept";
  EXPECT_NEAR(reset->m_ModelIns->transform().LocalPosition().x, 0, 1e-5f);
  EXPECT_NEAR(reset->m_ModelIns->transform().LocalScale().x, 1, 1e-5f);
  EXPECT_EQ(References(), 2);

  // Removing one binder, copy and all, gives back exactly its own reference.
  engine::Object::DestroyNow(home);
  EXPECT_EQ(References(), 1);

  // Destroying the other copy from outside takes the binder's object with it, and the last
  // reference goes.
  auto copy = reset->m_ModelIns;
  engine::Object::DestroyNow(copy);
  host.Frame();
  EXPECT_FALSE(story);
  EXPECT_FALSE(manager->IsContain(kPackage));
}

TEST_F(Binders, PoolBindersApplyWhatThePoolHoldsInTheirFirstFrame) {
  auto pools = cSystem::ObjPoolMgr;
  auto card = pools->SetObjectPool(kPackage, "Texture/UI/card", engine::Texture::StaticType(), false, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, {}, false, false, true);
  auto glow = pools->SetObjectPool(kPackage, "Material/Glow", engine::Material::StaticType(), false, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, {}, false, false, true);
  Until([&] { return card->m_LoadFinished && glow->m_LoadFinished; });

  // An empty raw image is hidden from initialisation until the texture restores its alpha.
  auto photo = With("Photo");
  auto raw = photo->AddComponent<engine::RawImage>();
  raw->color = {1, 1, 1, 0.8f};
  int finished = 0;
  auto binder = cGraphicPoolAutoBind::Create(photo, kPackage, "Texture/UI/card", "");
  binder->SetOnLoadFinished([&] { ++finished; });
  EXPECT_EQ(raw->color.a, 0);
  host.Frame();
  ASSERT_TRUE(raw->texture);
  EXPECT_EQ(raw->texture->name, "card");
  EXPECT_FLOAT_EQ(raw->color.a, 0.8f);
  EXPECT_EQ(finished, 1);
  EXPECT_TRUE(binder) << "the graphic binder stays";

  // Not pooled: the error callback, then a package binder for the same asset.
  auto icon = With("Icon");
  icon->AddComponent<engine::Image>();
  int errors = 0;
  auto fallback = cGraphicPoolAutoBind::Create(icon, kPackage, "Texture/UI/atlas/num", "num_2");
  fallback->SetOnLoadError([&] { ++errors; });
  host.Frame();
  EXPECT_EQ(errors, 1);
  auto packaged = icon->GetComponent<cGraphicAutoBind>();
  ASSERT_TRUE(packaged);
  EXPECT_EQ(packaged->SpriteName(), "num_2");
  Until([&] { return packaged->IsLoadFinished(); });
  EXPECT_EQ(icon->GetComponent<engine::Image>()->sprite->name, "num_2");

  // The particle binders: a material applied and the binder gone; without an animator, a failure
  // that leaves the binder in place.
  auto sparks = With("Sparks");
  auto particles = sparks->AddComponent<engine::ParticleSystem>();
  auto material = sparks->AddComponent<cShaderMaterialPoolAutoBind>();
  material->SetContentPackageName(kPackage);
  material->SetAssetName("Material/Glow");
  auto animatorBinder = cAnimatorPoolAutoBind::Create(sparks, kPackage, "Anim/None");
  int animatorErrors = 0;
  animatorBinder->SetOnLoadError([&] { ++animatorErrors; });
  host.Frame(2);
  ASSERT_TRUE(particles->SharedMaterial());
  EXPECT_EQ(particles->SharedMaterial()->shader, "Particles/Additive");
  EXPECT_FALSE(material);
  EXPECT_EQ(animatorErrors, 1);
  EXPECT_TRUE(animatorBinder);
  pools->ReleaseAll();
}

// Pool binders made again on their object within one frame: each Create replaces the binder the one
// before it made. A graphic binder gives the alpha back first, so the new one keeps the graphic's
// own alpha and not the hidden one; an empty package only hides.
TEST(PoolBinders, EachCreateReplacesTheLastBinderAndAGraphicKeepsItsOwnAlpha) {
  test::TestHost host;
  host.Start();
  auto icon = SceneObject::Create("Icon");
  auto image = icon->AddComponent<engine::Image>();
  image->color = {1, 0.5f, 0.25f, 0.6f};
  auto first = cGraphicPoolAutoBind::Create(icon, "ui/art", "Texture/UI/card", "");
  ASSERT_TRUE(first);
  EXPECT_EQ(image->color.a, 0) << "an image without a sprite is hidden";
  auto second = cGraphicPoolAutoBind::Create(icon, "ui/art", "Texture/UI/card", "card");
  ASSERT_TRUE(second);
  EXPECT_FLOAT_EQ(second->FinishedAlpha, 0.6f);
  EXPECT_EQ(second->SpriteName(), "card");
  EXPECT_EQ(image->color.a, 0);

  EXPECT_FALSE(cGraphicPoolAutoBind::Create(icon, "", "Texture/UI/card", ""));
  EXPECT_EQ(image->color.a, 0) << "restored, then hidden again: it still shows nothing";
  EXPECT_FLOAT_EQ(image->color.g, 0.5f);
  // The same for a binder without alpha: each Create of a frame replaces the one before it.
  auto rig = SceneObject::Create("Rig");
  rig->AddComponent<engine::Animator>();
  cAnimatorPoolAutoBind::Create(rig, "chara/nuvia", "Anim/One");
  cAnimatorPoolAutoBind::Create(rig, "chara/nuvia", "Anim/Two");
  auto last = cAnimatorPoolAutoBind::Create(rig, "chara/nuvia", "Anim/Three");
  host.Frame();
  EXPECT_FALSE(first);
  EXPECT_FALSE(second);
  EXPECT_FALSE(icon->GetComponent<cGraphicPoolAutoBind>());
  EXPECT_FALSE(icon->GetComponent<cGraphicAutoBind>()) << "a replaced binder attempts nothing, so no fallback";
  ASSERT_TRUE(last);
  EXPECT_EQ(rig->GetComponents<cAnimatorPoolAutoBind>().size(), 1u);
}

}  // namespace
