#pragma once
// A singleton that is also a keyed, reference-counted cache of objects of type Base under keys of
// type RTTI. A derived class says how objects are made (Creator), destroyed (Deletor) and matched
// (Checker), and how keys compare (EqualKey). Entries are kept, and walked, in insertion order; keys
// are unique under EqualKey. Main thread only.
//
// Base must be default-constructible (its default is "no object": a null pointer or empty handle)
// and comparable with ==.
#include <exception>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/frame/Debug.h"
#include "app/frame/cSingleton.h"

namespace Library::DesignPattern {

template <class Base, class RTTI, class T>
class cFlyweight : public cSingleton<T> {
 public:
  struct sInfo {
    Base Object{};
    int Count = 0;
  };

  // Entries in insertion order.
  std::vector<std::pair<RTTI, sInfo>> mInfos;

  int Count() const { return static_cast<int>(mInfos.size()); }
  std::vector<RTTI> Keys() const {
    std::vector<RTTI> keys;
    keys.reserve(mInfos.size());
    for (const auto& [key, info] : mInfos) keys.push_back(key);
    return keys;
  }

  // The shared object for a key, counting one more reference. A new entry (count 1) exists before
  // Creator runs: when Creator throws, the entry stays with no object and the exception passes on.
  Base GetValue(const RTTI& key) {
    if (sInfo* info = Find(key)) {
      ++info->Count;
      return info->Object;
    }
    mInfos.emplace_back(key, sInfo{Base{}, 1});
    const std::size_t index = mInfos.size() - 1;
    Base made = Creator(key);
    // Creator may itself have touched the cache; the entry is found again by position only when it
    // is still the one inserted above.
    if (index < mInfos.size() && EqualKey(mInfos[index].first, key)) {
      mInfos[index].second.Object = made;
    } else if (sInfo* info = Find(key)) {
      info->Object = made;
    }
    return made;
  }

  // A fresh object from Creator, not entered in the cache.
  Base CreateValue(const RTTI& key) { return Creator(key); }

  // Enters an object made elsewhere; nothing when the key is already present.
  void RegisterValue(Base& obj, const RTTI& key) {
    if (Find(key)) return;
    mInfos.emplace_back(key, sInfo{obj, 1});
  }

  // Drops one reference; when none is left, or when forced, destroys the object (Deletor) and then
  // removes its entry. The entry is still in the cache while Deletor runs; when Deletor throws, it
  // stays there (with the dropped count) and the exception passes on. An object that is not in the
  // cache is ignored.
  void Release(Base& obj, bool bForceDelete) {
    for (std::size_t i = 0; i < mInfos.size(); ++i) {
      sInfo& info = mInfos[i].second;
      if (IsNull(info.Object) || !(info.Object == obj)) continue;
      --info.Count;
      if (info.Count > 0 && !bForceDelete) return;
      // Deletor may null the object it is given (a destroyed handle) and may change the cache: the
      // entry is found again by its key, which is unique.
      const RTTI key = mInfos[i].first;
      Base doomed = info.Object;
      Deletor(doomed);
      for (std::size_t j = 0; j < mInfos.size(); ++j) {
        if (!EqualKey(mInfos[j].first, key)) continue;
        mInfos[j].second.Count = 0;
        mInfos.erase(mInfos.begin() + static_cast<std::ptrdiff_t>(j));
        break;
      }
      return;
    }
  }

  // Destroys every cached object in entry order, each entry still in the cache while its Deletor
  // runs, then empties the cache. One Deletor that throws does not spare the others: every entry is
  // destroyed and removed, and the first exception then passes on. Derived classes extend it.
  virtual void DisposeAll() {
    std::exception_ptr first;
    for (std::size_t i = 0; i < mInfos.size(); ++i) {
      Base object = mInfos[i].second.Object;
      try {
        Deletor(object);
      } catch (...) {
        if (!first) first = std::current_exception();
      }
      if (i < mInfos.size()) mInfos[i].second.Count = 0;
    }
    mInfos.clear();
    if (first) std::rethrow_exception(first);
  }

  bool IsContains(Base& obj) {
    if (IsNull(obj)) return false;
    for (const auto& [key, info] : mInfos) {
      if (IsNull(info.Object)) {
        Debug::LogWarning(KeyText(key) + " is null.");
        continue;
      }
      if (info.Object == obj) return true;
    }
    return false;
  }
  bool IsContains(const RTTI& key) { return Find(key) != nullptr; }

  bool IsMatch(Base& obj) {
    for (auto& [key, info] : mInfos)
      if (Checker(info.Object, obj)) return true;
    return false;
  }
  // The first entry's object that matches, else obj itself.
  Base IsMatching(Base& obj) {
    for (auto& [key, info] : mInfos)
      if (Checker(info.Object, obj)) return info.Object;
    return obj;
  }

 protected:
  virtual Base Creator(const RTTI& key) = 0;
  virtual void Deletor(Base& obj) = 0;
  // For the derived class's own use; the base never calls them.
  virtual void Dispose(Base& obj) = 0;
  virtual void ForceDispose(Base& obj) = 0;
  virtual bool Checker(Base& entryObject, Base& obj) = 0;
  virtual bool EqualKey(const RTTI& a, const RTTI& b) = 0;

 private:
  sInfo* Find(const RTTI& key) {
    for (auto& [k, info] : mInfos)
      if (EqualKey(k, key)) return &info;
    return nullptr;
  }
  static bool IsNull(const Base& object) {
    if constexpr (std::is_constructible_v<bool, const Base&>) {
      return !static_cast<bool>(object);
    } else {
      return false;
    }
  }
  static std::string KeyText(const RTTI& key) {
    if constexpr (std::is_convertible_v<const RTTI&, std::string>) {
      return std::string(key);
    } else if constexpr (std::is_arithmetic_v<RTTI>) {
      return std::to_string(key);
    } else if constexpr (requires { key.ToString(); }) {
      return key.ToString();
    } else {
      return "(key)";
    }
  }
};

}  // namespace Library::DesignPattern
