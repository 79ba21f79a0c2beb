// Subject/observer delivery: order, AND of answers, skipped and destroyed observers, and the
// failure rules.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/frame/cBehaviourEx.h"
#include "engine/core/SceneObject.h"
#include "support/TestHost.h"

using engine::Ref;
using engine::SceneObject;
using Library::Common::qbzDefine;

// An observer whose answer and side effect the test chooses; it records what it saw.
class cProbeObserver : public cBehaviourEx {
  ZEFRA_OBJECT(cProbeObserver)
  bool answer = true;
  // Optional; it runs after the queue was recorded and before the answer is given, so it can
  // throw, change lists or destroy the subject in mid-delivery.
  std::function<void(cBehaviourEx& subject)> action;
  // Per call: the commands queued on the subject at that moment.
  std::vector<std::vector<int>> calls;

  // The commands are copied before the action runs. A message the action adds is therefore missing
  // from this observer's own record and shows up first in the next observer's.
  bool Notify(Ref<cBehaviourEx> subject) override {
    std::vector<int> seen;
    for (int i = 0; i < subject->SubjectData().Count(); ++i)
      seen.push_back(static_cast<int>(subject->SubjectData().Item(i).Command));
    calls.push_back(seen);
    if (action) action(*subject);
    return answer && cBehaviourEx::Notify(subject);
  }
};
ZEFRA_TYPE(cProbeObserver, cBehaviourEx) {}

namespace {

struct Messaging : ::testing::Test {
  Messaging() { host.Start(); }
  // The actions capture the test's locals: they must not run when the scene is torn down.
  ~Messaging() override {
    // By now the locals of the test body are gone, while host still holds the scene. Destroying a
    // subject there sends a removal notice to its observers, so an action left in place would run
    // on dead references. The check skips probes that a test has destroyed.
    for (auto& p : probes)
      if (p) p->action = nullptr;
  }
  template <class T = cProbeObserver>
  Ref<T> Make(const std::string& name) {
    Ref<T> made = SceneObject::Create(name)->AddComponent<T>();
    // The discarded branch is not instantiated for cBehaviourEx, whose Ref need not convert to a
    // probe's Ref; plain subjects have no action to clear.
    if constexpr (std::is_same_v<T, cProbeObserver>) probes.push_back(made);
    return made;
  }
  test::TestHost host;
  std::vector<Ref<cProbeObserver>> probes;
};

constexpr auto kFinished = qbzDefine::eSendType::ConnectFinished;
constexpr auto kError = qbzDefine::eSendType::ConnectError;

TEST_F(Messaging, DeliversInAttachOrderAndAndsTheAnswers) {
  auto subject = Make<cBehaviourEx>("Subject");
  auto a = Make("A"), b = Make("B"), c = Make("C"), gone = Make("Gone");
  std::vector<std::string> order;
  a->action = [&](cBehaviourEx&) { order.push_back("A"); };
  b->action = [&](cBehaviourEx&) { order.push_back("B"); };
  c->action = [&](cBehaviourEx&) { order.push_back("C"); };
  b->answer = false;

  subject->AttachObserver(a);
  subject->AttachObserver(nullptr);
  subject->AttachObserver(gone);
  subject->AttachObserver(b);
  subject->AttachObserver(a);  // already listed
  subject->AttachObserver(c);
  // Six calls leave five entries: A, the null, Gone, B and C. The null takes a place in the list,
  // and the repeated A takes none.
  EXPECT_EQ(subject->m_lpObserver.size(), 5u);
  // Gone is destroyed after it was attached, so SendSubject meets a null entry and a dead one
  // between A and B and has to pass over both.
  engine::Object::DestroyNow(&gone->sceneObject());

  auto args = std::make_shared<Library::DesignPattern::cSubjectData::ObjectArray>();
  args->push_back(std::string("getInfo"));
  subject->SubjectData().Add(kError, args);
  subject->SubjectData().Add(kFinished, {1, true});
  EXPECT_FALSE(subject->SendSubject());  // B said no, and C was still called
  EXPECT_EQ(order, (std::vector<std::string>{"A", "B", "C"}));
  // 12 is ConnectError and 15 is ConnectFinished, in the order they were added. A single inner
  // list for each probe means one call for the whole queue, not one per message.
  for (auto& o : {a, b, c}) EXPECT_EQ(o->calls, (std::vector<std::vector<int>>{{12, 15}}));
  // A finished delivery empties the queue even when the combined answer is false.
  EXPECT_EQ(subject->SubjectData().Count(), 0);
  EXPECT_EQ(args->size(), 1u);  // the sender's array was kept, not copied, and is still its own

  // An empty queue still calls everyone; nobody attached answers true.
  b->answer = true;
  EXPECT_TRUE(subject->SendSubject());
  EXPECT_EQ(a->calls.back(), std::vector<int>{});
  auto lonely = Make<cBehaviourEx>("Lonely");
  lonely->SubjectData().Add(kFinished, {});
  EXPECT_TRUE(lonely->SendSubject());
  EXPECT_EQ(lonely->SubjectData().Count(), 0);
}

TEST_F(Messaging, AMessageAddedByAnObserverReachesTheLaterOnes) {
  auto subject = Make<cBehaviourEx>("Subject");
  auto a = Make("A"), b = Make("B");
  a->action = [](cBehaviourEx& s) { s.SubjectData().Add(kError, {}); };
  subject->AttachObserver(a);
  subject->AttachObserver(b);
  subject->SubjectData().Add(kFinished, {});
  subject->SendSubject();
  EXPECT_EQ(a->calls, (std::vector<std::vector<int>>{{15}}));
  EXPECT_EQ(b->calls, (std::vector<std::vector<int>>{{15, 12}}));
}

TEST_F(Messaging, AnObserversErrorEndsTheDeliveryAndKeepsTheQueue) {
  auto subject = Make<cBehaviourEx>("Subject");
  auto a = Make("A"), b = Make("B");
  a->action = [](cBehaviourEx&) { throw std::runtime_error("observer failed"); };
  subject->AttachObserver(a);
  subject->AttachObserver(b);
  subject->SubjectData().Add(kFinished, {});
  // The exception passes through SendSubject to the sender. B is never called and the message
  // stays queued, since the clearing belongs to a completed delivery.
  EXPECT_THROW(subject->SendSubject(), std::runtime_error);
  EXPECT_TRUE(b->calls.empty());
  EXPECT_EQ(subject->SubjectData().Count(), 1);
}

TEST_F(Messaging, ChangingTheDeliveringSubjectsListIsAnError) {
  struct Case {
    const char* what;
    std::function<void(cBehaviourEx& subject, Ref<cProbeObserver> other)> change;
  };
  const std::vector<Case> cases = {
      {"attach", [](cBehaviourEx& s, Ref<cProbeObserver> o) { s.AttachObserver(o); }},
      {"detach", [](cBehaviourEx& s, Ref<cProbeObserver>) { s.DetachObserver(s.m_lpObserver.back()); }},
      {"clear", [](cBehaviourEx& s, Ref<cProbeObserver>) { s.ClearObserver(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto subject = Make<cBehaviourEx>("Subject");
    auto a = Make("A"), b = Make("B"), extra = Make("Extra");
    a->action = [&](cBehaviourEx& s) { c.change(s, extra); };
    subject->AttachObserver(a);
    subject->AttachObserver(b);
    subject->SubjectData().Add(kFinished, {});
    EXPECT_THROW(subject->SendSubject(), cObserverListChanged);
    EXPECT_TRUE(b->calls.empty());
    EXPECT_EQ(subject->SubjectData().Count(), 1);
    // The action refers to extra, a local of this iteration, while the probe lives on in the scene
    // and may be notified when its subject is removed.
    a->action = nullptr;
  }

  // Another subject's list may change freely during a delivery.
  auto subject = Make<cBehaviourEx>("Subject");
  auto other = Make<cBehaviourEx>("Other");
  auto a = Make("A"), b = Make("B");
  a->action = [&](cBehaviourEx&) { other->AttachObserver(b); };
  subject->AttachObserver(a);
  subject->AttachObserver(b);
  EXPECT_TRUE(subject->SendSubject());
  EXPECT_EQ(b->calls.size(), 1u);
}

TEST_F(Messaging, ADestroyedSubjectSendsOnRemoveAndStopsDelivering) {
  auto subject = Make<cBehaviourEx>("Subject");
  auto a = Make("A"), b = Make("B");
  bool destroyed = false;
  // Destroying the subject from inside its own delivery re-enters this action through the removal
  // notice; the flag is set before DestroyNow so that the second entry returns at once.
  a->action = [&](cBehaviourEx& s) {
    if (destroyed) return;  // the removal notice comes back here too
    destroyed = true;
    engine::Object::DestroyNow(&s.sceneObject());
  };
  subject->AttachObserver(a);
  subject->AttachObserver(b);
  subject->SubjectData().Add(kFinished, {});
  subject->SendSubject();
  // B heard once: the removal notice, sent while the subject went away; the interrupted delivery
  // did not reach it afterwards.
  ASSERT_EQ(b->calls.size(), 1u);
  // The queue still held 15 when the notice was added behind it, so B reads both commands in one
  // call.
  EXPECT_EQ(b->calls[0], (std::vector<int>{15, static_cast<int>(qbzDefine::eSendType::OnRemove)}));
  EXPECT_FALSE(subject);
}

TEST_F(Messaging, RemovalNoticeHasAnEmptyArgumentArray) {
  auto subject = Make<cBehaviourEx>("Subject");
  auto a = Make("A");
  // Starts at -1 so a notice that never came can be told from one with zero arguments. An ASSERT
  // failing inside the action leaves the action alone, so the value stays -1 and the last check
  // fails too.
  int arguments = -1;
  a->action = [&](cBehaviourEx& s) {
    const auto& message = s.SubjectData().Item(0);
    ASSERT_EQ(message.Command, qbzDefine::eSendType::OnRemove);
    ASSERT_TRUE(message.Argument);
    arguments = message.ArgumentCount();
  };
  subject->AttachObserver(a);
  engine::Object::Destroy(&subject->sceneObject());
  host.Frame();
  EXPECT_EQ(arguments, 0);
}

TEST(SubjectData, IndexesOutsideTheQueueOrArrayAreRangeErrors) {
  Library::DesignPattern::cSubjectData data;
  data.Add(kFinished, std::shared_ptr<Library::DesignPattern::cSubjectData::ObjectArray>());
  data.Add(kError, {std::string("url"), 3});
  EXPECT_THROW(data.Item(2), std::out_of_range);
  EXPECT_THROW(data.Item(-1), std::out_of_range);
  EXPECT_THROW(data.Item(0).Item(0), std::out_of_range);  // a missing array
  EXPECT_THROW(data.Item(1).Item(2), std::out_of_range);
  // Get returns a pointer to the stored value, so a type mismatch reads as null instead of
  // throwing; argument 1 holds the int 3.
  EXPECT_EQ(*data.Item(1).Get<std::string>(0), "url");
  EXPECT_EQ(data.Item(1).Get<std::string>(1), nullptr);  // another type
}

}  // namespace
