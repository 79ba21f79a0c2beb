// The scene loader: scene and template data into detached object trees (see docs/scene-data.md).
//
// Objects and components are built first, with plain fields set as they are read; references are
// queued and resolved once the whole tree exists. Every complaint is a DataError at the node.
#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

#include "engine/assets/AssetStore.h"
#include "engine/core/Internal.h"
#include "engine/core/SceneBuild.h"

namespace engine::internal {

namespace {

// Where paths resolve: a scene ("/" is above its root objects) or a template's copy ("/" is the
// template's root object, and no path leaves it).
struct Scope {
  // Set as soon as the root object exists. Find takes a null root to mean the scene, so a
  // template's scope must have it before references are resolved.
  SceneObject* root = nullptr;                            // the template's root; null for the scene
  // Points at a local vector of Builder::Scene, so it is good until that method returns;
  // ResolveAll runs before then.
  const std::vector<SceneObject*>* sceneRoots = nullptr;  // for the scene
  // When true, the root's name is left out of override paths, because an include addresses its
  // root by the empty path.
  bool including = false;  // the template is included in other data (not built on its own)
};

// One entry of an include's `overrides:`: fields of a component ("path#Type") or the object's own
// keys ("path"), written in the including file and resolved in its scope.
struct Override {
  // Compared segment by segment with OverrideFrame::where, which holds names as the data gives
  // them, not names set by an override.
  std::vector<std::string> path;   // from the included root; empty for the root itself
  const TypeInfo* type = nullptr;  // null: the object's name, layer, tag, active
  const DataNode* fields = nullptr;
  std::string key;
  Scope* scope = nullptr;
  // Still null after the include is built means that nothing matched, which Include reports. It
  // also stops a second component of the same object from taking the same override.
  SceneObject* appliedTo = nullptr;
};

// The overrides of one include, and where the object being built sits below that include's root.
struct OverrideFrame {
  // Points into overrideLists_, whose elements keep their address while nested includes add more
  // lists.
  std::vector<Override>* overrides;
  std::vector<std::string> where;
};

// The pointers are borrowed: the data, the type, the owner and the scope all have to live until
// ResolveAll has run.
struct PendingReference {
  const DataNode* node;
  const TypeInfo* wanted;
  std::function<void(Object*)> assign;
  SceneObject* owner;
  Scope* scope;
};

// Drops empty segments, so "/Arm//Hand/" gives Arm and Hand, and "" or "/" gives an empty list.
// Whether the path began with '/' is lost here; Find looks at that itself.
std::vector<std::string> SplitPath(std::string_view path) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) out.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// Builds "/Root/Child" for error messages by walking up the parents and prepending names. It works
// on detached trees, since it needs just the transforms.
std::string PathOf(const SceneObject& object) {
  std::string path;
  for (const Transform* t = &object.transform(); t; t = t->Parent()) path = "/" + t->sceneObject().name + path;
  return path;
}

// Keys that are known but misplaced, such as overrides without a template, pass this list and are
// refused later with a more exact message.
const char* const kObjectKeys[] = {"name", "layer", "tag", "active", "components", "children", "template", "overrides"};

// One Builder serves one build. It holds the scopes, override lists and templates that queued
// references point into, so it must outlive ResolveAll; the finished tree does not depend on it.
class Builder : public LoadContext {
 public:
  // Data without an objects list gives an empty result. ReadScene has already refused scene files
  // of a wrong shape.
  std::vector<std::unique_ptr<SceneObject>> Scene(const DataNode& data) {
    std::vector<std::unique_ptr<SceneObject>> roots;
    std::vector<SceneObject*> raw;
    Scope& scope = scopes_.emplace_back();
    scope.sceneRoots = &raw;
    const DataNode* objects = data.IsMap() ? data.Find("objects") : nullptr;
    if (objects && !objects->IsNull()) {
      if (!objects->IsSequence()) objects->Fail("expected a list of objects");
      for (const auto& item : objects->items) {
        roots.push_back(Object(item, &scope, {}, nullptr));
        // Filled in step with roots. Lookups wait for ResolveAll, so a reference in the first root
        // can name the last one.
        raw.push_back(roots.back().get());
      }
    }
    ResolveAll();
    return roots;
  }

  // The template's root is also the root of its own scope, so "/" means that object. The caller
  // keeps the source alive during the build, because queued references point into its data.
  std::unique_ptr<SceneObject> FromTemplate(const Template& source) {
    Scope& scope = scopes_.emplace_back();
    // The template counts as open while its tree is built, so an include of it further down is
    // refused.
    including_.push_back(&source);
    auto root = Object(source.Root(), &scope, {}, &scope);
    including_.pop_back();
    ResolveAll();
    return root;
  }

  // ---- LoadContext ----

  void ResolveReference(const DataNode& node, const TypeInfo& wanted,
                        std::function<void(engine::Object*)> assign) override {
    // The target may not be built yet, so the request is just recorded, with the owner and scope
    // that Component set last before running a field's loader.
    pending_.push_back({&node, &wanted, std::move(assign), owner_, scope_});
  }

  // Unlike a reference, an asset is loaded on the spot, as it does not depend on the tree being
  // built. A null node means no asset and is not an error.
  std::shared_ptr<Asset> LoadAsset(const DataNode& node, const TypeInfo& wanted) override {
    if (node.IsNull()) return nullptr;
    if (!node.IsScalar() || node.scalar.empty()) node.Fail("expected an asset path");
    if (!IsResourcePath(node.scalar)) node.Fail("refused asset path '" + node.scalar + "' (relative, without '..')");
    auto asset = LoadAssetOrThrow(node.scalar, wanted);
    if (!asset) node.Fail("no asset '" + node.scalar + "' of type " + std::string(wanted.Name()));
    return asset;
  }

  // Names are allowed at this level; a palette entry is then read with names off.
  Color ParseColor(const DataNode& node) override { return ColorValue(node, true); }

 private:
  // ---- Objects ----

  // `rootOf`: the scope whose root this object is (a template's root). The frames' places are the
  // parent's; this object's name is added, except for a template's root, which is its include.
  std::unique_ptr<SceneObject> Object(const DataNode& node, Scope* scope, std::vector<OverrideFrame> frames,
                                      Scope* rootOf) {
    if (!node.IsMap()) node.Fail("expected an object (a map with name, components and children)");
    for (const auto& e : node.entries)
      if (std::find(std::begin(kObjectKeys), std::end(kObjectKeys), e.key) == std::end(kObjectKeys))
        e.value.Fail("unknown key '" + e.key + "' of an object");
    // Needed before the object exists, because override paths are matched by name. A later rename
    // by an override changes the object's name but not the place used for matching.
    std::string name = DataName(node);
    // The frames are this object's own copy, so siblings do not see the name added. Example: the
    // scene includes T, whose child Arm includes U. For U's child Hand, the scene's frame says
    // Arm/Hand and T's frame says Hand.
    if (!rootOf || !rootOf->including)
      for (auto& frame : frames) frame.where.push_back(name);
    if (const DataNode* include = node.Find("template"))
      return Include(node, *include, scope, std::move(frames), rootOf);
    if (node.Find("overrides")) node.At("overrides").Fail("overrides belong to an object with a template");

    auto object = NewDetachedObject(name);
    // Done before the components are read, so the scope is complete by the time their references
    // are resolved.
    if (rootOf) rootOf->root = object.get();
    ObjectKeys(*object, node);
    for (auto it = frames.rbegin(); it != frames.rend(); ++it)  // the outermost include has the last word
      for (auto& o : *it->overrides)
        if (!o.type && o.path == it->where) {
          // Marks the override as used. The strict call refuses component fields here, since an
          // override without "#Type" addresses the object itself.
          o.appliedTo = object.get();
          ObjectKeys(*object, *o.fields, true);
        }

    if (const DataNode* components = node.Find("components"); components && !components->IsNull()) {
      if (!components->IsSequence()) components->Fail("expected a list of components");
      bool first = true;
      for (const auto& item : components->items) {
        // The frames go along because a component takes its overrides from them; `first` lets it
        // check the place of a transform type.
        Component(*object, item, scope, frames, first);
        first = false;
      }
    }
    // Overrides of components that this object lacks are reported by the include.
    if (const DataNode* children = node.Find("children"); children && !children->IsNull()) {
      // Children share the scope and pass null for `rootOf`, since just a template's root anchors
      // "/". Each finished subtree is attached before the next is built, which keeps the data's
      // order.
      if (!children->IsSequence()) children->Fail("expected a list of objects");
      for (const auto& item : children->items) AttachDetachedChild(*object, Object(item, scope, frames, nullptr));
    }
    return object;
  }

  // The name an object will have: its own, or its template's.
  std::string DataName(const DataNode& node) {
    if (const DataNode* name = node.Find("name")) {
      if (!name->IsScalar() || name->scalar.empty()) name->Fail("expected an object name");
      return name->scalar;
    }
    // Follows the chain of templates: if the included template's root has no name of its own but
    // includes another, that one's name is taken.
    if (const DataNode* include = node.Find("template")) return DataName(LoadTemplate(*include)->Root());
    node.Fail("an object needs a name");
  }

  // Fails at the include's node for an empty or refused path and for an asset that is not a
  // template. DataName and Include may both call it for one include.
  std::shared_ptr<Template> LoadTemplate(const DataNode& include) {
    if (!include.IsScalar() || include.scalar.empty()) include.Fail("expected a template path");
    if (!IsResourcePath(include.scalar)) include.Fail("refused template path '" + include.scalar + "'");
    auto found = std::dynamic_pointer_cast<Template>(LoadAssetOrThrow(include.scalar, Template::StaticType()));
    if (!found) include.Fail("no template '" + include.scalar + "' (a YAML file with 'object:')");
    keep_.push_back(found);  // its data must outlive the references queued from it
    return found;
  }

  // `outer` is the scope of the including data and governs override values; the template's own
  // references use a new inner scope. `rootOf` is set when the including object is itself a
  // template's root.
  std::unique_ptr<SceneObject> Include(const DataNode& node, const DataNode& include, Scope* outer,
                                       std::vector<OverrideFrame> frames, Scope* rootOf) {
    for (const char* key : {"components", "children"})
      if (const DataNode* n = node.Find(key))
        n->Fail(std::string("an object with a template takes no ") + key + "; change it with overrides");
    auto source = LoadTemplate(include);
    // including_ lists the templates now being built. Entries are popped when their tree is done,
    // so one template may be included twice side by side, but not inside itself.
    if (std::find(including_.begin(), including_.end(), source.get()) != including_.end())
      include.Fail("the template '" + include.scalar + "' includes itself");

    // A reference into a deque, which stays good when nested includes append their own lists. The
    // frame below stores its address.
    std::vector<Override>& overrides = overrideLists_.emplace_back();
    if (const DataNode* map = node.Find("overrides"); map && !map->IsNull()) {
      if (!map->IsMap()) map->Fail("expected a map of \"path#Type\": {field: value}");
      for (const auto& e : map->entries) overrides.push_back(ParseOverride(e, outer));
    }
    // An empty place means the included root. Being pushed last makes this the innermost frame,
    // which the reverse walks over the frames apply first.
    frames.push_back({&overrides, {}});

    Scope& inner = scopes_.emplace_back();
    inner.including = true;
    including_.push_back(source.get());
    auto object = Object(source->Root(), &inner, frames, &inner);
    including_.pop_back();
    // If the including object is a template's root, both scopes have this one object as their
    // root, because no separate object is made for the include.
    if (rootOf) rootOf->root = object.get();
    ObjectKeys(*object, node);  // the including object's own name, layer, tag and active

    // Checked after the whole tree is built, since a path may lead deep into it. Just this
    // include's list is checked; the outer lists are checked by their own Include calls.
    for (const auto& o : overrides)
      if (!o.appliedTo) o.fields->Fail("the override '" + o.key + "' matches nothing in " + include.scalar);
    return object;
  }

  // Splits the key at '#'. "Arm/Hand#Transform" gives the path Arm, Hand and a type; "#Transform"
  // means a component of the root; "Arm" without a type means that object's own keys; "." means
  // the root.
  Override ParseOverride(const DataNode::Entry& entry, Scope* scope) {
    Override o;
    o.key = entry.key;
    o.fields = &entry.value;
    o.scope = scope;
    std::string_view key = entry.key;
    auto hash = key.find('#');
    for (auto& segment : SplitPath(key.substr(0, hash)))
      if (segment == "..")
        entry.value.Fail("an override's path stays inside its template");
      else if (segment != ".")
        o.path.push_back(segment);
    if (hash != std::string_view::npos) {
      std::string typeName(key.substr(hash + 1));
      o.type = TypeInfo::Find(typeName);
      if (!o.type) entry.value.Fail("unknown type '" + typeName + "'");
      if (!o.type->IsA(Component::StaticType())) entry.value.Fail("'" + typeName + "' is not a component type");
    }
    if (!entry.value.IsMap()) entry.value.Fail("expected a map of fields");
    return o;
  }

  // name, layer, tag, active of an object's map. Other keys are the caller's, except in an override
  // of the object itself (strict), which holds nothing else.
  void ObjectKeys(SceneObject& object, const DataNode& node, bool strict = false) {
    // Keys that are absent change nothing, so the method can be run several times on one object to
    // lay overrides over its own values.
    for (const auto& [key, value] : node.entries) {
      if (key == "name") {
        if (!value.IsScalar() || value.scalar.empty()) value.Fail("expected an object name");
        object.name = value.scalar;
      } else if (key == "layer") {
        object.layer = Layer(value);
      } else if (key == "tag") {
        if (!value.IsScalar()) value.Fail("expected a tag");
        object.tag = value.scalar;
      } else if (key == "active") {
        // Sets just the object's own flag. Whether it is active in the hierarchy is worked out by
        // Adopt, when the tree is placed.
        SetDetachedActive(object, value.AsBool());
      } else if (strict) {
        value.Fail("unknown key '" + key + "' in an object's override (name, layer, tag, active)");
      }
    }
  }

  void Component(SceneObject& object, const DataNode& item, Scope* scope, const std::vector<OverrideFrame>& frames,
                 bool first) {
    if (!item.IsMap()) item.Fail("expected a component (a map with type and fields)");
    const DataNode& typeNode = item.At("type");
    if (!typeNode.IsScalar() || typeNode.scalar.empty()) typeNode.Fail("expected a component type name");
    const TypeInfo* type = TypeInfo::Find(typeNode.scalar);
    if (!type) typeNode.Fail("unknown component type '" + typeNode.scalar + "'");
    if (!type->IsA(Component::StaticType())) typeNode.Fail("'" + typeNode.scalar + "' is not a component type");
    // Qualified because inside this class the plain name finds the member function.
    engine::Component* component = nullptr;
    if (type->IsA(Transform::StaticType())) {
      // The transform sits in slot 0 of the object's components, so requiring it first keeps the
      // data's order and the object's order the same.
      if (!first) typeNode.Fail("a transform type must be the object's first component");
      // A new object already has a plain Transform, so that one is filled in. A derived transform
      // type goes on to AddDetachedComponent, which swaps the existing one for it.
      if (type == &Transform::StaticType()) component = &object.transform();
    }
    if (!component) {
      if (!type->IsCreatable()) typeNode.Fail("the type '" + typeNode.scalar + "' cannot be created");
      component = AddDetachedComponent(object, *type);
      if (!component) typeNode.Fail("could not add a " + typeNode.scalar);
    }

    // The data's fields, then each include's overrides from the innermost out, so the outermost wins.
    struct Assignment {
      std::string key;
      const DataNode* value;
      Scope* scope;
    };
    // Collected before anything is loaded, so a field that is overridden is loaded once, with its
    // final value. With speed 1 in the template, 2 in an inner override and 3 in an outer one, the
    // loader sees 3 alone.
    std::vector<Assignment> assignments;
    for (const auto& e : item.entries)
      if (e.key != "type") assignments.push_back({e.key, &e.value, scope});
    for (auto it = frames.rbegin(); it != frames.rend(); ++it)
      for (auto& o : *it->overrides) {
        // The type may be a base of the component's type. With two matching components on one
        // object the first takes the override; two siblings of the same name each take it.
        if (!o.type || o.path != it->where || o.appliedTo == &object || !type->IsA(*o.type)) continue;
        o.appliedTo = &object;
        for (const auto& e : o.fields->entries) {
          // A known key is replaced in place and takes over the override's scope; a new key goes
          // to the end. Fields are thus loaded in the data's order, with added ones last.
          auto same = std::find_if(assignments.begin(), assignments.end(), [&](auto& a) { return a.key == e.key; });
          if (same != assignments.end())
            *same = {e.key, &e.value, o.scope};
          else
            assignments.push_back({e.key, &e.value, o.scope});
        }
      }

    for (const auto& a : assignments) {
      const FieldInfo* field = type->FindField(a.key);
      if (!field) {
        // The message lists the type's fields, so that a misspelt key can be corrected from the
        // error alone.
        std::string known;
        type->ForEachField([&](const FieldInfo& f) { known += (known.empty() ? "" : ", ") + f.name; });
        a.value->Fail("unknown field '" + a.key + "' of " + std::string(type->Name()) +
                      (known.empty() ? " (it has none)" : " (fields: " + known + ")"));
      }
      // ResolveReference reads these two while the loader runs. For an override they differ in
      // origin: a relative path starts at the overridden object, while "/" and the limit on ".."
      // follow the including data.
      owner_ = &object;
      scope_ = a.scope;
      try {
        field->load(field->owner->Cast(component), *a.value, *this);
      } catch (const DataError&) {
        // A DataError already names its own node. Other exceptions carry no position, so they are
        // wrapped with the field's name and the value's node.
        throw;
      } catch (const std::exception& e) {
        a.value->Fail(a.key + ": " + e.what());
      }
    }
  }

  // ---- References ----

  void ResolveAll() {
    // Resolving can queue more (a call list's argument); the queue grows while it is walked.
    for (std::size_t i = 0; i < pending_.size(); ++i) {
      // Walked by index because appending to a deque invalidates its iterators.
      PendingReference p = pending_[i];
      engine::Object* target = Resolve(p);
      try {
        p.assign(target);
      } catch (const DataError&) {
        throw;
      } catch (const std::exception& e) {
        p.node->Fail(e.what());
      }
    }
    pending_.clear();
  }

  // Turns "path#Type" into an object or component. Without "#Type" the wanted type decides: "Arm"
  // gives the object itself for a SceneObject field, and Arm's first matching component for a
  // component field. A null node resolves to null.
  engine::Object* Resolve(const PendingReference& p) {
    const DataNode& node = *p.node;
    if (node.IsNull()) return nullptr;
    if (!node.IsScalar() || node.scalar.empty()) node.Fail("expected a reference (an object path, optionally #Type)");
    std::string_view text = node.scalar;
    auto hash = text.find('#');
    std::string_view path = text.substr(0, hash);
    // "#Type" alone means the owner. Passing "." also matters because Find reads the first
    // character of the path.
    SceneObject* object = Find(path.empty() ? "." : path, p, node);
    engine::Object* result = nullptr;
    if (hash != std::string_view::npos) {
      std::string typeName(text.substr(hash + 1));
      const TypeInfo* type = TypeInfo::Find(typeName);
      if (!type) node.Fail("unknown type '" + typeName + "'");
      result = FindComponent(*object, *type);
      // Lets "#SceneObject" name the object itself, since FindComponent gives null for a type that
      // is not a component type.
      if (!result && object->Type().IsA(*type)) result = object;
      if (!result) node.Fail("no " + typeName + " on " + PathOf(*object));
    } else if (SceneObject::StaticType().IsA(*p.wanted)) {
      result = object;
    } else {
      result = FindComponent(*object, *p.wanted);
      if (!result) node.Fail("no " + std::string(p.wanted->Name()) + " on " + PathOf(*object));
    }
    // Matters when "#Type" is written out: the component may exist and still not fit the field
    // that wants it.
    if (!result->Type().IsA(*p.wanted))
      node.Fail(node.scalar + " is a " + std::string(result->Type().Name()) + ", not a " +
                std::string(p.wanted->Name()));
    return result;
  }

  // Returns the first component, in list order, that is of the type or derived from it.
  static engine::Component* FindComponent(SceneObject& object, const TypeInfo& type) {
    if (!type.IsA(Component::StaticType())) return nullptr;
    for (const auto& c : object.Components())
      if (c->Type().IsA(type)) return c.get();
    if (object.transform().Type().IsA(type)) return &object.transform();
    return nullptr;
  }

  // Relative paths start at the owner. Names are compared as they are after overrides, and among
  // siblings of the same name the first wins.
  SceneObject* Find(std::string_view path, const PendingReference& p, const DataNode& node) {
    SceneObject* current = p.owner;
    auto segments = SplitPath(path);
    std::size_t start = 0;
    if (path.front() == '/') {
      if (p.scope->root) {
        // The root's own name is not written in a template's path: "/Arm" is the child Arm of the
        // root, and "/" is the root.
        current = p.scope->root;
      } else {
        // In a scene the first segment picks a root object, so "/Robot/Arm" takes the root Robot
        // and the loop below starts at Arm.
        if (segments.empty()) node.Fail("'/' names no object; start with a root object's name");
        current = nullptr;
        for (SceneObject* root : *p.scope->sceneRoots)
          if (root->name == segments[0]) {
            current = root;
            break;
          }
        if (!current) node.Fail("no root object '" + segments[0] + "' in the scene");
        start = 1;
      }
    }
    for (std::size_t i = start; i < segments.size(); ++i) {
      const std::string& segment = segments[i];
      if (segment == ".") continue;
      if (segment == "..") {
        // Tested before the parent, because an included template's root does have a parent by now
        // and ".." would otherwise climb into the including data. In a scene the root is null, so
        // this does not apply.
        if (current == p.scope->root) node.Fail("the path leaves the template's own objects");
        Transform* parent = current->transform().Parent();
        if (!parent) node.Fail("the path goes above the root objects");
        current = &parent->sceneObject();
        continue;
      }
      SceneObject* child = nullptr;
      for (Transform* t : current->transform().Children())
        if (t->sceneObject().name == segment) {
          child = &t->sceneObject();
          break;
        }
      if (!child) node.Fail("no object '" + segment + "' under " + PathOf(*current));
      current = child;
    }
    return current;
  }

  // ---- Settings: palette and layers ----

  const DataNode* Settings(const char* path, std::shared_ptr<const DataNode>& cache) {
    // The builder's pointer keeps the parsed file alive and makes one build use one version of it
    // throughout.
    if (!cache) cache = ParsedSettings(path);
    return cache.get();
  }

  // A settings file parsed once for each text asset that holds it (the store gives the same asset
  // until it is unloaded or the folders change), shared by every build: a template that names a
  // colour is built inside frames.
  static std::shared_ptr<const DataNode> ParsedSettings(const char* path) {
    static std::mutex mutex;
    static std::map<std::string, std::pair<std::weak_ptr<const TextAsset>, std::shared_ptr<const DataNode>>> parsed;
    // Loaded before the lock is taken, so the mutex covers just the map and the parsing.
    auto text = std::dynamic_pointer_cast<TextAsset>(LoadAssetOrThrow(path, TextAsset::StaticType()));
    std::lock_guard lock(mutex);
    auto& [source, node] = parsed[path];
    // Compares the asset itself, so a reloaded file is parsed anew. The weak pointer does not keep
    // an unloaded asset in memory.
    if (node && source.lock() == text) return node;
    auto fresh =
        std::make_shared<const DataNode>(text ? ParseYaml(text->Text(), std::string(path) + ".yaml") : DataNode{});
    // Checked before anything is stored, so a malformed file is not cached and the next use
    // reports it again.
    if (!fresh->IsNull() && !fresh->IsMap()) fresh->Fail("expected a map of names");
    source = text;
    node = fresh;
    return fresh;
  }

  // `names` limits lookups to one step: a palette entry must be a literal colour, so entries
  // cannot refer to each other in a circle. [1, 0.5, 0] gets alpha 1.
  Color ColorValue(const DataNode& node, bool names) {
    if (node.IsScalar()) {
      Color c;
      if (!node.scalar.empty() && node.scalar[0] == '#') {
        if (!Color::FromHex(node.scalar.c_str(), c))
          node.Fail("bad colour '" + node.scalar + "' (#RRGGBB or #RRGGBBAA)");
        return c;
      }
      if (names) {
        const DataNode* palette = Settings("Settings/Colors", palette_);
        if (const DataNode* named = palette->Find(node.scalar)) return ColorValue(*named, false);
        node.Fail("unknown colour '" + node.scalar + "' (a name from Settings/Colors, #RRGGBB or [r, g, b, a])");
      }
    } else if (node.IsSequence()) {
      auto v = node.AsFloats();
      if (v.size() != 3 && v.size() != 4) node.Fail("expected a colour [r, g, b] or [r, g, b, a]");
      for (std::size_t i = 0; i < v.size(); ++i)
        if (v[i] < 0 || v[i] > 1) node.items[i].Fail("a colour's components are 0 to 1");
      return {v[0], v[1], v[2], v.size() == 4 ? v[3] : 1.0f};
    }
    node.Fail("expected a colour (a name, #RRGGBB, #RRGGBBAA or [r, g, b, a])");
  }

  int Layer(const DataNode& node) {
    if (!node.IsScalar() || node.scalar.empty()) node.Fail("expected a layer name or number");
    // A quoted "3" is looked up as a name, an unquoted 3 is a number. An unquoted name starting
    // with a digit is read as a number too. The cast is needed because isdigit is undefined for
    // negative char values.
    if (!node.quoted && std::isdigit(static_cast<unsigned char>(node.scalar[0])))
      return static_cast<int>(detail::LoadInteger(node, 0, 31));
    const DataNode* layers = Settings("Settings/Layers", layers_);
    if (const DataNode* number = layers->Find(node.scalar))
      return static_cast<int>(detail::LoadInteger(*number, 0, 31));
    node.Fail("unknown layer '" + node.scalar + "' (a name from Settings/Layers or a number 0 to 31)");
  }

  // Deques, because references and pointers to their elements are held while more are appended; a
  // vector would move them.
  std::deque<Scope> scopes_;
  std::deque<std::vector<Override>> overrideLists_;
  std::deque<PendingReference> pending_;
  std::vector<std::shared_ptr<Template>> keep_;
  // A stack of the templates now open, from the outermost to the innermost.
  std::vector<const Template*> including_;
  std::shared_ptr<const DataNode> palette_, layers_;
  // The object and scope of the field being loaded, handed from Component to ResolveReference
  // because the loader's interface has no place for them.
  SceneObject* owner_ = nullptr;
  Scope* scope_ = nullptr;
};

}  // namespace

// If the build throws, the part of the tree built so far is destroyed with the pointers that own
// it.
std::unique_ptr<SceneObject> BuildTemplate(const Template& source) { return Builder().FromTemplate(source); }

std::vector<std::unique_ptr<SceneObject>> BuildScene(const DataNode& data) { return Builder().Scene(data); }

// Looks for a YAML file by name without opening it, so true does not promise that ReadScene will
// succeed.
bool SceneExists(std::string_view name) {
  std::string path = "Scenes/" + std::string(name);
  if (!IsResourcePath(path)) return false;
  for (const auto& directory : AssetDirectories())
    for (const auto& file : FolderAssetSource(directory).Candidates(path))
      if (file.ends_with(".yaml") || file.ends_with(".yml")) return true;
  return false;
}

std::shared_ptr<const DataNode> ReadScene(std::string_view name) {
  std::string path = "Scenes/" + std::string(name);
  auto where = SourceLocation{std::make_shared<const std::string>(path), 0};
  if (!IsResourcePath(path)) throw DataError(where, "refused scene name '" + std::string(name) + "'");
  for (const auto& directory : AssetDirectories()) {
    FolderAssetSource source(directory);
    for (const auto& file : source.Candidates(path)) {
      if (!file.ends_with(".yaml") && !file.ends_with(".yml")) continue;
      std::ifstream in(std::filesystem::path(directory) / file, std::ios::binary);
      // A file that cannot be opened is passed over and the search goes on. The first one that
      // opens decides, even if its content is then refused.
      if (!in) continue;
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      auto data = std::make_shared<DataNode>(ParseYaml(text, file));
      if (data->IsNull()) return data;  // an empty scene
      if (!data->IsMap()) data->Fail("a scene is a map with 'objects:'");
      // Unknown keys are refused here because BuildScene looks at "objects" alone and would ignore
      // them.
      for (const auto& e : data->entries)
        if (e.key != "objects") e.value.Fail("unknown key '" + e.key + "' of a scene (objects)");
      if (const DataNode* objects = data->Find("objects"); objects && !objects->IsNull() && !objects->IsSequence())
        objects->Fail("expected a list of objects");
      return data;
    }
  }
  throw DataError(where, "no scene '" + std::string(name) + "'");
}

}  // namespace engine::internal
