/*
 * Implements the message queue's appends and checked reads, and the observer list's removal and
 * delivery. Both Add overloads end in the same deque, and the index readers throw instead of
 * returning a substitute.
 */
#include "app/frame/cSubjectData.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace Library::DesignPattern {

const std::any& cSubjectData::cData::Item(int i) const {
  if (!Argument) throw std::out_of_range("message has no argument array");
  // The sign test comes first, since a negative i cast to size_t would become huge.
  if (i < 0 || static_cast<std::size_t>(i) >= Argument->size())
    throw std::out_of_range("argument index " + std::to_string(i) + " outside 0.." +
                            std::to_string(static_cast<long long>(Argument->size()) - 1));
  return (*Argument)[static_cast<std::size_t>(i)];
}

void cSubjectData::Add(Library::Common::qbzDefine::eSendType command, std::shared_ptr<ObjectArray> argument) {
  m_pData.emplace_back(command, std::move(argument));
}

void cSubjectData::Add(Library::Common::qbzDefine::eSendType command, std::initializer_list<std::any> argument) {
  m_pData.emplace_back(command, std::make_shared<ObjectArray>(argument));
}

cSubjectData::cData& cSubjectData::Item(int i) {
  // Shares the const overload's range check; dropping const is allowed because this object is
  // itself not const.
  return const_cast<cData&>(static_cast<const cSubjectData&>(*this).Item(i));
}

const cSubjectData::cData& cSubjectData::Item(int i) const {
  if (i < 0 || i >= Count())
    throw std::out_of_range("message index " + std::to_string(i) + " outside 0.." + std::to_string(Count() - 1));
  return m_pData[static_cast<std::size_t>(i)];
}

// An observer attached twice stays attached once; an unknown one is ignored.
void ISubject::Detach(IObserver* observer) {
  auto it = std::find(m_pObserverList.begin(), m_pObserverList.end(), observer);
  if (it != m_pObserverList.end()) m_pObserverList.erase(it);
}

void ISubject::Notify() {
  // A copy: an observer may attach or detach while being told.
  auto observers = m_pObserverList;
  // An observer detached during the round is still called from the copy, so it must stay alive
  // until the loop ends.
  for (IObserver* observer : observers)
    if (observer) observer->Notify(*this);
}

}  // namespace Library::DesignPattern
