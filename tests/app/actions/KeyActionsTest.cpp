// Device keys as events: the back key wins over keys held with it, and a held key repeats.
#include "FsmFixture.h"
#include "app/actions/KeyActions.h"
#include "engine/core/Input.h"

namespace actions_test {
namespace {

using engine::Value;
using KeyActions = FsmFixture;

// The event is only queued; the following Frame() delivers it. A key counts as held until an event
// with pressed set to false is pushed.
void Press(test::TestHost& host, engine::Key key, bool pressed = true) {
  engine::InputEvent e;
  e.type = engine::InputEvent::Type::Key;
  e.key = key;
  e.pressed = pressed;
  host.runtime().PushInput(e);
}

TEST_F(KeyActions, BackIsTestedFirstAndLaterKeysKeepTheirValues) {
  // No state handles the three events, so the machine stays in Keys and each send can be counted
  // as unhandled. Home starts as true to show whether it was written.
  auto& m = Machine(R"(
variables: {Back: bool, Home: {bool: true}, Menu: bool}
events: [BACK, HOME, MENU]
states:
  Keys:
    actions: [{type: VQX_SendEventByMobileKeys, sendEventBack: BACK, storeResultBack: {var: Back}, sendEventHome: HOME,
               storeResultHome: {var: Home}, sendEventMenu: MENU, storeResultMenu: {var: Menu}}]
)");
  Press(host, engine::Key::Back);
  Press(host, engine::Key::Menu);
  // Back wins this frame: it is stored and sent, while Home keeps its true and Menu its false
  // although the menu key is down.
  host.Frame();
  EXPECT_EQ(Unhandled(m, "BACK"), 1);
  EXPECT_EQ(Unhandled(m, "MENU"), 0);
  EXPECT_EQ(Var(m, "Back"), Value(true));
  EXPECT_EQ(Var(m, "Home"), Value(true));
  EXPECT_EQ(Var(m, "Menu"), Value(false));
  // Menu was never released, so letting go of Back is enough for the later keys to be tested. Home
  // is now written as false and MENU is sent.
  Press(host, engine::Key::Back, false);
  host.Frame();
  EXPECT_EQ(Unhandled(m, "MENU"), 1);
  EXPECT_EQ(Var(m, "Back"), Value(false));
  EXPECT_EQ(Var(m, "Home"), Value(false));
  EXPECT_EQ(Var(m, "Menu"), Value(true));
}

TEST_F(KeyActions, OneKeySendsInEveryFrameWhileHeld) {
  auto& m = Machine(R"(
variables: {Held: bool}
events: [MENU]
states:
  Keys:
    actions: [{type: VQX_SendEventByMobileKey, mobileKey: Menu, sendEvent: MENU, storeResult: {var: Held}}]
)");
  host.Frame();
  EXPECT_EQ(Var(m, "Held"), Value(false));
  Press(host, engine::Key::Menu);
  // One press held over three frames gives three events, so the count follows frames and not
  // presses.
  host.Frame(3);
  EXPECT_EQ(Unhandled(m, "MENU"), 3);
  EXPECT_EQ(Var(m, "Held"), Value(true));
  EXPECT_FALSE(m.ActiveState()->actions[0]->IsFinished());
}

}  // namespace
}  // namespace actions_test
