// Controls driven through real pointer events on the virtual clock: animated buttons, scroll
// arrows, endless lists, paging views, long presses and touch filters; and the easing components.
#include <gtest/gtest.h>

#include <cmath>

#include "UiFixture.h"
#include "app/frame/cSystem.h"
#include "app/ui/cAnimatedButton.h"
#include "app/ui/cAnimatedScroll.h"
#include "app/ui/cEasing.h"
#include "app/ui/cInfiniteScroll.h"
#include "app/ui/cScrollViews.h"
#include "app/ui/cTouch.h"
#include "engine/core/Asset.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"

namespace {

using namespace engine;
using engine::TouchPhase;
using uitest::Rt;

// Walks one button through press, release, disable, enable and a sprite change. The steps share
// state: each begins where the last one left the scale and colour, so the order matters.
TEST(cAnimatedButtonTest, ShrinksWhilePressedSpringsBackAndGreysOut) {
  uitest::Screen s;
  auto o = s.Box("Button", {270, 480}, {300, 120});
  auto image = o->AddComponent<Image>();
  image->sprite = Resources::Load<Sprite>("Texture/UI/button");
  image->color = {0.12f, 0.65f, 0.63f, 1};
  auto button = o->AddComponent<Button>();
  auto animated = o->AddComponent<cAnimatedButton>();
  s.host.Frame();
  // The highlight is a child that the component makes itself. It copies the button's sprite, and
  // as child 0 it is drawn before the other children.
  ASSERT_TRUE(animated->m_HighlightChild);
  EXPECT_EQ(o->transform().GetChild(0), &animated->m_HighlightChild->transform()) << "behind the content";
  EXPECT_EQ(animated->m_HighlightChild->GetComponent<Image>()->sprite, image->sprite);

  // The press shrinks the button to 0.86 within the event itself, with no frame in between. It
  // also sets the static cursor flag, which the release must clear.
  s.Pointer(TouchPhase::Began, {270, 480});
  EXPECT_NEAR(o->transform().LocalScale().x, 0.86f, 1e-5f);
  EXPECT_TRUE(cSystem::m_OnCursor);
  s.Pointer(TouchPhase::Ended, {270, 480});
  EXPECT_FALSE(cSystem::m_OnCursor);
  s.Seconds(0.1);
  EXPECT_GT(std::fabs(o->transform().LocalScale().x - 1), 0.001f) << "still springing";
  // 0.1 s and 0.45 s make 0.55 s since the release. By then the spring must have ended on exactly
  // 1, not merely close to it, or repeated presses would leave the button slightly off its size.
  s.Seconds(0.45);
  EXPECT_FLOAT_EQ(o->transform().LocalScale().x, 1.0f);

  // Off during a spring-back: snaps back, greys out; on again: the original colour.
  s.Pointer(TouchPhase::Began, {270, 480});
  // No frame runs between this release and the switch to off, so the spring-back is still under
  // way when the component sees the change.
  s.Pointer(TouchPhase::Ended, {270, 480});
  button->interactable = false;
  s.host.Frame();
  EXPECT_FLOAT_EQ(o->transform().LocalScale().x, 1.0f);
  EXPECT_EQ(image->color, cAnimatedButton::DISABLED_COLOR);
  EXPECT_FALSE(animated->m_HighlightChild->ActiveSelf());
  s.Pointer(TouchPhase::Began, {270, 480});
  EXPECT_FLOAT_EQ(o->transform().LocalScale().x, 1.0f) << "a button that is off does not shrink";
  s.Pointer(TouchPhase::Ended, {270, 480});
  button->interactable = true;
  s.host.Frame();
  // The tint must come back exactly as it was set before the button went off, so the component has
  // to keep the original colour rather than work it out from the grey one.
  EXPECT_EQ(image->color, (Color{0.12f, 0.65f, 0.63f, 1}));

  // A new sprite reaches the highlight in the same frame.
  auto card = Resources::Load<Sprite>("Texture/UI/card");
  image->SetSprite(card);
  s.host.Frame();
  EXPECT_EQ(animated->m_HighlightChild->GetComponent<Image>()->sprite, card);
}

// Covers a button whose own size says nothing: the highlight must get its size from the grid, and
// here it goes after the content instead of before it.
TEST(cAnimatedButtonTest, AZeroSizedButtonInAGridTakesTheCellSize) {
  uitest::Screen s;
  auto grid = s.Box("Grid", {270, 480}, {500, 500});
  grid->AddComponent<GridLayoutGroup>()->cellSize = {160, 90};
  auto o = SceneObject::Create("Cell", &grid->transform());
  // With a size of zero here, the 160 x 90 expected below can come only from the grid's cell size.
  o->AddComponent<RectTransform>()->SetSizeDelta({0, 0});
  o->AddComponent<Image>();
  o->AddComponent<Button>();
  auto animated = o->AddComponent<cAnimatedButton>();
  // Gives the cell some content, so that the check for the last child can tell a highlight above
  // the content from one behind it.
  SceneObject::Create("Label", &o->transform())->AddComponent<RectTransform>();
  s.host.Frame(2);
  EXPECT_EQ(Rt(animated->m_HighlightChild).SizeDelta(), (Vector2{160, 90}));
  EXPECT_EQ(o->transform().GetChild(o->transform().ChildCount() - 1), &animated->m_HighlightChild->transform())
      << "drawn above the content";
}

// A vertical scroll view of `count` items 100 high in a 540 x 400 view at the screen's centre.
struct ListScreen : uitest::Screen {
  // Filled by Build, which therefore has to run before List or any use of these references.
  Ref<SceneObject> view, content;
  Ref<ScrollRect> scroll;
  // Builds the view and an empty content object. The caller gets the view as its own type, while
  // `scroll` keeps it as a plain ScrollRect for checks that need nothing more.
  template <class View = ScrollRect>
  Ref<View> Build(bool horizontal = false) {
    view = Box("View", {270, 480}, {540, 400});
    // Nearly invisible, but it gives the view a graphic for pointer events to land on.
    view->AddComponent<Image>()->color = {1, 1, 1, 0.01f};
    auto v = view->AddComponent<View>();
    scroll = v;
    v->horizontal = horizontal;
    v->vertical = !horizontal;
    // Unrestricted movement lets the content pass both ends, which endless lists need. With
    // inertia off as well, the content stops where the pointer lets go, so drag lengths translate
    // directly into content positions.
    v->movementType = ScrollRect::MovementType::Unrestricted;
    v->inertia = false;
    content = SceneObject::Create("Content", &view->transform());
    auto rt = content->AddComponent<RectTransform>();
    // Anchors and pivot at the top left put the content at 0 when it is at its start; moving it up
    // by 250 makes its anchored y 250.
    rt->SetAnchorMin({0, 1});
    rt->SetAnchorMax({0, 1});
    rt->SetPivot({0, 1});
    rt->SetSizeDelta({540, 100});
    v->content = rt;
    return v;
  }
  // Puts one 100 x 100 template under the content and a list that makes `copies` items from it.
  // Needs a content object from Build, and any item controller must already be on it.
  Ref<cInfiniteScroll> List(int copies, bool horizontal = false) {
    auto item = SceneObject::Create("Item", &content->transform());
    auto rt = item->AddComponent<RectTransform>();
    rt->SetAnchorMin({0, 1});
    rt->SetAnchorMax({0, 1});
    rt->SetPivot({0, 1});
    rt->SetSizeDelta({100, 100});
    content->SetActive(false);  // as from scene data: the fields are set before the set-up
    auto list = content->AddComponent<cInfiniteScroll>();
    list->m_ItemBase = rt;
    list->m_InstantateItemCount = copies;
    list->m_Direction = horizontal ? cInfiniteScroll::eDirection::Horizontal : cInfiniteScroll::eDirection::Vertical;
    // Activation starts the list's set-up, so the template, the number of copies and the direction
    // all have to be in place by now.
    content->SetActive(true);
    return list;
  }
};

// Follows a five-item list forward by one recycle, back again, and then past its start. The
// listener records the index and the copy's name, which shows that an existing copy is reused and
// no new one is made.
TEST(cInfiniteScrollTest, DragsRecycleOneCopyPerPitch) {
  ListScreen s;
  s.Build();
  auto list = s.List(5);
  std::vector<std::pair<int, std::string>> updates;
  list->m_OnUpdateItem.AddListener(&s, [&](int index, Ref<SceneObject> o) { updates.emplace_back(index, o->name); });
  s.host.Frame();
  ASSERT_EQ(list->m_ItemList.size(), 5u);
  EXPECT_EQ(list->m_ItemList[0]->sceneObject().name, "0");
  EXPECT_EQ(list->ItemScale(), 100);
  // A move of 250 over a pitch of 100 recycles one copy: \"0\" leaves the front and returns as
  // index 5, behind 1 to 4, at y = -5 * 100 = -500.
  s.Drag({270, 380}, {270, 630}, 10, true);  // the content moves up by 250: forward
  s.host.Frame();
  ASSERT_EQ(updates.size(), 1u) << Rt(s.content).AnchoredPosition().y << " " << list->AnchoredPosition();
  EXPECT_EQ(updates[0], (std::pair<int, std::string>{5, "0"}));
  EXPECT_EQ(list->Index(), 1);
  EXPECT_EQ(list->m_ItemList.back()->AnchoredPosition().y, -500);
  // The same distance back undoes the recycle: copy \"0\" returns to the front with index 0.
  s.Drag({270, 630}, {270, 380}, 10, true);
  s.host.Frame();
  ASSERT_EQ(updates.size(), 2u);
  EXPECT_EQ(updates[1], (std::pair<int, std::string>{0, "0"}));
  EXPECT_EQ(list->Index(), 0);
  s.Drag({270, 380}, {270, 600}, 10, true);  // past the start: the list runs into negative indexes
  // 220 up and then 250 down leaves the content 30 before its start.
  s.Drag({270, 380}, {270, 130}, 10, true);
  s.host.Frame();
  EXPECT_LT(list->Index(), 0);
}

// Eight items shown through nine copies: the controller sets the content's length, stops the list
// at index 0 and switches off copies without an item.
TEST(cInfiniteScrollTest, ALimitedListStopsAtZeroAndHidesItemsPastTheEnd) {
  ListScreen s;
  s.Build();
  // Added before the list, so that it is already on the content when the list sets itself up on
  // activation.
  s.content->AddComponent<cItemControllerLimited>()->m_Max = 8;
  auto list = s.List(9);
  s.host.Frame();
  // 8 items of 100 each; the ninth copy adds nothing to the length.
  EXPECT_EQ(Rt(s.content).SizeDelta().y, 800);
  auto hidden = [&] {
    int n = 0;
    for (auto& item : list->m_ItemList) n += item->sceneObject().ActiveSelf() ? 0 : 1;
    return n;
  };
  EXPECT_EQ(hidden(), 1) << "the ninth copy shows index 8, past the end";
  s.Drag({270, 670}, {270, 290}, 10, true);  // backwards from index 0: nothing recycles
  s.Seconds(1);
  EXPECT_EQ(list->Index(), 0);
  s.Drag({270, 290}, {270, 670}, 10, true);
  s.Drag({270, 290}, {270, 670}, 10, true);  // forward to the end of the content
  s.Seconds(1);
  ASSERT_GE(list->Index(), 2);
  // The nine copies show Index to Index + 8, and the last valid index is 7, so Index + 1 of them
  // are hidden. At Index 2 they show 2 to 10, and 8, 9 and 10 are off: 2 + 9 - 8 = 3.
  EXPECT_EQ(hidden(), list->Index() + 9 - 8);
}

// The other side of the length rule: 3 items of 100 make 300, less than the view's 400, so the
// content gets 0 and not 300.
TEST(cInfiniteScrollTest, ALimitedListThatFitsLeavesItsContentAtZero) {
  ListScreen small;
  small.Build();
  small.content->AddComponent<cItemControllerLimited>()->m_Max = 3;
  small.List(3);
  small.host.Frame();
  EXPECT_EQ(Rt(small.content).SizeDelta().y, 0) << "items that fit inside the view leave the content at 0";
}

// Covers the tips list's fixed set of three pages, its sliding by button, its refusal of input
// during a slide, and its paging by itself.
TEST(cTipsScrollTest, ShowsTheThreeTipsAndSlidesAPageAtATime) {
  ListScreen s;
  s.Build(true);
  auto item = SceneObject::Create("Page", &s.content->transform());
  // The page width is the pitch here, so one slide is expected to move the content by 1000.
  item->AddComponent<RectTransform>()->SetSizeDelta({1000, 400});
  auto tip = SceneObject::Create("Tip", &item->transform());
  tip->AddComponent<RectTransform>();
  tip->AddComponent<Image>();
  s.content->SetActive(false);
  auto tips = s.content->AddComponent<cTipsScroll>();
  tips->m_ItemBase = engine::RefCast<RectTransform>(Ref<Transform>(&item->transform()));
  tips->m_Direction = cInfiniteScroll::eDirection::Horizontal;
  s.content->SetActive(true);
  // Read with no frame in between: activation alone has to have made the copies. The number of
  // copies was never set, so the three come from the component.
  ASSERT_EQ(tips->m_ItemList.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    auto image = tips->GetItem(i)->sceneObject().transform().GetChild(0)->sceneObject().GetComponent<Image>();
    EXPECT_EQ(image->sprite, Resources::Load<Sprite>("Texture/Tips/tips_" + std::to_string(i + 1)));
  }
  // The local position includes the offset of the content's anchor, so slides are measured from
  // this value and not from 0.
  const float x0 = s.content->transform().LocalPosition().x;
  tips->PushRight();
  s.Seconds(0.5);
  tips->PushLeft();  // ignored while sliding
  // 1.1 s after PushRight the slide is over. Had PushLeft been queued or obeyed, the content would
  // not rest exactly one page to the left.
  s.Seconds(0.6);
  EXPECT_FLOAT_EQ(s.content->transform().LocalPosition().x, x0 - 1000);
  s.Seconds(5.3);  // rests 5 s, then pages by itself
  EXPECT_LT(s.content->transform().LocalPosition().x, x0 - 1000);
}

// Covers how a release picks its boundary, then page moves by call, a page move interrupted by a
// tap, and the wrapping of the index. Positions are negative here: moving the content up makes
// AnchoredPosition fall.
TEST(cScrollRectFixedTest, SwipesMoveOneItemAndSlowDragsSettleOnTheNearest) {
  ListScreen s;
  auto fixed = s.Build<cScrollRectFixed>();
  auto list = s.List(9);
  s.host.Frame();
  // A quick swipe of 60 settles one item on, however short.
  s.Drag({270, 480}, {270, 540}, 3, true);
  s.Seconds(0.7);
  EXPECT_NEAR(fixed->AnchoredPosition(), -100, 0.5f);
  // Slowly to 260 more: the nearer boundary, 300 further on.
  s.Pointer(TouchPhase::Began, {270, 300});
  // Thirty small moves of 6 make a slow drag of 180 from -100 to -280. No swipe is recognised, so
  // the release settles on the nearest multiple of 100, which is -300.
  for (int i = 1; i <= 30; ++i) s.Pointer(TouchPhase::Moved, {270, 300 + 180.0f * static_cast<float>(i) / 30});
  s.Pointer(TouchPhase::Ended, {270, 480});
  s.Seconds(0.7);
  EXPECT_NEAR(fixed->AnchoredPosition(), -300, 0.5f);
  EXPECT_FALSE(fixed->IsSwipe);
  // The view's index wraps at the nine items, while the list's own index may run on.
  EXPECT_EQ(fixed->Index(), list->Index() % 9);

  fixed->PagingReverse();  // one pitch further from the start
  s.Seconds(0.7);
  EXPECT_NEAR(fixed->AnchoredPosition(), -400, 0.5f);
  // PagingForward raises the position, back towards the start of the list, and PagingReverse
  // lowers it.
  fixed->PagingForward();
  s.Seconds(0.7);
  EXPECT_NEAR(fixed->AnchoredPosition(), -300, 0.5f);
  // A tap stops a page move where it is; the paging operations still work afterwards.
  fixed->PagingForward();
  // Three frames are enough to leave -300 but not to reach -200, so the tap catches the content
  // between two boundaries. The asserts below make sure of that before the next page is tried.
  s.host.Frame(3);
  s.Pointer(TouchPhase::Began, {270, 480});
  s.Pointer(TouchPhase::Ended, {270, 480});
  const float stopped = fixed->AnchoredPosition();
  ASSERT_GT(stopped, -299.5f);
  ASSERT_LT(stopped, -200.5f);
  fixed->PagingForward();
  s.Seconds(0.7);
  // A page must end on a boundary even when it starts off one; the second check shows that it
  // really moved on from where the tap stopped it.
  EXPECT_NEAR(std::fmod(fixed->AnchoredPosition(), 100.0f), 0, 0.5f);
  EXPECT_GT(fixed->AnchoredPosition(), stopped + 0.5f);
  // An index before the start must wrap to the last of the nine items, -1 to 8, and not stay
  // negative as a plain % would leave it.
  list->m_CurrentItemNo = -1;
  EXPECT_EQ(fixed->Index(), 8);
}

TEST(cScrollRectFixedTest, PagesLandOnItemBoundariesAtLeastAPitchAwayEitherWay) {
  ListScreen s;
  auto fixed = s.Build<cScrollRectFixed>();
  s.List(9);
  s.host.Frame();
  struct Case {
    float from;
    bool forward;
    float to;
  };
  // From a boundary one pitch either way; from between boundaries (a page stopped by a tap) to the
  // boundary beyond the nearest one in the direction of the page.
  const Case cases[] = {{-300, true, -200}, {-300, false, -400}, {-250, false, -400}, {-380, false, -500},
                        {-380, true, -200}, {280, false, 100},   {280, true, 400},    {0, false, -100}};
  for (const auto& c : cases) {
    // Each case sets its own start, so none depends on where the last one ended. From -380,
    // forward passes -300 and lands on -200, since -300 is only 80 away; reverse passes -400 and
    // lands on -500.
    fixed->SetAnchoredPosition(c.from);
    if (c.forward)
      fixed->PagingForward();
    else
      fixed->PagingReverse();
    s.Seconds(0.7);
    EXPECT_NEAR(fixed->AnchoredPosition(), c.to, 0.5f) << c.from << (c.forward ? " forward" : " reverse");
  }
}

// Covers paging by timer with its wrap from the last page to the first, then swipes below and
// above the length that turns a page.
TEST(cScrollRectSnapTest, AutoPagesAndSwipesBetweenPages) {
  ListScreen s;
  auto snap = s.Build<cScrollRectSnap>(true);
  snap->m_Pages = {3, 1};
  // Three pages of the view's width, 3 * 540. The content can travel 1620 - 540 = 1080, so the
  // pages lie at normalized positions 0, 0.5 and 1.
  Rt(s.content).SetSizeDelta({1620, 400});
  std::vector<int> seen;
  snap->AddIndexChangedCallBack(&s, [&](Library::Common::Point p) { seen.push_back(p.m_X); });
  snap->m_AutoPagingTime = {1, 0};
  snap->m_PagingTime = {1, 0};
  s.host.Frame();
  snap->m_PageValue = {0.5f, 0};
  s.Seconds(3.2);
  // One page a second gives three changes in 3.2 s: 0 to 1, 1 to 2, and from the last page round
  // to 0.
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 0}));
  // Zero switches the timer off; otherwise it would turn pages during the waits and swipes that
  // follow.
  snap->m_AutoPagingTime = {0, 0};
  s.Seconds(1);
  EXPECT_NEAR(snap->HorizontalNormalizedPosition(), 0, 0.01f);
  seen.clear();
  s.Drag({400, 480}, {380, 480}, 2, true);  // shorter than the swipe radius: same page, still reported
  EXPECT_EQ(seen, (std::vector<int>{0}));
  // 100 to the left is long enough to turn the page. Page 1 lies at 540 / 1080 = 0.5.
  s.Drag({400, 480}, {300, 480}, 2, true);
  EXPECT_EQ(snap->Index().m_X, 1);
  s.Seconds(1.5);
  EXPECT_NEAR(snap->HorizontalNormalizedPosition(), 0.5f, 0.01f);
}

// Records the bar's alpha once a frame, so the indexes below count frames since the bar was
// enabled, starting from 0.
TEST(cScrollViewTest, FadesTheBarInHoldsItAndFadesOut) {
  uitest::Screen s;
  auto o = s.Box("View", {270, 480}, {100, 100});
  auto bar = s.Box("Bar", {0, 0}, {10, 100}, &o->transform());
  auto image = bar->AddComponent<Image>();
  auto view = o->AddComponent<cScrollView>();
  view->scrollBar = bar;
  s.host.Frame();
  view->EnableScrollBar();
  std::vector<float> alphas;
  for (int i = 0; i < 40; ++i) {
    s.host.Frame();
    alphas.push_back(image->color.a);
    if (i == 10) view->EnableScrollBar();  // while shown: no restart
  }
  // The fade-in adds 0.2 a frame: 0.8 on the fourth frame, full on the fifth.
  EXPECT_FLOAT_EQ(alphas[3], 0.8f);
  EXPECT_FLOAT_EQ(alphas[4], 1.0f);
  EXPECT_FLOAT_EQ(alphas[30], 1.0f);
  // The bar is gone by here even though it was enabled again at frame 10, so that call did not
  // lengthen the hold either.
  EXPECT_NEAR(alphas[35], 0.0f, 1e-5f);
}

// The scroll callback is called by hand in both states: at rest it puts the view back to the top,
// during a drag it must leave the position alone.
TEST(ScrollControllerTest, PinsTheViewToItsTopUnlessDragged) {
  ListScreen s;
  s.Build();
  Rt(s.content).SetSizeDelta({540, 1000});
  auto pin = s.view->AddComponent<ScrollController>();
  s.host.Frame();
  s.scroll->SetVerticalNormalizedPosition(0.5f);
  pin->OnChangedScrollPosition({0, 0.5f});
  EXPECT_FLOAT_EQ(s.scroll->VerticalNormalizedPosition(), 1);
  // The last argument leaves the pointer down, so the drag is still going on when the callback
  // runs; the release comes separately below.
  s.Drag({270, 400}, {270, 600}, 4, false);
  EXPECT_EQ(pin->state, ScrollController::ScrollState::BeginDrag);
  pin->OnChangedScrollPosition({0, 0.5f});
  EXPECT_LT(s.scroll->VerticalNormalizedPosition(), 1);
  s.Pointer(TouchPhase::Ended, {270, 600});
  s.host.Frame(2);
  EXPECT_EQ(pin->state, ScrollController::ScrollState::Wait);
}

// Arrows show only where there is something to scroll to: none upwards at the top, and none at all
// once every row fits.
TEST(cAnimatedScrollBarTest, ShowsOnlyUsefulArrowsAndStepsOnClicks) {
  ListScreen s;
  s.Build();
  auto bar = s.view->AddComponent<cAnimatedScrollBar>();
  Rt(s.content).SetSizeDelta({540, 1000});
  for (int i = 0; i < 10; ++i) SceneObject::Create("Row", &s.content->transform())->AddComponent<RectTransform>();
  bar->m_ScrollObjSize = 100;
  bar->m_ScrollWidth = 120;
  bar->m_DrawMax = 4;
  auto up = s.Box("Up", {270, 700}, {80, 80});
  auto down = s.Box("Down", {270, 260}, {80, 80});
  for (auto& arrow : {up, down}) {
    arrow->AddComponent<Image>();
    arrow->AddComponent<Button>();
    arrow->AddComponent<cAnimatedScrollButton>();
  }
  bar->m_First = up;
  bar->m_Last = down;
  s.scroll->SetVerticalNormalizedPosition(1);
  s.host.Frame(2);
  EXPECT_FALSE(up->ActiveSelf());
  EXPECT_TRUE(down->ActiveSelf());
  bar->OnScrollDown();
  bar->OnScrollDown();  // quick clicks add up
  s.Seconds(0.4);
  // The content can travel 1000 - 400 = 600. Two clicks of 120 make 240, so the position goes from
  // 1 to 1 - 240 / 600 = 0.6. A second click measured from the moving position would fall short of
  // that.
  EXPECT_NEAR(s.scroll->VerticalNormalizedPosition(), 1 - 2 * 120.0f / 600, 0.01f);
  EXPECT_TRUE(up->ActiveSelf());
  bar->m_DrawMax = 10;
  s.host.Frame();
  EXPECT_FALSE(up->ActiveSelf());
  EXPECT_FALSE(down->ActiveSelf());
}

// Each callback adds one letter to the log, so the checks can read both which events came and in
// what order.
TEST(cLongPressTest, HeldPressesCompleteAndDragsCancel) {
  uitest::Screen s;
  auto o = s.Box("Touch", {270, 480}, {400, 400});
  o->AddComponent<Image>();
  auto press = o->AddComponent<cLongPress>();
  std::string log;
  press->AddEvent(cLongPress::eCallBackType::Start, {&s, [&] { log += 'S'; }});
  press->AddEvent(cLongPress::eCallBackType::Update, {&s, [&] { log += 'u'; }});
  press->AddEvent(cLongPress::eCallBackType::Complete, {&s, [&] { log += 'C'; }});
  press->AddEvent(cLongPress::eCallBackType::Release, {&s, [&] { log += 'R'; }});
  // 4 lies outside the four callback types: the lookup has to give null, and adding an event for
  // it must be tolerated.
  EXPECT_EQ(press->GetCallBackInfo(static_cast<cLongPress::eCallBackType>(4)), nullptr);
  press->AddEvent(static_cast<cLongPress::eCallBackType>(4), {&s, [&] { log += '?'; }});

  s.Pointer(TouchPhase::Began, {270, 480});
  s.Seconds(1.2);
  s.Pointer(TouchPhase::Ended, {270, 480});
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), 'S');
  // An update comes directly before completion, and although the press is held on afterwards,
  // completion is reported once.
  EXPECT_NE(log.find("uC"), std::string::npos);
  EXPECT_EQ(log.back(), 'R');
  EXPECT_EQ(std::count(log.begin(), log.end(), 'C'), 1);

  log.clear();
  s.Pointer(TouchPhase::Began, {270, 480});
  s.Seconds(0.5);
  // 0.5 s is too short to complete, but the release is still reported.
  s.Pointer(TouchPhase::Ended, {270, 480});
  EXPECT_EQ(log.find('C'), std::string::npos);
  EXPECT_EQ(log.back(), 'R');

  // A drag either way cancels completion and release; a tremble inside the tolerance does not.
  for (Vector2 to : {Vector2{255, 480}, Vector2{270, 495}, Vector2{276, 474}}) {
    log.clear();
    s.Pointer(TouchPhase::Began, {270, 480});
    press->OnDragPos(to);
    s.Seconds(1.2);
    s.Pointer(TouchPhase::Ended, {270, 480});
    // The tolerance is 10 on each axis by itself. {255, 480} is 15 off in x and cancels; {276,
    // 474} is 6 off on both axes and does not.
    const bool cancelled = std::fabs(to.x - 270) >= 10 || std::fabs(to.y - 480) >= 10;
    EXPECT_EQ(log.find('C') == std::string::npos, cancelled) << to.x << "," << to.y;
    EXPECT_EQ(log.back() != 'R', cancelled);
  }
}

// Front covers Back completely, so which of the two records the touch position shows where a tap
// went.
TEST(TouchFiltersTest, IgnoredGraphicsLetTouchesThroughAndForcedHitsAlwaysLand) {
  uitest::Screen s;
  auto back = s.Box("Back", {270, 480}, {400, 400});
  back->AddComponent<Image>();
  auto front = s.Box("Front", {270, 480}, {400, 400});
  front->AddComponent<Image>();
  auto backPress = back->AddComponent<cLongPress>();
  auto frontPress = front->AddComponent<cLongPress>();
  auto ignore = front->AddComponent<cIgnoreTouch>();
  s.host.Tap({270, 480});
  EXPECT_FALSE(frontPress->IsPressed || frontPress->m_TouchPos != Vector2{});
  EXPECT_EQ(backPress->m_TouchPos, (Vector2{270, 480}));
  // Removed at once, not at the end of the frame, so the next tap already lands on Front.
  Object::DestroyNow(ignore);
  s.host.Tap({271, 481});
  EXPECT_EQ(frontPress->m_TouchPos, (Vector2{271, 481}));

  auto panel = s.Box("Panel", {270, 480}, {10, 10});
  auto bounds = panel->AddComponent<SetCanvasBounds>();
  bounds->panel = engine::RefCast<RectTransform>(Ref<Transform>(&panel->transform()));
  // The anchors are set by the time this frame ends; on this screen the panel is stretched over
  // the full canvas, whatever its 10 x 10 size was.
  s.host.Frame();
  EXPECT_EQ(Rt(panel).AnchorMin(), (Vector2{0, 0}));
  EXPECT_EQ(Rt(panel).AnchorMax(), (Vector2{1, 1}));

  // Has no parent, rect or graphic, so an ordinary hit test could not find it. {5, 5} also lies
  // outside the other boxes.
  auto everywhere = SceneObject::Create("Everywhere");
  everywhere->AddComponent<cForceRaycaster>();
  everywhere->AddComponent<cLongPress>();
  s.host.Tap({5, 5});
  EXPECT_EQ(everywhere->GetComponent<cLongPress>()->m_TouchPos, (Vector2{5, 5}));

  auto active = front->AddComponent<cObjectActive>();
  active->SetObjectActive(0);
  EXPECT_FALSE(front->ActiveSelf());
}

// Covers three separate easing components; each has its own object, so tween counts do not mix.
TEST(EasingTest, SlidesScalesAndBlinks) {
  uitest::Screen s;
  auto o = s.Box("Slide", {270, 480}, {100, 100});
  auto slide = o->AddComponent<cEasingPosition>();
  slide->m_To = {100, 50};
  slide->EasingOut();  // right after creation: already at the start
  // Easing to a place the object is already in must not start a tween.
  EXPECT_EQ(engine::Tweens::Count(*o), 0);
  slide->EasingIn();
  s.Seconds(0.7);
  EXPECT_TRUE(slide->IsEasingInFinish);
  // The box sits at the screen's centre, which is local position 0, so m_To is reached as it
  // stands and easing out returns to 0.
  EXPECT_EQ(o->transform().LocalPosition(), (Vector3{100, 50, 0}));
  slide->EasingOut();
  s.Seconds(0.7);
  EXPECT_TRUE(slide->IsEasingOutFinish);
  EXPECT_EQ(o->transform().LocalPosition(), (Vector3{0, 0, 0}));

  auto hidden = s.Box("Hidden", {0, 0}, {10, 10});
  auto scale = hidden->AddComponent<cEasingScale>();
  scale->m_From = 1;
  // The current scale differs from the start value, so there is a way to go and a tween is
  // expected even on an inactive object.
  scale->m_Now = 2;
  hidden->SetActive(false);
  scale->EasingOut();  // the scale does not check activity
  EXPECT_EQ(engine::Tweens::Count(*hidden), 1);

  auto blink = s.Box("Blink", {270, 200}, {100, 100});
  auto image = blink->AddComponent<Image>();
  auto fade = blink->AddComponent<cAlphaTween>();
  fade->m_AwakeAlpha = 0.2f;
  s.host.Frame();
  EXPECT_NEAR(image->color.a, 0.2f, 0.05f);
  s.Seconds(0.5);
  // Each half of the cycle takes about 0.5 s for a change of 0.8, on average 1.6 a second, so the
  // tolerance of 0.08 allows for about 0.05 s of timing.
  EXPECT_NEAR(image->color.a, 1.0f, 0.08f);
  s.Seconds(0.5);
  EXPECT_NEAR(image->color.a, 0.2f, 0.08f) << "ping-pong: back again";
  int completes = 0;
  fade->AttachFadeCompleteEvent(Library::UI::cCallback{&s, [&] { ++completes; }});
  const float now = fade->m_fNow;
  // Forcing the end reports completion once.
  fade->ForceFadeFinish();
  EXPECT_EQ(completes, 1);
  EXPECT_EQ(fade->m_fNow, now) << "a looping fade keeps its alpha";
  fade->SetAlpha(*image, 0.9f);
  EXPECT_EQ(image->color.a, now) << "SetAlpha writes the current alpha, not its argument";
  fade->Fade(0);
  // A fade of zero leaves no tween running on the object, including the looping one.
  EXPECT_EQ(engine::Tweens::Count(*blink), 0);
  fade->Fade(1.5f);
  // Targets above 1 are clamped, so 1.5 becomes a full alpha.
  EXPECT_EQ(fade->m_fTo, 1.0f);
}

}  // namespace
