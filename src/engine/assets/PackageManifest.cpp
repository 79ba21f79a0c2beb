// The dependency manifest asset and its loader.
#include "engine/assets/PackageManifest.h"

#include <functional>
#include <set>

#include "engine/assets/PackageZip.h"
#include "engine/core/DataNode.h"

namespace engine {

// Reads, writes and queries the map of package names to the packages they use. At start-up a YAML
// loader is registered that claims a file only when its top key matches and then hands the text to
// FromYaml, which checks everything before a manifest exists. ToYaml writes the same form back,
// and the queries work on the `dependencies` map alone.
ZEFRA_TYPE(PackageManifest, Asset) {}

namespace {

constexpr std::string_view kTopKey = "packageDependencies";

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out + "\"";
}

bool IsManifest(const DataNode& data) { return data.IsMap() && data.Find(kTopKey) != nullptr; }

// Initialising this constant is what registers the loader; nothing reads its value.
[[maybe_unused]] const bool registered = [] {
  Resources::RegisterLoader({&PackageManifest::StaticType(),
                             {".yaml", ".yml"},
                             [](std::string_view resourcePath, std::span<const std::uint8_t> bytes,
                                std::vector<std::shared_ptr<Asset>>&) -> std::shared_ptr<Asset> {
                               std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
                               const std::string file = std::string(resourcePath) + ".yaml";
                               // Templates use the same extensions, so null here lets
                               // Resources::Decode go on to the next loader.
                               if (!IsManifest(ParseYaml(text, file))) return nullptr;  // some other YAML file
                               return PackageManifest::FromYaml(text, file);
                             }});
  return true;
}();

}  // namespace

std::vector<std::string> PackageManifest::AllPackages() const {
  std::vector<std::string> out;
  // Only packages with an entry of their own are given; a name that appears just in another's list
  // is not.
  for (const auto& [name, list] : dependencies) out.push_back(name);
  return out;
}

std::vector<std::string> PackageManifest::DirectDependencies(std::string_view package) const {
  auto it = dependencies.find(package);
  return it == dependencies.end() ? std::vector<std::string>{} : it->second;
}

std::vector<std::string> PackageManifest::AllDependencies(std::string_view package) const {
  std::vector<std::string> out;
  // Starting with the package itself marked as seen keeps it out of the result: with a: [b] and b:
  // [a], asking for a gives only b.
  std::set<std::string, std::less<>> seen{std::string(package)};
  std::function<void(std::string_view)> walk = [&](std::string_view name) {
    auto it = dependencies.find(name);
    // A dependency without an entry of its own stays in the result but leads no further.
    if (it == dependencies.end()) return;
    for (const auto& d : it->second) {
      // With scene: [ui, font] and ui: [font], the walk adds ui, then font through ui, and skips
      // font when scene's own list reaches it.
      if (!seen.insert(d).second) continue;
      out.push_back(d);
      walk(d);
    }
  };
  walk(package);
  return out;
}

std::string PackageManifest::ToYaml() const {
  std::string out = std::string(kTopKey) + ":";
  // An empty manifest is written as an explicit empty map, which FromYaml reads back.
  if (dependencies.empty()) return out + " {}\n";
  out += "\n";
  for (const auto& [name, list] : dependencies) {
    out += "  " + Quoted(name) + ": [";
    for (std::size_t i = 0; i < list.size(); ++i) out += (i ? ", " : "") + Quoted(list[i]);
    out += "]\n";
  }
  return out;
}

std::shared_ptr<PackageManifest> PackageManifest::FromYaml(std::string_view text, const std::string& fileName) {
  const DataNode data = ParseYaml(text, fileName);
  if (!IsManifest(data)) {
    // Fail throws a DataError and does not return, so the code after each check can rely on it.
    if (data.IsMap()) data.Fail("a dependency manifest has the top key '" + std::string(kTopKey) + "'");
    data.Fail("a dependency manifest is a map");
  }
  for (const auto& entry : data.entries)
    if (entry.key != kTopKey) entry.value.Fail("unknown key '" + entry.key + "'");
  const DataNode& packages = data.At(kTopKey);
  // A null value, the key with nothing after it, counts as no packages; a null list below likewise
  // means no dependencies.
  if (!packages.IsMap() && !packages.IsNull()) packages.Fail("expected a map of package names to their dependencies");
  auto manifest = std::make_shared<PackageManifest>();
  for (const auto& [name, list] : packages.entries) {
    if (name.empty()) list.Fail("a package name is never empty");
    // Package names are paths of package files: what the writer quotes and reads back.
    if (!internal::IsPackageEntryName(name)) list.Fail("'" + name + "' is not a package name");
    // Checked here because emplace would silently keep the first list and drop the second.
    if (manifest->dependencies.count(name)) list.Fail("the package '" + name + "' is listed twice");
    if (!list.IsSequence() && !list.IsNull()) list.Fail("expected a list of package names");
    std::vector<std::string> names;
    for (const auto& item : list.items) {
      if (!item.IsScalar() || !internal::IsPackageEntryName(item.scalar)) item.Fail("expected a package name");
      names.push_back(item.scalar);
    }
    // Listed names need no entry of their own and may form cycles; AllDependencies copes with
    // both.
    manifest->dependencies.emplace(name, std::move(names));
  }
  return manifest;
}

}  // namespace engine
