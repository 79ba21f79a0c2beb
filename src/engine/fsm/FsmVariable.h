#pragma once
// Typed, named variables of a state machine, and the global variables that every machine falls back on.
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Reflect.h"
#include "engine/core/Value.h"

namespace engine {

class SceneObject;
class Material;
class Texture;
class DataNode;
class LoadContext;
class CopyContext;

enum class FsmVariableKind {
  Bool,
  Int,
  Float,
  String,
  Color,
  Vector2,
  Vector3,
  Rect,
  Quaternion,
  SceneObject,  // a Ref to a scene object
  Material,     // a material asset
  Texture,      // a texture asset
  Object,       // any engine object: a scene object, a component or an asset
};

// "bool", "int", "float", "string", "color", "vector2", "vector3", "rect", "quaternion",
// "sceneObject", "material", "texture", "object".
std::string_view KindName(FsmVariableKind kind);
bool ParseKindName(std::string_view text, FsmVariableKind& out);

class FsmVariable {
 public:
  FsmVariable(std::string name, FsmVariableKind kind);

  const std::string& Name() const { return name_; }
  FsmVariableKind Kind() const { return kind_; }
  // A stand-in for a name that neither the machine nor the globals have: it reads as the kind's
  // default and ignores writes.
  bool IsDetached() const { return detached_; }

  const Value& Get() const { return value_; }
  // Stores the value when it suits the kind (ints and floats convert; the object kinds take null, and
  // material and texture take only their asset type). False, and nothing changes, otherwise or when
  // detached.
  bool Set(const Value& value);
  // Whether a value would be accepted by Set (ignoring detachment).
  bool Accepts(const Value& value) const;

  bool GetBool() const { return value_.As<bool>(); }
  int GetInt() const { return value_.As<int>(); }
  float GetFloat() const { return value_.As<float>(); }
  std::string GetString() const { return value_.As<std::string>(); }
  Color GetColor() const { return value_.As<Color>(); }
  Vector2 GetVector2() const { return value_.As<Vector2>(); }
  Vector3 GetVector3() const { return value_.As<Vector3>(); }
  Rect GetRect() const { return value_.As<Rect>(); }
  Quaternion GetQuaternion() const { return value_.As<Quaternion>(); }
  Ref<SceneObject> GetSceneObject() const;
  std::shared_ptr<Material> GetMaterial() const;
  std::shared_ptr<Texture> GetTexture() const;
  // The object of an object, scene-object, material or texture variable; null otherwise.
  Object* GetObject() const;

  // The kind's default: false, 0, "", white, zero vectors and rect, identity, null.
  static Value DefaultOf(FsmVariableKind kind);

 private:
  friend class FsmVariables;
  std::string name_;
  FsmVariableKind kind_;
  Value value_;
  bool detached_ = false;
};

// A machine's variables, in declaration order. Variables have stable addresses for the collection's life.
class FsmVariables {
 public:
  FsmVariables() = default;
  FsmVariables(const FsmVariables&) = delete;
  FsmVariables& operator=(const FsmVariables&) = delete;
  FsmVariables(FsmVariables&&) = default;
  FsmVariables& operator=(FsmVariables&&) = default;

  // Adds a variable holding the kind's default; an existing name of the same kind is returned as it
  // is, of another kind is replaced.
  FsmVariable& Add(std::string name, FsmVariableKind kind);
  FsmVariable* Find(std::string_view name) const;
  FsmVariable* Find(std::string_view name, FsmVariableKind kind) const;
  // A detached variable of that name and kind, kept by this collection.
  FsmVariable& Detached(std::string_view name, FsmVariableKind kind);
  const std::vector<std::unique_ptr<FsmVariable>>& All() const { return variables_; }
  bool Empty() const { return variables_.empty(); }
  void Clear();

  // Reads a map of declarations: `name: kind` or `name: {kind: value}` (see docs/scene-data.md).
  // Errors name file and line.
  void Load(const DataNode& node, LoadContext& context);
  // Copies names, kinds and values, remapping object references.
  void CopyFrom(const FsmVariables& source, CopyContext& context);

 private:
  std::vector<std::unique_ptr<FsmVariable>> variables_;
  std::vector<std::unique_ptr<FsmVariable>> detached_;
};

// The global variables: "Settings/FsmGlobals" when that asset exists (read at first use by each
// runtime), plus whatever code adds. Every machine's look-up falls back on them.
struct FsmGlobals {
  static FsmVariables& Variables();
};

}  // namespace engine
