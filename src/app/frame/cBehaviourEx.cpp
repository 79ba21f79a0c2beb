#include "app/frame/cBehaviourEx.h"

#include <algorithm>

#include "engine/core/SceneObject.h"

using Library::Common::qbzDefine;

ZEFRA_TYPE(cBehaviourEx, engine::Behaviour) {
  type.Operation("SendSubject", &cBehaviourEx::SendSubject)
      .Operation("ClearObserver", &cBehaviourEx::ClearObserver)
      .Operation("AttachObserver", &cBehaviourEx::AttachObserver)
      .Operation("DetachObserver", [](cBehaviourEx& self, engine::Ref<cBehaviourEx> o) { self.DetachObserver(o); })
      .Operation("Notify", &cBehaviourEx::Notify);
}

// Identity, not liveness: a destroyed observer is still the entry it was, and null is null.
bool cBehaviourEx::SameObserver(const engine::Ref<cBehaviourEx>& a, const engine::Ref<cBehaviourEx>& b) {
  return a.Life() == b.Life() && a.Raw() == b.Raw();
}

void cBehaviourEx::AttachObserver(engine::Ref<cBehaviourEx> observer) {
  for (const auto& o : m_lpObserver)
    if (SameObserver(o, observer)) return;
  m_lpObserver.push_back(std::move(observer));
  ++m_nObserverEdits;
}

void cBehaviourEx::DetachObserver(const engine::Ref<cBehaviourEx>& observer) {
  auto it =
      std::find_if(m_lpObserver.begin(), m_lpObserver.end(), [&](const auto& o) { return SameObserver(o, observer); });
  if (it == m_lpObserver.end()) return;
  m_lpObserver.erase(it);
  ++m_nObserverEdits;
}

void cBehaviourEx::ClearObserver() {
  if (m_lpObserver.empty()) return;
  m_lpObserver.clear();
  ++m_nObserverEdits;
}

bool cBehaviourEx::SendSubject() {
  bool result = true;
  const unsigned edits = m_nObserverEdits;
  // Indexes, not iterators: a nested send of this subject, or a change detected below, must not
  // leave a dangling iterator.
  for (std::size_t i = 0; i < m_lpObserver.size(); ++i) {
    if (!IsAlive()) break;
    engine::Ref<cBehaviourEx> observer = m_lpObserver[i];
    cBehaviourEx* target = observer.get();
    if (target == nullptr || !target->sceneObject().IsAlive()) continue;
    const bool answer = target->Notify(engine::Ref<cBehaviourEx>(this));
    result = answer && result;
    if (m_nObserverEdits != edits) throw cObserverListChanged();
  }
  m_pSubjectData.Clear();
  return result;
}

bool cBehaviourEx::Notify(engine::Ref<cBehaviourEx>) { return true; }

void cBehaviourEx::OnRemove() {
  m_pSubjectData.Add(qbzDefine::eSendType::OnRemove, {});
  SendSubject();
}

void cBehaviourEx::OnDestroy() { OnRemove(); }
