// The face controller on the generated character, loaded as the home loads her, on the test host:
// blink, expression cross-fade and lips, read as blend-shape weights frame by frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/frame/cSystem.h"
#include "app/storage/cPreferenceManager.h"
#include "app/story/cChangeFace.h"
#include "engine/anim/Animator.h"
#include "engine/core/Asset.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "support/TestHost.h"

using engine::Ref;
using engine::SceneObject;
using Face = cChangeFace::eFaceType;
using Mouth = cChangeFace::eMouthType;

namespace {

constexpr Mouth kVowels[] = {Mouth::a, Mouth::i, Mouth::u, Mouth::e, Mouth::o};

class NuviaFace : public ::testing::Test {
 protected:
  NuviaFace() {
    host.Start();
    auto model = engine::Resources::Load<engine::Template>("Model/Nuvia_Model");
    EXPECT_TRUE(model);
    nuvia = SceneObject::Instantiate(*model);
    animator = nuvia->AddComponent<engine::Animator>();
    animator->SetController(engine::Resources::Load<engine::AnimatorController>("Model/Nuvia_Animator"));
    face = nuvia->AddComponent<cChangeFace>();
    face->threshold = 2;  // no random blink unless a test asks for one
  }
  float W(Face f, Mouth m) const { return face->GetWeight(f, m); }
  // Frames until the expression's cross-fade has ended (at most 10).
  void SettleFace() {
    for (int i = 0; i < 10 && face->m_ChangeFaceFlag; ++i) host.Frame();
    ASSERT_FALSE(face->m_ChangeFaceFlag);
  }

  test::TestHost host{ZEFRA_GENERATED_ASSETS};
  Ref<SceneObject> nuvia;
  Ref<engine::Animator> animator;
  Ref<cChangeFace> face;
};

TEST_F(NuviaFace, FindsHerFaceMeshWithEveryShape) {
  ASSERT_TRUE(face->ref_SMR_FACE);
  for (int f = 1; f <= 6; ++f)
    for (int m = 1; m <= 8; ++m)
      EXPECT_GE(face->GetBlendShapeIndex(static_cast<Face>(f), static_cast<Mouth>(m)), 0)
          << cChangeFace::ShapeName(static_cast<Face>(f), static_cast<Mouth>(m));
  // Without a face mesh every operation is skipped.
  auto bare = SceneObject::Create("Bare")->AddComponent<cChangeFace>();
  EXPECT_EQ(bare->GetBlendShapeIndex(Face::Normal, Mouth::normal), -1);
  bare->SetCangeFace(Face::Sad);
  bare->threshold = -1;
  bare->MouthChangeStart("こんにちは");
  host.Frame(20);
  bare->InitFaceAll();
}

TEST_F(NuviaFace, BlinkClosesHoldsAndOpensWithTheEyeShapesAddingToOneHundred) {
  face->threshold = -1;  // the first draw starts a blink
  face->interval = 100;  // and no second one
  std::vector<float> closed;
  int frames = 0;
  host.Frame();
  ASSERT_TRUE(face->isBlink);
  while (face->isBlink && frames < 20) {
    closed.push_back(W(Face::Normal, Mouth::me));
    EXPECT_NEAR(W(Face::Normal, Mouth::normal) + closed.back(), 100, 0.01f) << "frame " << frames;
    host.Frame();
    ++frames;
  }
  // Closing 0.1 s, closed 0.05 to 0.08 s, opening 0.1 s: 8 or 9 frames at 30 a second.
  EXPECT_GE(frames, 7);
  EXPECT_LE(frames, 10);
  EXPECT_TRUE(std::is_sorted(closed.begin(), closed.begin() + 3)) << "the lids fall";
  EXPECT_GE(std::count(closed.begin(), closed.end(), 100.0f), 2) << "and stay shut a moment";
  EXPECT_EQ(W(Face::Normal, Mouth::me), 0);
  EXPECT_EQ(W(Face::Normal, Mouth::normal), 100);
}

TEST_F(NuviaFace, ExpressionsCrossFadeAndASecondChangeFinishesTheFirst) {
  host.Frame();
  face->SetCangeFace(Face::Sad);
  host.Frame(2);
  const float sad = W(Face::Sad, Mouth::normal);
  EXPECT_GT(sad, 20);
  EXPECT_LT(sad, 50);
  EXPECT_NEAR(sad + W(Face::Normal, Mouth::normal), 100, 0.01f);

  face->SetCangeFace(Face::Angry);  // within 0.2 s: Sad is put in place first
  EXPECT_EQ(W(Face::Normal, Mouth::normal), 0);
  EXPECT_EQ(W(Face::Sad, Mouth::normal), 100);
  EXPECT_EQ(W(Face::Angry, Mouth::normal), 0);
  SettleFace();
  EXPECT_EQ(W(Face::Sad, Mouth::normal), 0);
  EXPECT_EQ(W(Face::Angry, Mouth::normal), 100);

  // Happy's eyes are arcs: no blink while she smiles, and blinking comes back with the next face.
  face->SetCangeFace(Face::Happy);
  SettleFace();
  face->isBlink = true;
  host.Frame(5);
  EXPECT_EQ(W(Face::Happy, Mouth::me), 0);
  EXPECT_EQ(W(Face::Happy, Mouth::normal), 100);
  face->SetCangeFace(Face::Sad);
  EXPECT_TRUE(face->isBlinkActive);
}

TEST_F(NuviaFace, LipsMoveVowelsOverTheBaseFaceAndRestOnTheClosedMouth) {
  host.Frame();
  face->SetCangeFace(Face::Surprised);
  SettleFace();
  const auto& mesh = *face->ref_SMR_FACE;
  face->MouthChangeStart("こんにちは、ヌーヴィアです");
  ASSERT_TRUE(face->m_fMouthRoutine);
  face->MouthChangeStart("つぎのことば");  // a second text keeps the running routine
  std::vector<float> tops;
  int open = 0;
  for (int frame = 0; frame < 30; ++frame) {
    host.Frame();
    // The expression stays whole under the mouth; at most two vowels show, none beyond 80.
    ASSERT_EQ(W(Face::Surprised, Mouth::normal), 100) << "frame " << frame;
    int showing = 0;
    float top = 0;
    for (Mouth v : kVowels) {
      const float w = W(Face::Surprised, v);
      EXPECT_LE(w, 80);
      showing += w > 0;
      top = std::max(top, w);
    }
    // The same vowel drawn twice closes for a frame between its syllables.
    open += showing > 0;
    EXPECT_LE(showing, 2);
    tops.push_back(top);
  }
  EXPECT_GE(open, 10);
  EXPECT_EQ(*std::max_element(tops.begin(), tops.end()), 80);

  // Base and vowel add up: what the vowels move is the mouth alone (read while one is open).
  auto anyOpen = [&] {
    for (Mouth v : kVowels)
      if (W(Face::Surprised, v) > 0) return true;
    return false;
  };
  for (int frame = 0; frame < 20 && !anyOpen(); ++frame) host.Frame();
  ASSERT_TRUE(anyOpen());
  engine::SkinnedMeshRenderer& renderer = *face->ref_SMR_FACE;
  renderer.BakeNow();
  const std::vector<engine::Vector3> speaking = renderer.DeformedVertices();
  std::vector<float> saved;
  for (Mouth v : kVowels) {
    saved.push_back(W(Face::Surprised, v));
    renderer.SetBlendShapeWeight(face->GetBlendShapeIndex(Face::Surprised, v), 0);
  }
  renderer.BakeNow();
  const std::vector<engine::Vector3> silent = renderer.DeformedVertices();
  const auto& rest = mesh.SharedMesh()->vertices;
  int moved = 0;
  for (std::size_t i = 0; i < rest.size(); ++i)
    if (engine::Vector3::Distance(speaking[i], silent[i]) > 1e-5f) {
      ++moved;
      EXPECT_LT(std::abs(rest[i].x), 0.035f);
      EXPECT_GT(rest[i].y, 0.62f);
      EXPECT_LT(rest[i].y, 0.69f);
    }
  EXPECT_GT(moved, 0);
  for (std::size_t k = 0; k < saved.size(); ++k)
    renderer.SetBlendShapeWeight(face->GetBlendShapeIndex(Face::Surprised, kVowels[k]), saved[k]);

  face->mouth_stop_flag = true;
  host.Frame(5);  // the next tick sees it
  EXPECT_FALSE(face->m_fMouthRoutine);
  EXPECT_FALSE(face->mouth_stop_flag);
  for (Mouth v : kVowels) EXPECT_EQ(W(Face::Surprised, v), 0);
  EXPECT_EQ(W(Face::Surprised, Mouth::x), 100);
  EXPECT_EQ(W(Face::Surprised, Mouth::normal), 100);
  EXPECT_EQ(face->prev_mouth, Mouth::x);

  face->InitFaceAll();
  for (float w : renderer.BlendShapeWeights()) EXPECT_EQ(w, 0);

  // Hidden while talking (the engine ends the routine): the next text moves the lips again.
  face->MouthChangeStart("もういちど");
  nuvia->SetActive(false);
  nuvia->SetActive(true);
  face->MouthChangeStart("はい");
  host.Frame(2);
  face->mouth_stop_flag = true;  // a running routine sees it at its next tick
  host.Frame(5);
  EXPECT_FALSE(face->m_fMouthRoutine);
  EXPECT_EQ(W(Face::Surprised, Mouth::x), 100);
}

TEST_F(NuviaFace, AnExpressionChangeWhileSpeakingLeavesNoVowelOpen) {
  host.Frame();
  for (Face next : {Face::Happy, Face::Sad, Face::Angry}) {
    face->MouthChangeStart("こんにちは");
    // Change in the middle of a vowel's rise, a frame after a new mouth was drawn.
    for (int frame = 0; frame < 9; ++frame) host.Frame();
    face->SetCangeFace(next);
    host.Frame(4);
    face->mouth_stop_flag = true;
    host.Frame(6);
    ASSERT_FALSE(face->m_fMouthRoutine);
    for (int f = 1; f <= 6; ++f)
      for (Mouth v : kVowels)
        EXPECT_EQ(W(static_cast<Face>(f), v), 0) << "face " << f << " vowel " << static_cast<int>(v);
  }
}

TEST_F(NuviaFace, TheFastestMessageSpeedLeavesTheLipsStill) {
  cSystem::PrefMgr = cPreferenceManager::Instance();
  cSystem::PrefMgr->SaveData->MessageSpeed = cChangeFace::kFastestMessageSpeed;
  host.Frame();
  face->MouthChangeStart("いっきに");
  host.Frame(10);
  EXPECT_FALSE(face->m_fMouthRoutine);
  for (Mouth v : kVowels) EXPECT_EQ(W(Face::Normal, v), 0);
}

}  // namespace
