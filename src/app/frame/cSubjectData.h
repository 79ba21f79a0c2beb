#pragma once
// A subject's message queue, and a plain observer pair that does not involve components.
//
// A message is a command code and an argument array. The array handed in by the sender is kept
// itself (shared, not copied): the sender and every observer that reads it during a delivery see
// the same array. A missing array (null) is kept as missing. Arguments are values of any type
// (std::any); observers test the type they expect with cData::Get<T>. Pass texts as std::string.
//
// Main thread only, except that a job may add to its own subject's queue on a worker before it
// moves to the main thread to send.
#include <any>
#include <deque>
#include <initializer_list>
#include <memory>
#include <vector>

#include "app/frame/qbzDefine.h"

namespace Library::DesignPattern {

class cSubjectData {
 public:
  using ObjectArray = std::vector<std::any>;

  class cData {
   public:
    cData(Library::Common::qbzDefine::eSendType command, std::shared_ptr<ObjectArray> argument)
        : Command(command), Argument(std::move(argument)) {}

    Library::Common::qbzDefine::eSendType Command;
    std::shared_ptr<ObjectArray> Argument;  // may be null (missing)

    // Element i of Argument. std::out_of_range outside the array, or when the array is missing.
    const std::any& Item(int i) const;
    const std::any& operator[](int i) const { return Item(i); }
    // Element i when it exists and holds a T; null otherwise (no error).
    template <class T>
    const T* Get(int i) const {
      if (!Argument || i < 0 || static_cast<std::size_t>(i) >= Argument->size()) return nullptr;
      return std::any_cast<T>(&(*Argument)[static_cast<std::size_t>(i)]);
    }
    int ArgumentCount() const { return Argument ? static_cast<int>(Argument->size()) : 0; }
  };

  // Appends a message keeping the array itself.
  void Add(Library::Common::qbzDefine::eSendType command, std::shared_ptr<ObjectArray> argument);
  // Appends a message with a new array of these values (`{}`: an empty array, not a missing one).
  void Add(Library::Common::qbzDefine::eSendType command, std::initializer_list<std::any> argument);
  int Count() const { return static_cast<int>(m_pData.size()); }
  // The i-th queued message, 0 = oldest. std::out_of_range outside 0..Count()-1.
  cData& Item(int i);
  const cData& Item(int i) const;
  cData& operator[](int i) { return Item(i); }
  const cData& operator[](int i) const { return Item(i); }
  void Clear() { m_pData.clear(); }

  // In the order added. A deque: a message an observer holds stays valid while others are added.
  std::deque<cData> m_pData;
};

class IObserver;

// A plain subject: Attach appends without a duplicate check; Notify calls every observer in order.
class ISubject {
 public:
  virtual ~ISubject() = default;
  void Attach(IObserver* observer) { m_pObserverList.push_back(observer); }
  void Detach(IObserver* observer);  // removes the first occurrence
  void Notify();

  std::vector<IObserver*> m_pObserverList;  // not owned
};

class IObserver {
 public:
  virtual ~IObserver() = default;
  virtual void Notify(ISubject& subject) = 0;
};

}  // namespace Library::DesignPattern
