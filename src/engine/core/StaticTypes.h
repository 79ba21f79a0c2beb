#pragma once
// Static types: reflected types whose operations act on no particular object (a clipboard front,
// say). Scene data calls them by the type's name alone, with CallOperation naming the type in
// `component` and no target. Each registers itself once, at start-up, with the way to make
// the one instance its operations are called on; that instance is made at the first call and kept.
//
// Main thread only (registration happens during static initialisation).
#include <functional>
#include <memory>
#include <string_view>

namespace engine {

class Object;

// Registers the reflected type `typeName` as a static type. Returns true, for use as the value of
// a namespace-scope constant.
bool RegisterStaticType(std::string_view typeName, std::function<std::unique_ptr<Object>()> make);
// The instance of a static type, made on first use; null when `typeName` is not one.
Object* StaticInstance(std::string_view typeName);

}  // namespace engine
