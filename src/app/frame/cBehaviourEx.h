#pragma once
// The base behaviour of the app's components: a subject (observers and a message queue) and an
// observer (Notify) at once.
//
//   SubjectData().Add(qbzDefine::eSendType::ConnectFinished, {kind, std::any(reply), true});
//   SendSubject();   // each observer's Notify(this), in attach order; then the queue is cleared
//
// Delivery rules (SendSubject):
// - observers are called in attach order; null and destroyed observers are skipped;
// - the delivery stops when this subject itself has been destroyed;
// - the result is the AND of the observers' results (true when nobody was called), and every
//   observer is called whatever earlier ones returned;
// - the queue is cleared after the loop, so every observer sees all messages queued before the
//   send, plus any an earlier observer added;
// - an exception from a Notify ends the delivery: later observers are not called, the queue is
//   kept and the exception passes on;
// - changing this subject's observer list from inside a Notify ends the delivery the same way, with
//   cObserverListChanged;
// - a nested SendSubject of the same subject is not guarded: it delivers and clears the queue.
//
// Observers are held by checked handles only: a subject never keeps them alive and never detaches
// them by itself. When the component is destroyed it sends OnRemove (39) with an empty argument
// array to its observers (OnRemove below). Main thread only.
#include <stdexcept>
#include <vector>

#include "app/frame/cSubjectData.h"
#include "app/frame/qbzDefine.h"
#include "engine/core/Component.h"

// Raised by SendSubject when a Notify changed the delivering subject's observer list.
struct cObserverListChanged : std::logic_error {
  cObserverListChanged() : std::logic_error("observer list changed while the subject was delivering") {}
};

class cBehaviourEx : public engine::Behaviour {
  ZEFRA_OBJECT(cBehaviourEx)

  // Observers in attach order, never the same one twice.
  std::vector<engine::Ref<cBehaviourEx>> m_lpObserver;
  // This subject's queue, for the component's whole life.
  Library::DesignPattern::cSubjectData m_pSubjectData;

  Library::DesignPattern::cSubjectData& SubjectData() { return m_pSubjectData; }
  const Library::DesignPattern::cSubjectData& SubjectData() const { return m_pSubjectData; }

  // Appends unless already listed (same object). A null observer may be attached; it is skipped.
  void AttachObserver(engine::Ref<cBehaviourEx> observer);
  void DetachObserver(const engine::Ref<cBehaviourEx>& observer);
  void ClearObserver();
  bool SendSubject();

  // The observer callback; the base does nothing and answers true. Overrides usually end by
  // returning the base's result.
  virtual bool Notify(engine::Ref<cBehaviourEx> subject);

 protected:
  // Runs when the component is destroyed: queues OnRemove with an empty array and sends it.
  // Overrides end with this base step.
  virtual void OnRemove();
  // Destruction goes through OnRemove; subclasses override that, not this.
  void OnDestroy() final;

 private:
  static bool SameObserver(const engine::Ref<cBehaviourEx>& a, const engine::Ref<cBehaviourEx>& b);
  unsigned m_nObserverEdits = 0;  // bumped at every change of m_lpObserver
};
