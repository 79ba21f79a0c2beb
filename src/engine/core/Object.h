#pragma once
// Objects and their handles.
//
// Ownership: a scene owns its root scene objects, a scene object owns its children (through its
// transform) and its components. Everything else holds a Ref<T>, a checked weak handle that turns
// false once its target is destroyed. Destroying marks an object dead, at once or at the end of the
// frame; its memory is freed only between frames, so a component may destroy itself, or its own
// object, inside its own callback and go on running until it returns.
//
// All of this is main-thread only, except Ref<T>::operator bool, which a worker may test.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

namespace engine {

class Object;
class TypeInfo;

// Shared between an object and every handle to it; outlives the object.
struct ObjectLife {
  std::atomic<bool> alive{true};
  // Tasks running for the object; its memory is not freed while this is above zero.
  std::atomic<int> pins{0};
  Object* object = nullptr;
};

// Thrown when a dead or empty handle is dereferenced. Hooks catch it like any other exception.
struct DeadObjectError : std::exception {
  const char* what() const noexcept override { return "access to a destroyed or missing object"; }
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* object);
  Ref(T& object) : Ref(&object) {}
  template <class U>
    requires std::is_base_of_v<T, U>
  Ref(const Ref<U>& other) : life_(other.Life()), pointer_(other.Raw()) {}

  // True while the target lives.
  explicit operator bool() const { return pointer_ && life_ && life_->alive.load(std::memory_order_acquire); }
  // The target, or null once it is destroyed.
  T* get() const { return *this ? pointer_ : nullptr; }
  // The target; throws DeadObjectError once it is destroyed.
  T* operator->() const {
    if (!*this) throw DeadObjectError{};
    return pointer_;
  }
  T& operator*() const { return *operator->(); }

  // Two handles are equal when they name the same target; all empty or dead handles are equal to null.
  template <class U>
  bool operator==(const Ref<U>& other) const {
    return static_cast<const void*>(get()) == static_cast<const void*>(other.get());
  }
  bool operator==(std::nullptr_t) const { return !*this; }

  // For handle plumbing; prefer get().
  const std::shared_ptr<ObjectLife>& Life() const { return life_; }
  T* Raw() const { return pointer_; }

 private:
  std::shared_ptr<ObjectLife> life_;
  T* pointer_ = nullptr;
};

// Base of scene objects, components and assets.
class Object {
 public:
  Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object();

  std::string name;

  // Unique for the process, never reused.
  std::int64_t InstanceId() const { return id_; }
  bool IsAlive() const { return life_->alive.load(std::memory_order_acquire); }
  virtual const TypeInfo& Type() const = 0;
  // The root of the type registry ("Object"); every registered type is one.
  static const TypeInfo& StaticType();
  const std::shared_ptr<ObjectLife>& Life() const { return life_; }

  // Marks a scene object or component for destruction at the end of this frame (after delaySeconds of
  // scaled time when given). Destroying an object that is already dead does nothing.
  static void Destroy(Object* object, float delaySeconds = 0);
  template <class T>
  static void Destroy(const Ref<T>& object, float delaySeconds = 0) {
    Destroy(static_cast<Object*>(object.get()), delaySeconds);
  }
  // Destroys at once: hooks run inside this call and handles turn false on return.
  static void DestroyNow(Object* object);
  template <class T>
  static void DestroyNow(const Ref<T>& object) {
    DestroyNow(static_cast<Object*>(object.get()));
  }

 protected:
  // Called by the destruction machinery exactly once; marks the life block dead.
  void MarkDead();
  friend class Runtime;

 private:
  std::shared_ptr<ObjectLife> life_;
  std::int64_t id_;
  bool dying_ = false;  // its destruction hooks are running
};

template <class T>
Ref<T>::Ref(T* object) : pointer_(object) {
  if (object) life_ = static_cast<const Object*>(object)->Life();
}

// dynamic_cast for handles; empty when the target is not a U or is dead.
template <class U, class T>
Ref<U> RefCast(const Ref<T>& from) {
  return Ref<U>(dynamic_cast<U*>(from.get()));
}

// Whether an engine object reference counts as missing: null or destroyed.
template <class T>
bool IsMissing(const Ref<T>& r) {
  return !r;
}
inline bool IsMissing(const Object* o) { return o == nullptr || !o->IsAlive(); }

}  // namespace engine
