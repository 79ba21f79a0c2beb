// Packing: catalogue, file gathering, package and list writing.
#include "Pack.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "base/Files.h"
#include "base/Hmac.h"
#include "engine/assets/AssetStore.h"
#include "engine/assets/PackageManifest.h"
#include "engine/assets/PackageZip.h"
#include "engine/core/DataNode.h"

namespace pack {

namespace fs = std::filesystem;

namespace {

// ReadCatalogue fills in the name, dependencies and scenes of `info`; size, CRC and hash keep
// their defaults until WritePackage sets them on a copy.
struct Entry {
  PackageInfo info;
  std::vector<std::string> folders;
  // Single files put at an entry name of their own: entry name -> source file (a resource path with
  // its extension, searched in the asset folders like the folders).
  std::vector<std::pair<std::string, std::string>> files;
};

struct Catalogue {
  std::string platform;
  std::uint64_t version = 0;
  std::vector<Entry> packages;
};

// A key with nothing after it reads as null and gives an empty list, the same as leaving the key
// out.
std::vector<std::string> Names(const engine::DataNode& node) {
  if (node.IsNull()) return {};
  if (!node.IsSequence()) node.Fail("expected a list");
  std::vector<std::string> out;
  for (const auto& item : node.items) out.push_back(item.AsString());
  return out;
}

// Unknown keys are refused so that a misspelt one, such as "folder" for "folders", is reported
// instead of silently ignored.
void CheckKeys(const engine::DataNode& map, std::initializer_list<std::string_view> known) {
  if (!map.IsMap()) map.Fail("expected a map");
  for (const auto& entry : map.entries) {
    bool found = false;
    for (auto k : known) found = found || entry.key == k;
    if (!found) entry.value.Fail("unknown key '" + entry.key + "'");
  }
}

// A package name: a relative path in lower case (the app looks names up in lower case).
void CheckName(const engine::DataNode& where, const std::string& name) {
  // The name becomes a file path under the output folder, so one that ends in a slash would name
  // no file.
  if (!engine::internal::IsPackageEntryName(name) || name.back() == '/')
    where.Fail("'" + name + "' is not a relative path of plain segments");
  for (char c : name)
    if (c >= 'A' && c <= 'Z') where.Fail("package names are lower case ('" + name + "')");
}

// Checks everything that can be judged from the catalogue alone; whether the folders and source
// files exist is found out later by Gather and Find.
Catalogue ReadCatalogue(const std::string& path) {
  auto text = base::ReadTextFile(path);
  if (!text) throw std::runtime_error(text.error());
  const engine::DataNode data = engine::ParseYaml(*text, path);
  CheckKeys(data, {"platform", "version", "packages"});
  Catalogue c;
  c.platform = data.At("platform").AsString();
  // The platform name is used as the file name of the manifest package, directly in the output
  // folder.
  if (!engine::internal::IsPackageEntryName(c.platform) || c.platform.find('/') != std::string::npos)
    data.At("platform").Fail("the platform name is one plain segment");
  if (const auto* v = data.Find("version")) {
    // The sign is tested before the cast, which would turn -1 into 18446744073709551615.
    if (v->AsInt() < 0) v->Fail("a version is never negative");
    c.version = static_cast<std::uint64_t>(v->AsInt());
  }
  const auto& packages = data.At("packages");
  if (!packages.IsSequence() || packages.items.empty()) packages.Fail("expected a list of packages");
  // Catches duplicates while reading and then serves as the list of valid dependency targets.
  std::set<std::string> names;
  for (const auto& p : packages.items) {
    CheckKeys(p, {"name", "folders", "files", "dependencies", "scenes"});
    Entry e;
    e.info.fileName = p.At("name").AsString();
    CheckName(p.At("name"), e.info.fileName);
    // Both packages would be written to the same path.
    if (e.info.fileName == c.platform) p.At("name").Fail("the platform's manifest package has that name");
    if (!names.insert(e.info.fileName).second)
      p.At("name").Fail("the package '" + e.info.fileName + "' is listed twice");
    if (const auto* f = p.Find("folders")) e.folders = Names(*f);
    if (const auto* f = p.Find("files"); f && !f->IsNull()) {
      if (!f->IsMap()) f->Fail("expected a map of entry names to source files");
      for (const auto& file : f->entries) {
        const std::string source = file.value.AsString();
        // The entry name and the source are checked separately, since a file may be packed under
        // another name than its own. Gather applies the same ResourceName test, but skips a file
        // where this one reports it.
        if (!engine::internal::IsPackageEntryName(file.key) ||
            engine::internal::ResourceName(fs::path(file.key).filename().string()).empty())
          file.value.Fail("'" + file.key + "' is not an asset file's entry name");
        if (!engine::internal::IsPackageEntryName(source) ||
            engine::internal::ResourceName(fs::path(source).filename().string()).empty())
          file.value.Fail("'" + source + "' is not an asset file");
        e.files.emplace_back(file.key, source);
      }
    }
    if (e.folders.empty() && e.files.empty()) p.Fail("a package takes at least one folder or file");
    for (const auto& f : e.folders)
      if (!engine::internal::IsResourcePath(f)) p.At("folders").Fail("'" + f + "' is not a relative folder");
    if (const auto* d = p.Find("dependencies")) e.info.dependencies = Names(*d);
    if (const auto* s = p.Find("scenes")) e.info.scenes = Names(*s);
    c.packages.push_back(std::move(e));
  }
  // Dependencies are checked only after all the names are known, so a package may depend on one
  // listed further down.
  for (std::size_t i = 0; i < c.packages.size(); ++i)
    for (const auto& d : c.packages[i].info.dependencies) {
      // The indexes match because each item of the list has added exactly one entry, in order.
      const auto& where = packages.items[i].At("dependencies");
      if (!names.count(d)) where.Fail("'" + d + "' is not a package of the catalogue");
      if (d == c.packages[i].info.fileName) where.Fail("a package does not depend on itself");
    }
  return c;
}

// The files under the folder in every asset folder, by entry name; an earlier asset folder wins.
void Gather(const std::vector<std::string>& assetFolders, const std::string& folder,
            std::map<std::string, fs::path>& out) {
  // A folder may be missing from some asset folders but not from all of them. A folder that exists
  // but holds no asset files passes here; Run reports a package left with no files.
  bool found = false;
  for (const auto& root : assetFolders) {
    const fs::path base = fs::path(root) / folder;
    std::error_code error;
    if (!fs::is_directory(base, error)) continue;
    found = true;
    // The error_code forms do not throw. An error ends the loop and is reported after it, so a
    // half-read folder is not taken for a complete one.
    for (fs::recursive_directory_iterator it(base, error), end; !error && it != end; it.increment(error)) {
      if (!it->is_regular_file(error)) continue;
      if (engine::internal::ResourceName(it->path().filename().string()).empty()) continue;  // picture sources
      // The name is relative to the asset folder, not to `folder`: with root "assets" and folder
      // "UI", the file "assets/UI/Icons/a.png" becomes "UI/Icons/a.png". Separators are forward
      // slashes on every platform.
      const std::string name = fs::relative(it->path(), root).generic_string();
      // emplace keeps an entry that is already there. That gives earlier asset folders precedence
      // and lets overlapping folders of one package meet the same file twice.
      out.emplace(name, it->path());
    }
    if (error) throw std::runtime_error(base.string() + ": " + error.message());
  }
  if (!found) throw std::runtime_error("the folder '" + folder + "' is in none of the asset folders");
}

// One source file: the first asset folder that has it.
fs::path Find(const std::vector<std::string>& assetFolders, const std::string& source) {
  for (const auto& root : assetFolders) {
    const fs::path path = fs::path(root) / source;
    std::error_code error;
    // With an error_code a missing path gives false instead of an exception, and the next asset
    // folder is tried.
    if (fs::is_regular_file(path, error)) return path;
  }
  throw std::runtime_error("the file '" + source + "' is in none of the asset folders");
}

// Writes the package file and fills in its size, CRC and hash.
void WritePackage(const std::string& outFolder, PackageInfo& info, std::vector<engine::PackageFile> files) {
  auto bytes = engine::Package::Write(std::move(files));
  if (!bytes) throw std::runtime_error(info.fileName + ": " + bytes.error());
  // The bytes are opened again in memory before anything reaches the disk, so a package that
  // cannot be read back never replaces an existing file.
  if (auto check = engine::Package::FromBytes(*bytes); !check)
    throw std::runtime_error(info.fileName + ": the written package does not open: " + check.error());
  const fs::path path = fs::path(outFolder) / info.fileName;
  // A package name may contain slashes: "ui/common" needs the folder "ui" first.
  if (auto made = base::CreateDirectories(path.parent_path().string()); !made) throw std::runtime_error(made.error());
  if (auto written = base::WriteFileAtomic(path.string(), *bytes); !written) throw std::runtime_error(written.error());
  // Size, CRC and hash are all taken from the very bytes that were written, and only once the
  // write has succeeded.
  info.fileSize = static_cast<std::int64_t>(bytes->size());
  info.crc = base::Crc32(*bytes);
  info.hash = engine::Hash128::Of(*bytes);
}

nlohmann::ordered_json ToJson(const PackageInfo& p) {
  return {{"fileName", p.fileName}, {"fileSize", p.fileSize},         {"crc", p.crc},
          {"hash", p.hash.ToHex()}, {"dependencies", p.dependencies}, {"scenes", p.scenes}};
}

}  // namespace

// The helpers report by exception, and the catch at the end turns each into a failed Result.
// Checking and gathering come first, then the packages, the manifest package and packages.json.
base::Result<PackList> Run(const Options& options) {
  try {
    Catalogue catalogue = ReadCatalogue(options.catalogue);
    if (!options.revise.empty()) {
      if (std::none_of(catalogue.packages.begin(), catalogue.packages.end(),
                       [&](const Entry& e) { return e.info.fileName == options.revise; }))
        throw std::runtime_error("--revise: '" + options.revise + "' is not a package of the catalogue");
      // Only the version in memory rises; the catalogue file stays as it is. With version 4 in the
      // file, each run with --revise writes version 5.
      ++catalogue.version;
    }
    PackList list;
    list.platform = catalogue.platform;
    list.version = catalogue.version;

    // Every package's files first, so that a catalogue that cannot be right writes nothing.
    std::map<std::string, std::string> owner;  // entry name -> package
    // One map for each package, in catalogue order, so that gathered[i] belongs to packages[i]
    // when the files are written.
    std::vector<std::map<std::string, fs::path>> gathered;
    for (const Entry& e : catalogue.packages) {
      std::map<std::string, fs::path> files;
      for (const auto& folder : e.folders) Gather(options.assetFolders, folder, files);
      for (const auto& [name, source] : e.files) {
        const fs::path path = Find(options.assetFolders, source);
        // A single file may repeat one that a folder has already brought in if both come from the
        // same source. Paths are normalised first, so "a/./x.png" and "a/x.png" count as equal. A
        // different source under the same entry name is an error.
        if (auto [it, added] = files.emplace(name, path);
            !added && it->second.lexically_normal() != path.lexically_normal())
          throw std::runtime_error(e.info.fileName + ": '" + name + "' is given twice");
      }
      if (files.empty()) throw std::runtime_error(e.info.fileName + ": its folders hold no asset files");
      // `owner` spans all packages, so an entry name can belong to only one of them.
      for (const auto& [name, path] : files)
        if (auto [it, added] = owner.emplace(name, e.info.fileName); !added && it->second != e.info.fileName)
          throw std::runtime_error("'" + name + "' would be in both '" + it->second + "' and '" + e.info.fileName +
                                   "'");
      gathered.push_back(std::move(files));
    }
    // Writing starts here. A later failure leaves the packages already written in place.
    if (auto made = base::CreateDirectories(options.outFolder); !made) throw std::runtime_error(made.error());
    for (std::size_t i = 0; i < catalogue.packages.size(); ++i) {
      std::vector<engine::PackageFile> contents;
      // The map is sorted by entry name, so the order inside a package does not depend on how the
      // file system lists its folders.
      for (const auto& [name, path] : gathered[i]) {
        auto bytes = base::ReadFile(path.string());
        if (!bytes) throw std::runtime_error(bytes.error());
        contents.push_back({name, std::move(*bytes)});
      }
      PackageInfo info = catalogue.packages[i].info;
      if (info.fileName == options.revise) {
        // The note holds the new version number, so the added bytes also differ from one version
        // to the next.
        const std::string note = "revision of version " + std::to_string(catalogue.version) + "\n";
        contents.push_back({"Revision.txt", {note.begin(), note.end()}});
      }
      WritePackage(options.outFolder, info, std::move(contents));
      list.packages.push_back(std::move(info));
    }

    engine::PackageManifest manifest;
    for (const auto& p : list.packages) manifest.dependencies[p.fileName] = p.dependencies;
    const std::string yaml = manifest.ToYaml();
    // ReadCatalogue has made sure that no package bears this name.
    list.manifestPackage.fileName = catalogue.platform;
    WritePackage(options.outFolder, list.manifestPackage,
                 {{std::string(engine::PackageManifest::kAssetName) + ".yaml", {yaml.begin(), yaml.end()}}});

    nlohmann::ordered_json json = {{"platform", list.platform}, {"version", list.version}};
    json["manifestPackage"] = ToJson(list.manifestPackage);
    json["packages"] = nlohmann::ordered_json::array();
    for (const auto& p : list.packages) json["packages"].push_back(ToJson(p));
    const std::string text = json.dump(2) + "\n";
    // Written last: when an earlier step fails, a packages.json from a previous run stays
    // unchanged.
    if (auto written = base::WriteFileAtomic((fs::path(options.outFolder) / "packages.json").string(), text); !written)
      throw std::runtime_error(written.error());
    return list;
  } catch (const std::exception& e) {
    return base::Result<PackList>::Fail(e.what());
  }
}

}  // namespace pack
