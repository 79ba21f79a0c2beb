// Labels and effects: number formats and counting, text routing and fades, the sprite font, the
// three mesh effects, and the material utilities.
#include <gtest/gtest.h>

#include <cmath>

#include "UiFixture.h"
#include "app/ui/cMaterialUtilities.h"
#include "app/ui/cMeshEffects.h"
#include "app/ui/cNumber.h"
#include "app/ui/cSpriteFont.h"
#include "app/ui/cText.h"
#include "engine/ui/Text.h"

namespace {

using namespace engine;

// The cNumber here lives on the stack with no scene object, so TextOf must work from the fields
// and its argument alone, without a label, a screen or a frame.
TEST(cNumberTest, FormatsWithSeparatorsDigitsAndRomanNumerals) {
  cNumber n;
  n.Header = "[";
  n.Footer = "]";
  struct Case {
    bool comma, roman;
    int value;
    const char* text;
  };
  // The comma flag wins when both flags are set, as the third row shows. Roman numerals cover 1 to
  // 4000, with 4000 written MMMM; 0 and 4001 give no digits, yet Header and Footer still appear. A
  // sign is no digit, so -1234 groups as -1,234. The last row is the smallest int, spelled as a
  // subtraction because 2147483648 does not fit in an int; its magnitude does not fit either, so
  // formatting cannot simply negate the value.
  const Case cases[] = {{true, false, 1234567, "[1,234,567]"},
                        {true, false, -1234, "[-1,234]"},
                        {true, true, 1994, "[1,994]"},
                        {false, true, 1994, "[MCMXCIV]"},
                        {false, true, 4000, "[MMMM]"},
                        {false, true, 4001, "[]"},
                        {false, true, 0, "[]"},
                        {false, false, -42, "[-42]"},
                        {true, false, 999, "[999]"},
                        {true, false, -2147483647 - 1, "[-2,147,483,648]"}};
  for (const auto& c : cases) {
    n.__IsComma = c.comma;
    n.m_RomanNumeral = c.roman;
    EXPECT_EQ(n.TextOf(c.value), c.text) << c.value;
  }
  // The setters strip rich-text tags, while the direct assignments to Header and Footer above
  // bypass them. Only the tags go: the space between </b> and <color=...> stays, which leaves
  // "Total " with its trailing blank.
  n.Set__Header("<b>Total</b> <color=#FF7A8A>");
  n.Set__Footer("</color><size=20>pt</size> <i>x</i>");
  EXPECT_EQ(n.Header, "Total ");
  EXPECT_EQ(n.Footer, "pt x");
  // The flag has to be set before the setter runs, because the text is filtered when it is stored;
  // from here on the markup is kept.
  n.AffectedRichCode = true;
  n.Set__Header("<b>kept</b>");
  EXPECT_EQ(n.Header, "<b>kept</b>");
}

TEST(cNumberTest, CountsToTheValueRewritingOnlyAfterAChange) {
  uitest::Screen s;
  auto o = s.Box("Number", {270, 480}, {300, 60});
  auto text = o->AddComponent<Text>();
  auto child = s.Box("Child", {0, -80}, {300, 60}, &o->transform());
  auto childText = child->AddComponent<Text>();
  // The child's own cNumber keeps its default empty Footer, so "500pt" on the child label can only
  // come from the parent handing down both its value and its footer.
  child->AddComponent<cNumber>();
  auto n = o->AddComponent<cNumber>();
  n->Footer = "pt";
  n->IncludeChildren = true;
  // The first frame counts to the initial value; running it now keeps that count apart from the
  // one to 500.
  s.host.Frame();
  n->SetValue(500);
  s.host.Frame();
  EXPECT_EQ(text->text, "500pt");
  EXPECT_EQ(childText->text, "500pt") << "the labels below take the value and texts";

  int completed = 0;
  // Attached after the count to 500 has ended, so the total of 1 below belongs to the timed count
  // alone.
  n->__CompleteCallback = [&] { ++completed; };
  n->__IsComma = true;
  n->SetValue(1500, 1.0f);
  // Halfway through a one-second count the value must lie strictly between 500 and 1500. Only the
  // bounds are checked, since the exact number depends on easing and frame steps. The further 0.7
  // seconds then carry it past the end.
  s.Seconds(0.5);
  const int halfway = n->Data();
  EXPECT_GT(halfway, 500);
  EXPECT_LT(halfway, 1500);
  s.Seconds(0.7);
  EXPECT_EQ(text->text, "1,500pt");
  EXPECT_EQ(childText->text, "1,500pt");
  EXPECT_EQ(completed, 1);
  // Writing to the label directly, without telling the cNumber, exposes any rewrite: if the
  // component refreshed its text each frame, "touched" would be gone after two frames.
  text->SetText("touched");
  s.host.Frame(2);
  EXPECT_EQ(text->text, "touched") << "no change, no rewrite";
}

TEST(cTextTest, SetsComparesRoutesNumbersAndFadesWithEffects) {
  uitest::Screen s;
  auto o = s.Box("Label", {270, 480}, {300, 60});
  auto text = o->AddComponent<Text>();
  // The label starts at alpha 0.8 rather than 1 so that the checks can tell scaling the original
  // alpha from overwriting it.
  text->color = {1, 1, 1, 0.8f};
  auto outline = o->AddComponent<cOutline>();
  outline->effectColor = {0, 0, 0, 1};
  auto label = o->AddComponent<cText>();
  label->SetAlpha(0.3f);  // before the first frame: stored only
  s.host.Frame();
  EXPECT_FLOAT_EQ(text->color.a, 0.8f) << "the first frame applies the awake alpha";
  label->SetMessage(true);
  EXPECT_EQ(text->text, "True");
  EXPECT_TRUE(label->EqualMessage(true));
  label->SetMessage(12.5);
  EXPECT_EQ(text->text, "12.5");
  label->SetMessage('x');
  EXPECT_TRUE(label->EqualMessage("x"));

  // The given alpha is a factor on each base colour: 0.8 * 0.5 = 0.4 for the text and 1 * 0.5 =
  // 0.5 for the outline. Setting 1 afterwards returns 0.8 and 1, which works only because the
  // factor applies to the stored base and not to the already faded colour.
  label->SetAlpha(0.5f);
  EXPECT_FLOAT_EQ(text->color.a, 0.4f);
  EXPECT_FLOAT_EQ(outline->effectColor.a, 0.5f);
  label->SetAlpha(1);
  EXPECT_FLOAT_EQ(text->color.a, 0.8f);
  EXPECT_FLOAT_EQ(outline->effectColor.a, 1.0f);
  // With false as the second argument only the colour channels are scaled: red goes from 1 to 0.5
  // and alpha stays at 0.8.
  label->MergeColor(0.5f, false);
  EXPECT_FLOAT_EQ(text->color.r, 0.5f);
  EXPECT_FLOAT_EQ(text->color.a, 0.8f);

  // An outline added after the first frame has no base colour: it is left alone, and the shadow
  // that was there keeps fading by its own base colour.
  auto shaded = s.Box("Shaded", {270, 300}, {300, 60});
  shaded->AddComponent<Text>();
  auto shadow = shaded->AddComponent<Shadow>();
  shadow->effectColor = {0, 0, 0, 0.8f};
  auto shadedLabel = shaded->AddComponent<cText>();
  // This frame records the base colours, so the shadow has to be in place before it and the late
  // outline has to come after it.
  s.host.Frame();
  auto late = shaded->AddComponent<cOutline>();
  late->effectColor = {0, 0, 1, 0.6f};
  shadedLabel->SetAlpha(0.5f);
  EXPECT_FLOAT_EQ(shadow->effectColor.a, 0.4f);
  EXPECT_FLOAT_EQ(late->effectColor.a, 0.6f);

  auto number = o->AddComponent<cNumber>();
  s.host.Frame();  // its first frame counts to its initial value
  // With a cNumber on the same object, a message that reads as an integer becomes its value; the
  // blanks around 1200 are ignored.
  label->SetMessage(" 1200 ");
  s.host.Frame(2);
  EXPECT_EQ(number->Data(), 1200);
  // None of these is a whole int: letters, trailing text, nothing at all, a number beyond the int
  // range and a doubled sign. The number must keep 1200 after all of them.
  for (const char* bad : {"abc", "12x", "", "99999999999", "+-5"}) label->SetMessage(bad);
  s.host.Frame();
  EXPECT_EQ(number->Data(), 1200);
}

TEST(cSpriteFontTest, LaysOutAtlasCharactersOnItsAnchor) {
  uitest::Screen s;
  auto o = s.Box("Font", {300, 480}, {100, 30});  // an anchor of exactly 0 is taken anew each time
  auto font = o->AddComponent<cSpriteFont>();
  font->SetAtlsName("num");
  // Taken before the first SetText, so every case is measured from the same origin and a shift
  // that built up from one text to the next would show.
  const float anchor = o->transform().LocalPosition().x;
  struct Case {
    const char* text;
    cSpriteFont::eType type;
    float shift;
    std::vector<std::string> sprites;
  };
  // Characters sit 16 units apart, so a text of n characters moves by -(n - 1) * 16 when
  // right-aligned and by half of that when centred: three give -32 and -16. The same rule gives
  // +16 for an empty right-aligned text. A character without a sprite still takes its slot. The
  // minus sign U+2212 and the full-width two take several bytes in UTF-8 but count as one
  // character each.
  const Case cases[] = {{"120", cSpriteFont::eType::eLeft, 0, {"num_1", "num_2", "num_0"}},
                        {"120", cSpriteFont::eType::eRight, -32, {"num_1", "num_2", "num_0"}},
                        {"120", cSpriteFont::eType::eCenter, -16, {"num_1", "num_2", "num_0"}},
                        {"-5+", cSpriteFont::eType::eLeft, 0, {"num_-", "num_5", "num_+"}},
                        {"a1", cSpriteFont::eType::eLeft, 0, {"", "num_1"}},
                        {"\u22121\uFF12", cSpriteFont::eType::eRight, -32, {"", "num_1", ""}},
                        {"", cSpriteFont::eType::eRight, 16, {}}};
  for (const auto& c : cases) {
    font->m_Type = c.type;
    font->SetText(c.text);
    EXPECT_FLOAT_EQ(o->transform().LocalPosition().x, anchor + c.shift) << c.text;
    // No frame runs between cases, so SetText itself must drop the children a shorter text no
    // longer needs. The check is an ASSERT because the loop below uses the child index to read the
    // expected sprites.
    ASSERT_EQ(o->transform().ChildCount(), static_cast<int>(c.sprites.size())) << c.text;
    for (int i = 0; i < o->transform().ChildCount(); ++i) {
      auto& child = o->transform().GetChild(i)->sceneObject();
      EXPECT_FLOAT_EQ(child.transform().LocalPosition().x, 16.0f * static_cast<float>(i));
      auto image = child.GetComponent<Image>();
      ASSERT_TRUE(image);
      EXPECT_EQ(image->sprite ? image->sprite->name : "", c.sprites[static_cast<std::size_t>(i)]) << c.text;
      EXPECT_EQ(image->Enabled(), image->sprite != nullptr) << "no sprite, nothing drawn";
    }
  }
}

// A quad of two triangles, white, 100 x 40 from the origin.
VertexList Quad(Color32 colour = {}) {
  VertexList v;
  auto at = [&](float x, float y) { return UIVertex{{x, y, 0}, colour, {}}; };
  // The corners run bottom left, top left, top right, bottom right, so vertex 0 is the origin.
  v.AddQuad(at(0, 0), at(0, 40), at(100, 40), at(100, 0));
  return v;
}

TEST(MeshEffectsTest, OutlineGradientAndBlend) {
  uitest::Screen s;
  auto o = s.Box("Effects", {270, 480}, {100, 40});
  auto outline = o->AddComponent<cOutline>();
  outline->effectColor = {1, 0, 0, 1};
  VertexList mesh = Quad();
  outline->ModifyMesh(mesh);
  // The four shared corners are expanded to six triangle vertices, and the default quality draws
  // eight shifted copies before the original: 9 * 6 = 54. The original therefore starts at 8 * 6 =
  // 48.
  ASSERT_EQ(mesh.vertices.size(), 54u);
  EXPECT_EQ(mesh.indices.size(), 54u);
  EXPECT_EQ(mesh.vertices[0].color, (Color32{255, 0, 0, 255}));
  EXPECT_EQ(mesh.vertices[48].color, (Color32{255, 255, 255, 255})) << "the graphic itself last, on top";
  EXPECT_EQ(mesh.vertices[48].position, (Vector3{0, 0, 0}));

  outline->m_Quality = 2;
  outline->OnValidate();
  EXPECT_EQ(outline->m_Quality, cOutline::QUALITY_MIN);
  outline->effectDistance = {1, 1};
  // A single vertex makes the copies easy to read: at the minimum quality there are four, followed
  // by the original. They start straight up and go round clockwise in quarter turns.
  std::vector<UIVertex> one{{{0, 0, 0}, {}, {}}};
  outline->ModifyVertices(one);
  const Vector2 shifts[] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
  ASSERT_EQ(one.size(), 5u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(one[static_cast<std::size_t>(i)].position.x, shifts[i].x, 1e-5f) << i;
    EXPECT_NEAR(one[static_cast<std::size_t>(i)].position.y, shifts[i].y, 1e-5f) << i;
  }
  Object::DestroyNow(outline);

  auto gradient = o->AddComponent<cGradient>();
  VertexList g = Quad({255, 255, 255, 128});
  gradient->ModifyMesh(g);
  for (const auto& v : g.vertices) {
    EXPECT_EQ(v.color.a, 128);
    EXPECT_EQ(v.color.r, v.position.y == 40 ? 255 : 128) << "white at the top, grey at the bottom";
  }
  // Both points have the same y, so the position along the gradient would be a division by zero;
  // m_From is used for such a mesh.
  std::vector<UIVertex> flat{{{5, 0, 0}, {}, {}}, {{9, 0, 0}, {}, {}}};  // no height
  gradient->m_From = {0, 1, 0, 1};
  gradient->ModifyVertices(flat);
  EXPECT_EQ(flat[0].color, (Color32{0, 255, 0, 255})) << "a zero-sized gradient takes its first colour";
  Object::DestroyNow(gradient);

  auto blend = o->AddComponent<cColorBlend>();
  struct Case {
    cColorBlend::eBlendOption option;
    Color colour;
    Color32 vertex, result;
  };
  // The vertex alpha always passes through unchanged. Channels are clamped and rounded only at the
  // end, with 0.5 counting as 127.5: adding gives 200 + 127.5, clamped to 255, and 100 + 127.5 =
  // 227.5, rounded to 228. Subtracting gives 255 - 127.5 = 127.5, rounded to 128, where rounding
  // the operand first would give 127.
  const Case cases[] = {
      {cColorBlend::eBlendOption::Copy, {1, 0, 0, 1}, {255, 255, 255, 128}, {255, 0, 0, 128}},
      {cColorBlend::eBlendOption::Additive, {0.5f, 0.5f, 0.5f, 1}, {200, 100, 0, 255}, {255, 228, 128, 255}},
      {cColorBlend::eBlendOption::Multiply, {0.5f, 1, 0, 1}, {200, 100, 50, 255}, {100, 100, 0, 255}},
      {cColorBlend::eBlendOption::Subtract, {0.5f, 0.5f, 0.5f, 1}, {255, 100, 0, 9}, {128, 0, 0, 9}},
      {cColorBlend::eBlendOption::Difference, {1, 0, 0.5f, 1}, {0, 255, 255, 255}, {255, 255, 128, 255}},
  };
  for (const auto& c : cases) {
    blend->m_BlendOption = c.option;
    blend->m_Color = c.colour;
    std::vector<UIVertex> v{{{0, 0, 0}, c.vertex, {}}};
    blend->ModifyVertices(v);
    EXPECT_EQ(v[0].color, c.result) << static_cast<int>(c.option);
  }
}

TEST(MaterialUtilitiesTest, FlipBookMaterialVariantsAndFreedInstances) {
  uitest::Screen s;
  std::vector<std::shared_ptr<Texture>> frames;
  for (int i = 0; i < 3; ++i) frames.push_back(Texture::Create(1, 1));
  auto root = SceneObject::Create("Meshes");
  auto mesh = root->AddComponent<MeshRenderer>();
  mesh->sharedMaterials = {std::make_shared<Material>()};
  auto book = root->AddComponent<ChangeRenderTexture>();
  book->targetMeshList = {Ref<RendererComponent>(mesh.get())};
  book->loopTextureList = frames;
  s.host.Frame();
  auto shown = [&] { return mesh->SharedMaterial()->GetTexture("_MainTex"); };
  EXPECT_EQ(shown(), frames[0]);
  // Each second moves on by one texture, and after the third the book starts again at the first.
  s.Seconds(1.0);
  EXPECT_EQ(shown(), frames[1]);
  s.Seconds(1.0);
  EXPECT_EQ(shown(), frames[2]);
  s.Seconds(1.0);
  EXPECT_EQ(shown(), frames[0]);

  auto empty = root->AddComponent<ChangeRenderTexture>();
  s.host.Frame(2);
  EXPECT_FALSE(empty) << "without renderers or textures it removes itself";

  auto variants = root->AddComponent<cMaterialTextures>();
  auto material = std::make_shared<Material>();
  // One index selects both the texture and the shader name, but each list is checked against its
  // own length: index 2 has a texture and no shader, and index 7 has neither.
  variants->m_materials = {{material, frames, {"UI/Default", "Unlit/Texture"}}};
  variants->SetTexture(1);
  EXPECT_EQ(material->GetTexture("_MainTex"), frames[1]);
  EXPECT_EQ(material->shader, "Unlit/Texture");
  variants->SetTexture(2);  // no shader 2: the texture changes, the shader stays
  EXPECT_EQ(material->GetTexture("_MainTex"), frames[2]);
  variants->SetTexture(7);
  EXPECT_EQ(material->GetTexture("_MainTex"), frames[2]);

  auto tree = SceneObject::Create("Tree");
  tree->AddComponent<cAutoDestroyMaterials>();
  // Only the root is given cAutoDestroyMaterials; the leaf must be attached before the frame,
  // which is when the component spreads to the renderers below.
  auto leaf = SceneObject::Create("Leaf", &tree->transform());
  auto leafMesh = leaf->AddComponent<MeshRenderer>();
  leafMesh->sharedMaterials = {std::make_shared<Material>()};
  s.host.Frame();
  EXPECT_TRUE(leaf->GetComponent<cAutoDestroyMaterials>());
  // A weak pointer watches the instance without keeping it alive; a shared one here would make the
  // final check fail.
  std::weak_ptr<Material> instance = leafMesh->MaterialInstance();
  ASSERT_FALSE(instance.expired());
  // Destroy takes effect with the frame that follows, unlike DestroyNow.
  Object::Destroy(tree);
  s.host.Frame();
  EXPECT_TRUE(instance.expired());
}

}  // namespace
