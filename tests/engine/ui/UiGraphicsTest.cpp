// The drawing half of the interface: placement, scaling, meshes, text, layout and the frame's work.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Effects.h"
#include "engine/ui/GlyphAtlas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Mask.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextLayout.h"
#include "engine/ui/UiSystem.h"
#include "support/TestHost.h"

using namespace engine;

namespace {

struct Ui {
  test::TestHost host;
  Ref<SceneObject> canvasObject;
  Ref<Canvas> canvas;

  explicit Ui(int width = 540, int height = 960) {
    host.Start();
    host.runtime().SetScreen(width, height, 96);
    canvasObject = SceneObject::Create("Canvas");
    canvasObject->AddComponent<RectTransform>();
    canvas = canvasObject->AddComponent<Canvas>();
    canvasObject->AddComponent<CanvasScaler>();
    host.Frame();
  }
  Ref<SceneObject> Child(const char* name, Transform* parent = nullptr) {
    auto o = SceneObject::Create(name, parent ? parent : &canvasObject->transform());
    o->AddComponent<RectTransform>();
    return o;
  }
  static RectTransform& Rt(const Ref<SceneObject>& o) { return static_cast<RectTransform&>(o->transform()); }
};

// Advance is half the pixel size for every character, like the test host's box font.
class HalfWidthGlyphs : public GlyphRasterizer {
 public:
  FontMetrics Metrics(float px) override { return {px * 0.8f, px * 0.2f, 0}; }
  bool Render(char32_t, float px, bool, GlyphBitmap& out) override {
    out.width = out.height = static_cast<int>(px / 2);
    out.bearingY = out.height;
    out.advance = px / 2;
    out.coverage.assign(static_cast<std::size_t>(out.width) * out.height, 255);
    return true;
  }
  float Advance(char32_t, float px, bool) override { return px / 2; }
  float Kerning(char32_t, char32_t, float) override { return 0; }
};

std::string Utf8(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

// The lines of a laid-out text joined by "|", trailing spaces and line breaks left out.
std::string Lines(const std::string& text, float width, bool rich = true) {
  HalfWidthGlyphs glyphs;
  GlyphAtlas atlas(&glyphs);
  std::vector<TextChar> chars;
  ParseRichText(text, rich, 20, false, false, chars);  // 10 units a character
  TextLayoutSettings s;
  s.width = width;
  s.height = 1000;
  TextLayout layout;
  LayoutText(chars, s, atlas, layout);
  std::string out;
  for (std::size_t i = 0; i < layout.lines.size(); ++i) {
    if (i) out += "|";
    std::string line;
    for (int k = layout.lines[i].begin; k < layout.lines[i].end; ++k)
      if (chars[k].code != '\n') line += Utf8(chars[k].code);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line;
  }
  return out;
}

}  // namespace

TEST(UiGraphics, CanvasScalerAndAnchorsAcrossWindowShapes) {
  struct Shape {
    int width, height;
  };
  // 3:4, 9:16 at half size, 9:16 at design size, 9:21.
  for (Shape shape : {Shape{1080, 1440}, Shape{540, 960}, Shape{1080, 1920}, Shape{540, 1260}}) {
    Ui ui(shape.width, shape.height);
    float expected = std::exp2((std::log2(shape.width / 1080.0f) + std::log2(shape.height / 1920.0f)) / 2);
    EXPECT_NEAR(ui.canvas->ScaleFactor(), expected, 1e-4f) << shape.width << "x" << shape.height;

    // A panel stretched with 48-unit margins, and a 200x100 box pinned to the top right corner.
    auto panel = ui.Child("Panel");
    auto& p = Ui::Rt(panel);
    p.SetAnchorMin({0, 0});
    p.SetAnchorMax({1, 1});
    p.SetOffsetMin({48, 48});
    p.SetOffsetMax({-48, -48});
    auto box = ui.Child("Box", &p);
    auto& b = Ui::Rt(box);
    b.SetAnchorMin({1, 1});
    b.SetAnchorMax({1, 1});
    b.SetPivot({1, 1});
    b.SetSizeDelta({200, 100});
    ui.host.Frame();

    Vector2 root = ui.canvas->RootSize();
    EXPECT_NEAR(p.GetRect().width, root.x - 96, 1e-3f);
    EXPECT_NEAR(p.GetRect().height, root.y - 96, 1e-3f);
    Vector3 corners[4];
    b.GetWorldCorners(corners);
    float s = ui.canvas->ScaleFactor();
    // The box's top right corner sits 48 units in from the screen's, in pixels.
    EXPECT_NEAR(corners[2].x, shape.width - 48 * s, 1e-2f);
    EXPECT_NEAR(corners[2].y, shape.height - 48 * s, 1e-2f);
    EXPECT_NEAR(corners[2].x - corners[0].x, 200 * s, 1e-2f);

    // Resizing the window re-lays everything without further calls.
    ui.host.runtime().SetScreen(shape.width, shape.width * 2, 96);
    ui.host.Frame();
    b.GetWorldCorners(corners);
    EXPECT_NEAR(corners[2].y, shape.width * 2 - 48 * ui.canvas->ScaleFactor(), 1e-2f);
  }
}

TEST(UiGraphics, LocalPositionSetDirectlyMovesTheAnchoredPosition) {
  Ui ui;
  auto o = ui.Child("Moved");
  auto& r = Ui::Rt(o);
  r.SetAnchoredPosition({10, 20});
  Vector3 p = r.LocalPosition();
  r.SetLocalPosition({p.x + 5, p.y, p.z});
  EXPECT_EQ(r.AnchoredPosition(), (Vector2{15, 20}));
  r.SetSizeDelta({300, 300});  // a re-layout keeps the move
  EXPECT_EQ(r.AnchoredPosition(), (Vector2{15, 20}));
  EXPECT_FLOAT_EQ(r.LocalPosition().x, p.x + 5);
}

TEST(UiGraphics, SlicedImageKeepsBordersAndDropsTheCentreOnRequest) {
  Ui ui;
  auto o = ui.Child("Card");
  Ui::Rt(o).SetSizeDelta({300, 200});
  auto image = o->AddComponent<Image>();
  auto texture = Texture::Create(64, 64, Color::White());
  image->sprite = Sprite::Create(texture, {0, 0, 64, 64}, {0.5f, 0.5f}, {16, 8, 16, 8});
  image->type = Image::ImageType::Sliced;
  image->SetDirty();
  const VertexList& mesh = image->Mesh();
  ASSERT_EQ(mesh.vertices.size(), 9u * 4);
  // The bottom left quad: 16 x 8 units, texture 0..0.25 by 0..0.125.
  EXPECT_EQ(mesh.vertices[0].position, (Vector3{-150, -100, 0}));
  EXPECT_EQ(mesh.vertices[2].position, (Vector3{-134, -92, 0}));
  EXPECT_FLOAT_EQ(mesh.vertices[2].uv.x, 0.25f);
  EXPECT_FLOAT_EQ(mesh.vertices[2].uv.y, 0.125f);

  image->fillCenter = false;
  image->SetDirty();
  EXPECT_EQ(image->Mesh().vertices.size(), 8u * 4);

  // Smaller than its borders: the borders shrink in proportion.
  Ui::Rt(o).SetSizeDelta({16, 200});
  image->fillCenter = true;
  image->SetDirty();
  EXPECT_FLOAT_EQ(image->Mesh().vertices[2].position.x, 0);
}

TEST(UiGraphics, FilledImageVertices) {
  Ui ui;
  auto o = ui.Child("Bar");
  Ui::Rt(o).SetSizeDelta({200, 100});
  Ui::Rt(o).SetPivot({0, 0});
  auto image = o->AddComponent<Image>();
  image->type = Image::ImageType::Filled;

  image->fillMethod = Image::FillMethod::Horizontal;
  image->fillAmount = 0.25f;
  image->SetDirty();
  const VertexList& bar = image->Mesh();
  ASSERT_EQ(bar.vertices.size(), 4u);
  EXPECT_FLOAT_EQ(bar.vertices[2].position.x, 50);
  EXPECT_FLOAT_EQ(bar.vertices[2].uv.x, 0.25f);
  image->fillOrigin = 1;
  image->SetDirty();
  EXPECT_FLOAT_EQ(image->Mesh().vertices[0].position.x, 150);

  // Radial 360 from the bottom, clockwise: an eighth reaches the bottom left corner.
  image->fillMethod = Image::FillMethod::Radial360;
  image->fillOrigin = 0;
  image->fillAmount = 0.125f;
  image->SetDirty();
  const VertexList& pie = image->Mesh();
  ASSERT_EQ(pie.vertices.size(), 3u);  // centre, bottom middle, bottom left corner
  EXPECT_EQ(pie.vertices[0].position, (Vector3{100, 50, 0}));
  EXPECT_NEAR(pie.vertices[1].position.x, 100, 1e-3f);
  EXPECT_NEAR(pie.vertices[1].position.y, 0, 1e-3f);
  EXPECT_NEAR(pie.vertices[2].position.x, 0, 1e-3f);
  EXPECT_NEAR(pie.vertices[2].position.y, 0, 1e-3f);

  // A full circle covers the rectangle: four corners between the two ends.
  image->fillAmount = 1;
  image->SetDirty();
  EXPECT_EQ(image->Mesh().vertices.size(), 7u);
  EXPECT_EQ(image->Mesh().indices.size(), 5u * 3);

  // Radial 90 from the bottom left, half filled counter-clockwise: up to the diagonal.
  image->fillMethod = Image::FillMethod::Radial90;
  image->fillClockwise = false;
  image->fillAmount = 0.5f;
  image->SetDirty();
  const VertexList& quarter = image->Mesh();
  ASSERT_EQ(quarter.vertices.size(), 3u);  // the corner, the bottom right, the top right on the diagonal
  EXPECT_NEAR(quarter.vertices.back().position.x, 200, 1e-3f);
  EXPECT_NEAR(quarter.vertices.back().position.y, 100, 1e-3f);

  image->fillAmount = 0;
  image->SetDirty();
  EXPECT_TRUE(image->Mesh().vertices.empty());
}

TEST(UiGraphics, LineBreakingTable) {
  struct Case {
    const char* text;
    float width;
    const char* lines;
  };
  // Characters are 10 units wide.
  const Case cases[] = {
      {"hello world", 60, "hello|world"},
      {"hello world", 200, "hello world"},
      {"abcdefghij", 40, "abcd|efgh|ij"},  // a word wider than the line is cut
      {"ab cdefghij", 40, "ab|cdef|ghij"},
      {"あいうえおか", 30, "あいう|えおか"},
      {"あいう。えお", 30, "あい|う。え|お"},  // 。 never starts a line
      {"あいうっえお", 30, "あい|うっえ|お"},  // nor a small kana
      {"あいうーえ", 30, "あい|うーえ"},
      {"あい「うえ", 30, "あい|「うえ"},  // 「 never ends one
      {"今日はgoodです", 70, "今日はgood|です"},
      {"今日はgoodです", 50, "今日は|goodで|す"},
      {"line\nbreak", 200, "line|break"},
      {"<b>bold</b> <color=#FF0000>red</color>", 50, "bold|red"},
      {"<size=40>ab</size>cd", 50, "abc|d"},  // 20 units each at size 40; one word wider than the line
      {"<color=nonsense>x", 1000, "<color=nonsense>x"},
  };
  for (const Case& c : cases) EXPECT_EQ(Lines(c.text, c.width), c.lines) << c.text;
  EXPECT_EQ(Lines("<b>x</b>", 1000, false), "<b>x</b>");
}

TEST(UiGraphics, RichTextSetsColourSizeAndStyle) {
  std::vector<TextChar> chars;
  ParseRichText("a<color=#00FF0080>b<size=50><b>c</b></size></color><i>d</i>", true, 20, false, false, chars);
  ASSERT_EQ(chars.size(), 4u);
  EXPECT_FALSE(chars[0].hasColor);
  EXPECT_TRUE(chars[1].hasColor);
  EXPECT_FLOAT_EQ(chars[1].color.g, 1);
  EXPECT_NEAR(chars[1].color.a, 128 / 255.0f, 1e-4f);
  EXPECT_FLOAT_EQ(chars[2].size, 50);
  EXPECT_TRUE(chars[2].bold);
  EXPECT_FALSE(chars[3].hasColor);
  EXPECT_FLOAT_EQ(chars[3].size, 20);
  EXPECT_TRUE(chars[3].italic);
  EXPECT_FALSE(chars[3].bold);
}

TEST(UiGraphics, GlyphsRasteriseAtScreenSizeAgainWhenTheScaleChanges) {
  Ui ui(540, 960);  // scale 0.5
  auto o = ui.Child("Label");
  Ui::Rt(o).SetSizeDelta({600, 100});
  auto text = o->AddComponent<Text>();
  text->SetText("abc");
  ui.host.Frame();
  GlyphAtlas& atlas = UiSystem::Current()->Atlas();
  EXPECT_EQ(atlas.LastPixelSize(), 19);  // 38 x 0.5
  int before = atlas.RasterisedCount();
  std::size_t quads = text->Mesh().vertices.size() / 4;
  EXPECT_EQ(quads, 3u);
  // Quads stay the same size in canvas units: 19 px glyphs over a scale of 0.5.
  float width = text->Mesh().vertices[2].position.x - text->Mesh().vertices[0].position.x;

  ui.host.runtime().SetScreen(1080, 1920, 96);
  ui.host.Frame();
  EXPECT_EQ(atlas.LastPixelSize(), 38);
  EXPECT_EQ(atlas.RasterisedCount(), before + 3);
  // Bitmaps are whole pixels at each size, so the quad may differ by a pixel at the smaller scale (2 units).
  EXPECT_NEAR(text->Mesh().vertices[2].position.x - text->Mesh().vertices[0].position.x, width, 2.5f);
}

TEST(UiGraphics, TextCaretAndIndexMapping) {
  Ui ui(1080, 1920);  // scale 1: 19 units a character at size 38
  auto o = ui.Child("Field");
  Ui::Rt(o).SetSizeDelta({400, 200});
  Ui::Rt(o).SetPivot({0, 1});
  auto text = o->AddComponent<Text>();
  text->SetText("ab\ncd");
  EXPECT_EQ(text->CharacterCount(), 5);
  Text::Caret end = text->CaretAt(5);
  EXPECT_NEAR(end.position.x, 38, 1e-3f);
  Text::Caret first = text->CaretAt(0);
  EXPECT_GT(first.position.y, end.position.y);  // second line is lower
  EXPECT_EQ(text->CharacterIndexAt({first.position.x + 25, first.position.y + 5}), 1);
  EXPECT_EQ(text->CharacterIndexAt({300, end.position.y + 5}), 5);
  // A pre-edit string is shown at its place, underlined (one more quad per character).
  std::size_t plain = text->Mesh().vertices.size();
  text->SetComposition("xy", 2);
  EXPECT_EQ(text->CharacterCount(), 7);
  EXPECT_EQ(text->Mesh().vertices.size(), plain + 4 * 4);
}

TEST(UiGraphics, MeshEffectsChangeTextVertices) {
  Ui ui;
  auto o = ui.Child("Label");
  Ui::Rt(o).SetSizeDelta({600, 100});
  auto text = o->AddComponent<Text>();
  text->SetText("ab");
  std::size_t plain = text->Mesh().vertices.size();
  auto outline = o->AddComponent<Outline>();
  outline->effectColor = Color::Black();
  outline->effectDistance = {2, 2};
  const VertexList& mesh = text->Mesh();
  ASSERT_EQ(mesh.vertices.size(), plain * 5);
  // The copies are black and shifted; the text itself is drawn last.
  EXPECT_EQ(mesh.vertices[plain].color, (Color32{0, 0, 0, 255}));
  EXPECT_FLOAT_EQ(mesh.vertices[plain].position.x, mesh.vertices[0].position.x + 2);
  EXPECT_LT(mesh.indices.back(), plain);
  outline->SetEnabled(false);
  EXPECT_EQ(text->Mesh().vertices.size(), plain);
}

TEST(UiGraphics, LayoutGroupsAndFitters) {
  Ui ui(1080, 1920);
  auto list = ui.Child("List");
  auto& lr = Ui::Rt(list);
  lr.SetSizeDelta({500, 10});
  auto group = list->AddComponent<VerticalLayoutGroup>();
  group->padding = {10, 10, 20, 20};
  group->spacing = 5;
  group->childControlWidth = group->childControlHeight = true;
  group->childForceExpandWidth = true;
  group->childForceExpandHeight = false;
  auto fitter = list->AddComponent<ContentSizeFitter>();
  fitter->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
  for (float h : {50.0f, 70.0f}) {
    auto item = ui.Child("Item", &lr);
    auto element = item->AddComponent<LayoutElement>();
    element->preferredHeight = h;
  }
  auto label = ui.Child("Label", &lr);
  auto text = label->AddComponent<Text>();
  text->SetText("abcdefghijklmnopqrstuvwxyz");  // 26 x 19 = 494 units: two lines in 480
  ui.host.Frame();

  auto& first = static_cast<RectTransform&>(*lr.GetChild(0));
  auto& second = static_cast<RectTransform&>(*lr.GetChild(1));
  auto& third = static_cast<RectTransform&>(*lr.GetChild(2));
  EXPECT_FLOAT_EQ(first.GetRect().width, 480);
  EXPECT_FLOAT_EQ(first.GetRect().height, 50);
  EXPECT_FLOAT_EQ(second.GetRect().height, 70);
  float textHeight = third.GetRect().height;
  EXPECT_NEAR(textHeight, 38 + 38, 1e-3f);  // two lines of ascent + descent, no gap
  EXPECT_FLOAT_EQ(lr.GetRect().height, 20 + 50 + 5 + 70 + 5 + textHeight + 20);
  // Items stack from the top with padding and spacing.
  Vector3 a[4], b[4];
  first.GetWorldCorners(a);
  second.GetWorldCorners(b);
  EXPECT_NEAR(a[0].y - b[1].y, 5, 1e-3f);

  // Changing the text re-runs the layout at the next frame.
  text->SetText("ab");
  ui.host.Frame();
  EXPECT_FLOAT_EQ(lr.GetRect().height, 20 + 50 + 5 + 70 + 5 + 38 + 20);

  // A grid of three columns, filled from the top left.
  auto grid = ui.Child("Grid");
  Ui::Rt(grid).SetSizeDelta({400, 400});
  auto g = grid->AddComponent<GridLayoutGroup>();
  g->cellSize = {100, 50};
  g->spacing = {10, 10};
  g->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
  g->constraintCount = 3;
  for (int i = 0; i < 4; ++i) ui.Child("Cell", &grid->transform());
  ui.host.Frame();
  auto& cell3 = static_cast<RectTransform&>(*grid->transform().GetChild(3));
  auto& cell0 = static_cast<RectTransform&>(*grid->transform().GetChild(0));
  EXPECT_EQ(cell3.GetRect().size(), (Vector2{100, 50}));
  EXPECT_NEAR(cell0.LocalPosition().y - cell3.LocalPosition().y, 60, 1e-3f);
  EXPECT_NEAR(cell0.LocalPosition().x, cell3.LocalPosition().x, 1e-3f);

  // Aspect fitter inside a parent.
  auto photo = ui.Child("Photo", &grid->transform());
  photo->AddComponent<LayoutElement>()->ignoreLayout = true;
  auto aspect = photo->AddComponent<AspectRatioFitter>();
  aspect->aspectMode = AspectRatioFitter::AspectMode::FitInParent;
  aspect->aspectRatio = 2;
  aspect->MarkLayoutDirty();
  ui.host.Frame();
  EXPECT_EQ(Ui::Rt(photo).GetRect().size(), (Vector2{400, 200}));
}

TEST(UiGraphics, DrawItemsFollowHierarchyMasksAndGroups) {
  Ui ui(1080, 1920);
  auto panel = ui.Child("Panel");
  Ui::Rt(panel).SetSizeDelta({400, 400});
  panel->AddComponent<Image>();
  auto mask = panel->AddComponent<Mask>();
  mask->showMaskGraphic = false;
  auto group = panel->AddComponent<CanvasGroup>();
  group->SetAlpha(0.5f);
  auto inside = ui.Child("Inside", &panel->transform());
  inside->AddComponent<Image>();
  auto clipped = ui.Child("Clipped");
  clipped->AddComponent<RectMask2D>();
  Ui::Rt(clipped).SetSizeDelta({100, 100});
  auto leaf = ui.Child("Leaf", &clipped->transform());
  leaf->AddComponent<Image>();
  ui.host.Frame();

  const auto& items = UiSystem::Current()->ItemsOf(*ui.canvas);
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].stencilOp, DrawItem::StencilOp::Increment);
  EXPECT_FALSE(items[0].colorWrite);
  EXPECT_EQ(items[1].stencilRef, 1);
  EXPECT_FLOAT_EQ(items[1].tint.a, 0.5f);
  EXPECT_EQ(items[2].stencilOp, DrawItem::StencilOp::Decrement);
  EXPECT_TRUE(items[3].clip);
  EXPECT_EQ(items[3].clipRect, (Rect{490, 910, 100, 100}));
  EXPECT_EQ(ui.canvas->Graphics().size(), 3u);
}

TEST(UiGraphics, DrawItemsNameTheTexturesAndMaterialsTheirGraphicsHaveNow) {
  // A canvas's items are collected once and kept while its graphics stay the same. A graphic whose
  // texture or material is replaced meanwhile (the glyph atlas grown under a text, a new sprite or
  // material on an image) must not leave its item on the old one, which may have been freed.
  Ui ui(1080, 1920);  // scale 1
  auto label = ui.Child("Label");
  Ui::Rt(label).SetSizeDelta({1000, 1000});
  auto text = label->AddComponent<Text>();
  text->SetFontSize(200);
  text->SetText("a");
  auto picture = ui.Child("Picture");
  auto image = picture->AddComponent<Image>();
  image->SetSprite(Sprite::Create(Texture::Create(4, 4), {0, 0, 4, 4}));
  image->material = std::make_shared<Material>();
  ui.host.Frame();
  const auto& items = UiSystem::Current()->ItemsOf(*ui.canvas);
  ASSERT_EQ(items.size(), 2u);
  GlyphAtlas& atlas = UiSystem::Current()->Atlas();
  const std::weak_ptr<Texture> firstAtlas = atlas.texture();
  const std::weak_ptr<Texture> firstPicture = image->sprite->texture;
  const std::weak_ptr<Material> firstMaterial = image->material;

  // Forty glyphs of 99 x 160 pixels do not fit the first atlas of 512 x 512.
  std::string letters;
  for (char32_t c = U'A'; c < U'A' + 40; ++c) letters += Utf8(c);
  text->SetText(letters);
  image->SetSprite(Sprite::Create(Texture::Create(8, 8), {0, 0, 8, 8}));
  image->material = std::make_shared<Material>();
  image->SetDirty();
  ui.host.Frame();
  ASSERT_TRUE(firstAtlas.expired() && firstPicture.expired() && firstMaterial.expired());
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].texture, atlas.texture().get());
  EXPECT_EQ(items[1].texture, image->sprite->texture.get());
  EXPECT_EQ(items[1].material, image->material.get());
  EXPECT_EQ(UiSystem::Current()->LastFrame().canvasesCollected, 0);  // still the same items
}

// A text that needs more room than the glyph atlas has grows it into a new texture; the draw items of
// another canvas, whose texts did not change, then name the new texture, not the freed one.
TEST(UiGraphics, AGrownAtlasReachesTheDrawItemsOfEveryCanvas) {
  Ui ui(1080, 1920);
  ui.Child("Label")->AddComponent<Text>()->SetText("abc");
  auto otherObject = SceneObject::Create("Other");
  otherObject->AddComponent<RectTransform>();
  auto other = otherObject->AddComponent<Canvas>();
  otherObject->AddComponent<CanvasScaler>();
  auto big = SceneObject::Create("Big", &otherObject->transform());
  big->AddComponent<RectTransform>();
  Ui::Rt(big).SetSizeDelta({1000, 1900});
  auto text = big->AddComponent<Text>();
  text->horizontalOverflow = Text::HorizontalWrapMode::Overflow;
  text->SetText("d");
  ui.host.Frame(2);
  GlyphAtlas& atlas = UiSystem::Current()->Atlas();
  const int before = atlas.texture()->width;
  ASSERT_EQ(UiSystem::Current()->ItemsOf(*ui.canvas).at(0).texture, atlas.texture().get());

  // Only the other canvas's text changes, to more large glyphs than the atlas holds.
  text->SetFontSize(200);
  text->SetText("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  ui.host.Frame();
  ASSERT_GT(atlas.texture()->width, before) << "the atlas did not grow";
  EXPECT_EQ(UiSystem::Current()->ItemsOf(*ui.canvas).at(0).texture, atlas.texture().get());
  EXPECT_EQ(UiSystem::Current()->ItemsOf(*other).at(0).texture, atlas.texture().get());
}

TEST(UiGraphics, AnIdleFrameRebuildsNothing) {
  Ui ui;
  auto o = ui.Child("Label");
  o->AddComponent<Text>()->SetText("idle");
  auto image = ui.Child("Picture");
  auto img = image->AddComponent<Image>();
  ui.host.Frame(2);
  ui.host.Frame();
  const auto& counters = UiSystem::Current()->LastFrame();
  EXPECT_EQ(counters.meshesRebuilt, 0);
  EXPECT_EQ(counters.canvasesCollected, 0);
  EXPECT_EQ(counters.layoutsRun, 0);

  img->SetColor({1, 0, 0, 1});
  ui.host.Frame();
  EXPECT_EQ(counters.meshesRebuilt, 1);
  EXPECT_EQ(counters.canvasesCollected, 0);  // same graphics, same order
  EXPECT_EQ(img->Mesh().vertices[0].color, (Color32{255, 0, 0, 255}));
}

TEST(UiGraphics, CameraCanvasSitsAtItsPlaneAndFallsBackToTheScreenWithoutItsCamera) {
  Ui ui(540, 960);
  auto cameraObject = SceneObject::Create("Camera");
  cameraObject->transform().SetPosition({0, 1, -5});
  auto camera = cameraObject->AddComponent<Camera>();
  ui.canvas->renderMode = Canvas::RenderMode::Camera;
  ui.canvas->planeDistance = 10;
  ui.canvas->worldCamera = camera;
  ui.host.Frame();
  Vector3 at = ui.canvasObject->transform().Position();
  EXPECT_NEAR(at.z, 5, 1e-3f);  // ten units before the camera, which looks along +z
  EXPECT_NEAR(at.y, 1, 1e-3f);
  // The canvas spans exactly what the camera sees at that distance.
  float visible = 2 * 10 * std::tan(30 * kDegToRad);
  EXPECT_NEAR(Ui::Rt(ui.canvasObject).GetRect().height * ui.canvasObject->transform().LossyScale().y, visible, 1e-2f);

  camera->SetEnabled(false);
  ui.host.Frame();
  EXPECT_NEAR(ui.canvasObject->transform().Position().x, 270, 1e-3f);  // back on the screen, centred
}
