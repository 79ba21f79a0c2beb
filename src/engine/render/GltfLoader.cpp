// glTF 2.0 models (".glb", and ".gltf" with embedded buffers) as templates: the file's default scene
// becomes one root object named after the file, with a child per node carrying its transform, mesh
// renderers, materials and bones. Meshes, materials and textures are sub-assets ("Model/Nuvia#Body").
//
// glTF is right-handed with +z the model's front; our space is left-handed with +z forward, so x is
// mirrored: positions and normals (-x, y, z) and rotations (x, -y, -z, w). The mirror turns handedness
// and the sense of the winding together, so triangles keep their order and their front.
// Morph target names come from mesh.extras.targetNames; bones from the node's skin.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wunused-parameter"
#pragma clang diagnostic ignored "-Wunused-function"
#pragma clang diagnostic ignored "-Wdeprecated-declarations"
#pragma clang diagnostic ignored "-Wsign-compare"
#pragma clang diagnostic ignored "-Wmissing-field-initializers"
#endif
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#define TINYGLTF_NO_FS
#include <tiny_gltf.h>
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

#include "engine/core/Asset.h"
#include "engine/core/DataNode.h"
#include "engine/core/Template.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"

namespace engine {

namespace {

// Thrown by the helpers below, which do not know which resource they are reading. LoadModel
// catches it and throws a DataError that adds the file's location.
struct LoadFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Pictures inside the file: PNG through our decoder; anything else is refused.
bool LoadImage(tinygltf::Image* image, const int, std::string* err, std::string*, int, int, const unsigned char* bytes,
               int size, void*) {
  // A negative size becomes zero before the cast; cast directly it would turn into a huge unsigned
  // length.
  auto t = Texture::FromPng(bytes, static_cast<std::size_t>(std::max(0, size)));
  // Returning false makes tinygltf fail the whole parse, so one refused picture refuses the model.
  if (!t) {
    if (err) *err += "an embedded picture is not a PNG; ";
    return false;
  }
  // These fields describe the pixels as four channels of eight bits, which is what
  // Builder::Textures tests before it accepts an image. A picture of 2 by 3 pixels has to carry 24
  // bytes.
  image->width = t->width;
  image->height = t->height;
  image->component = 4;
  image->bits = 8;
  image->pixel_type = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
  image->image = std::move(t->pixels);
  return true;
}

// The callbacks from here on stand in for tinygltf's file access. Reporting each path as absent
// means a buffer or picture outside the model is never found.
bool NoFile(const std::string&, void*) { return false; }
std::string SamePath(const std::string& p, void*) { return p; }
bool NoRead(std::vector<unsigned char>*, std::string* err, const std::string& path, void*) {
  if (err) *err += "external file '" + path + "' is not read: embed buffers and pictures; ";
  return false;
}
bool NoWrite(std::string*, const std::string&, const std::vector<unsigned char>&, void*) { return false; }

// Reads an accessor's elements as floats, `width` components each (normalised integers to 0..1).
std::vector<float> ReadFloats(const tinygltf::Model& model, int index, int width) {
  if (index < 0 || index >= static_cast<int>(model.accessors.size()))
    throw LoadFailure("an accessor index is out of range");
  const auto& a = model.accessors[static_cast<std::size_t>(index)];
  // A sparse accessor keeps some of its values in a separate list; reading only the base data
  // would silently drop them.
  if (a.sparse.isSparse) throw LoadFailure("sparse accessors are not supported");
  const int components = tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(a.type));
  // More components than needed are fine, and the surplus is skipped: width 3 on a four-component
  // accessor takes the first three. tinygltf answers -1 for an unknown type, so that is refused
  // here as well.
  if (components < width) throw LoadFailure("an accessor has fewer components than its attribute needs");
  std::vector<float> out(a.count * static_cast<std::size_t>(width), 0.0f);
  if (a.bufferView < 0) return out;  // all zero by the format's rule
  // The at() calls throw std::out_of_range on a bad index, and a negative one becomes huge in the
  // cast and throws too. LoadModel turns that exception into a DataError.
  const auto& view = model.bufferViews.at(static_cast<std::size_t>(a.bufferView));
  const auto& buffer = model.buffers.at(static_cast<std::size_t>(view.buffer));
  const int componentSize = tinygltf::GetComponentSizeInBytes(static_cast<std::uint32_t>(a.componentType));
  if (componentSize <= 0) throw LoadFailure("an accessor has an unknown component type");
  // A stride of zero means the elements are packed: three floats then advance by 12 bytes.
  const std::size_t stride = view.byteStride ? view.byteStride : static_cast<std::size_t>(componentSize * components);
  const std::size_t start = view.byteOffset + a.byteOffset;
  // The last element must fit, but padding after it need not exist. With start 0, stride 16, three
  // elements of 12 bytes, the buffer needs 16 * 2 + 12 = 44 bytes. The test for a count above zero
  // keeps count - 1 from wrapping.
  if (a.count > 0 &&
      start + stride * (a.count - 1) + static_cast<std::size_t>(componentSize * components) > buffer.data.size())
    throw LoadFailure("an accessor reaches past its buffer");
  if (view.byteOffset + view.byteLength > buffer.data.size())
    throw LoadFailure("a buffer view reaches past its buffer");
  for (std::size_t i = 0; i < a.count; ++i) {
    const unsigned char* p = buffer.data.data() + start + stride * i;
    for (int c = 0; c < width; ++c) {
      const unsigned char* q = p + c * componentSize;
      float v = 0;
      switch (a.componentType) {
        case TINYGLTF_COMPONENT_TYPE_FLOAT:
          // Copied rather than read through a float pointer, because the bytes in the buffer need
          // not be aligned for a float.
          std::memcpy(&v, q, 4);
          break;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
          // Without the normalised flag the integer is kept as it is, which is how joint numbers
          // arrive: byte 7 becomes 7.0. With the flag 255 becomes 1.0.
          v = a.normalized ? *q / 255.0f : *q;
          break;
        case TINYGLTF_COMPONENT_TYPE_BYTE: {
          const auto s = static_cast<std::int8_t>(*q);
          // The signed range has one more step below zero than above it: -128 / 127 is slightly
          // under -1, hence the clamp. The 16-bit case does the same for -32768.
          v = a.normalized ? std::max(s / 127.0f, -1.0f) : s;
          break;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
          std::uint16_t s;
          std::memcpy(&s, q, 2);
          v = a.normalized ? s / 65535.0f : s;
          break;
        }
        case TINYGLTF_COMPONENT_TYPE_SHORT: {
          std::int16_t s;
          std::memcpy(&s, q, 2);
          v = a.normalized ? std::max(s / 32767.0f, -1.0f) : s;
          break;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
          std::uint32_t s;
          std::memcpy(&s, q, 4);
          v = static_cast<float>(s);
          break;
        }
        default:
          // Reached by a type that has a known size but no case here, such as double.
          throw LoadFailure("an accessor has an unknown component type");
      }
      out[i * static_cast<std::size_t>(width) + static_cast<std::size_t>(c)] = v;
    }
  }
  return out;
}

// Returns the indices as stored, relative to their own primitive; Meshes checks and shifts them.
// The caller must have ruled out the -1 that means no indices.
std::vector<std::uint32_t> ReadIndices(const tinygltf::Model& model, int index) {
  const auto& a = model.accessors.at(static_cast<std::size_t>(index));
  if (a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT) {
    // Whole 32-bit values; floats would round above 2^24.
    const auto& view = model.bufferViews.at(static_cast<std::size_t>(a.bufferView));
    const auto& buffer = model.buffers.at(static_cast<std::size_t>(view.buffer));
    const std::size_t stride = view.byteStride ? view.byteStride : 4, start = view.byteOffset + a.byteOffset;
    // Same rule as in ReadFloats, with four bytes for the last index.
    if (a.count > 0 && start + stride * (a.count - 1) + 4 > buffer.data.size())
      throw LoadFailure("an index accessor reaches past its buffer");
    std::vector<std::uint32_t> out(a.count);
    for (std::size_t i = 0; i < a.count; ++i) std::memcpy(&out[i], buffer.data.data() + start + stride * i, 4);
    return out;
  }
  // The 8-bit and 16-bit types can go through floats because a float holds each whole number up to
  // 65535 exactly.
  const auto f = ReadFloats(model, index, 1);
  std::vector<std::uint32_t> out(f.size());
  for (std::size_t i = 0; i < f.size(); ++i) out[i] = static_cast<std::uint32_t>(f[i]);
  return out;
}

// Mirrors a glTF matrix into our space: S M S with S = diag(-1, 1, 1).
Matrix4x4 Mirror(const Matrix4x4& m) {
  Matrix4x4 out = m;
  // m is indexed [column][row]. An entry changes sign when exactly one of the two is 0: m[0][0] is
  // negated twice and stays, while m[3][0], the x translation, flips, so a move of (5, 2, 1)
  // becomes (-5, 2, 1). Mirroring twice gives the first matrix back.
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      if ((c == 0) != (r == 0)) out.m[c][r] = -m.m[c][r];
  return out;
}

DataNode Scalar(const std::string& text) { return DataNode::MakeScalar(text); }
// Used for names and asset paths, whose text comes from the model or its location; Scalar carries
// the fixed type names and the formatted numbers.
DataNode Quoted(const std::string& text) {
  DataNode n = DataNode::MakeScalar(text);
  n.quoted = true;
  return n;
}
DataNode Numbers(std::initializer_list<double> values) {
  DataNode n;
  n.kind = DataNode::Kind::Sequence;
  for (double v : values) {
    // The shortest text that reads back as the same float, with a '.' whatever the C locale says.
    char text[32];
    // The cast to float comes first so that the shortest text is the float's: 0.1f gives 0.1,
    // where the same value as a double would give 0.10000000149011612. to_chars writes no
    // terminating zero, so the string is cut at the returned end.
    const auto end = std::to_chars(text, text + sizeof text, static_cast<float>(v)).ptr;
    n.items.push_back(Scalar(std::string(text, end)));
  }
  return n;
}
DataNode Map() {
  DataNode n;
  n.kind = DataNode::Kind::Map;
  return n;
}
DataNode List() {
  DataNode n;
  n.kind = DataNode::Kind::Sequence;
  return n;
}

// Turns the parsed model into sub-assets and template nodes, in stages that rely on each other:
// Textures, Materials, Meshes, BindPoses, Names, then Object for each root. Later stages look up
// names by glTF index, so those lists must stay parallel to the model's arrays. It refers to the
// model and the sub-asset list without owning them and must not outlive either. LoadModel fills it
// by position, so the order of the fields matters.
struct Builder {
  const tinygltf::Model& model;
  std::string path;  // resource path of the file
  std::vector<std::shared_ptr<Asset>>& subAssets;
  std::vector<std::string> meshNames, materialNames;
  std::vector<std::vector<std::string>> meshMaterials;  // per mesh, per primitive
  // Indexed by glTF node. An empty string marks a node that the chosen roots do not reach, and
  // both Names and Object test for it.
  std::vector<std::string> nodeNames, nodePaths;
  // The glTF index of the parent node, or -1 for a root and for nodes that were not reached.
  std::vector<int> parents;

  // Makes a name usable in a path and distinct within the given set: Body, Body, Body gives Body,
  // Body_1, Body_2. Characters are replaced before the search because the replacement can itself
  // cause a clash, as with a/b and a_b. Each kind of asset has its own set, so a mesh and a
  // material may share a name.
  std::string Unique(std::string name, std::set<std::string>& used, const std::string& fallback) {
    for (char& c : name)
      if (c == '/' || c == '#') c = '_';  // they would read as a path or a sub-asset
    if (name.empty()) name = fallback;
    std::string candidate = name;
    for (int n = 1; used.contains(candidate); ++n) candidate = name + "_" + std::to_string(n);
    used.insert(candidate);
    return candidate;
  }

  // Appends one entry per glTF texture, null where the picture cannot be used, so that a
  // material's texture index also works as an index into the result.
  void Textures(std::vector<std::shared_ptr<Texture>>& out) {
    std::set<std::string> used;
    for (std::size_t i = 0; i < model.textures.size(); ++i) {
      const auto& t = model.textures[i];
      std::shared_ptr<Texture> texture;
      if (t.source >= 0 && t.source < static_cast<int>(model.images.size())) {
        const auto& image = model.images[static_cast<std::size_t>(t.source)];
        // The first factor is widened before multiplying, so the byte count is not computed in
        // int.
        if (image.width > 0 && image.height > 0 && image.component == 4 && image.bits == 8 &&
            image.image.size() == static_cast<std::size_t>(image.width) * image.height * 4) {
          texture = std::make_shared<Texture>();
          texture->width = image.width;
          texture->height = image.height;
          // The pixels are copied, not moved: the model is const here, and several textures may
          // refer to the same image.
          texture->pixels = image.image;
          texture->mipmaps = true;
          texture->wrap = WrapMode::Repeat;
          if (t.sampler >= 0 && t.sampler < static_cast<int>(model.samplers.size())) {
            const auto& s = model.samplers[static_cast<std::size_t>(t.sampler)];
            if (s.magFilter == TINYGLTF_TEXTURE_FILTER_NEAREST) texture->filter = FilterMode::Point;
            // Only the horizontal setting is consulted. Modes other than clamp, mirrored repeat
            // included, keep the Repeat set above.
            if (s.wrapS == TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE) texture->wrap = WrapMode::Clamp;
          }
          texture->name = Unique(image.name.empty() ? t.name : image.name, used, "Texture" + std::to_string(i));
          subAssets.push_back(texture);
        }
      }
      // Done outside the tests, so a refused texture still takes up its place as null.
      out.push_back(texture);
    }
  }

  // Must run after Textures, whose list it indexes, and before Meshes, which reads materialNames
  // to fill the slots of each primitive.
  void Materials(const std::vector<std::shared_ptr<Texture>>& textures) {
    std::set<std::string> used;
    for (std::size_t i = 0; i < model.materials.size(); ++i) {
      const auto& m = model.materials[i];
      auto material = std::make_shared<Material>();
      material->name = Unique(m.name, used, "Material" + std::to_string(i));
      // Toon unless the file says unlit; outline colour and width from extras when given.
      const bool unlit = m.extensions.contains("KHR_materials_unlit");
      material->shader = unlit ? "Unlit/Texture" : "Toon/Lit";
      const auto& f = m.pbrMetallicRoughness.baseColorFactor;
      if (f.size() == 4)
        material->colors["_Color"] = {static_cast<float>(f[0]), static_cast<float>(f[1]), static_cast<float>(f[2]),
                                      static_cast<float>(f[3])};
      const int t = m.pbrMetallicRoughness.baseColorTexture.index;
      // The list can hold null for a refused picture; the material then gets no _MainTex entry.
      if (t >= 0 && t < static_cast<int>(textures.size()) && textures[static_cast<std::size_t>(t)])
        material->textures["_MainTex"] = textures[static_cast<std::size_t>(t)];
      // OPAQUE and MASK materials keep the queue that Material starts with.
      if (m.alphaMode == "BLEND") material->renderQueue = kTransparentQueue;
      if (m.extras.IsObject()) {
        if (m.extras.Has("outlineWidth") && m.extras.Get("outlineWidth").IsNumber())
          material->floats["_OutlineWidth"] = static_cast<float>(m.extras.Get("outlineWidth").GetNumberAsDouble());
        // Components past the third are ignored, and alpha is set to 1.
        if (m.extras.Has("shadeColor") && m.extras.Get("shadeColor").IsArray() &&
            m.extras.Get("shadeColor").ArrayLen() >= 3) {
          const auto& c = m.extras.Get("shadeColor");
          material->colors["_ShadeColor"] = {static_cast<float>(c.Get(0).GetNumberAsDouble()),
                                             static_cast<float>(c.Get(1).GetNumberAsDouble()),
                                             static_cast<float>(c.Get(2).GetNumberAsDouble()), 1};
        }
      }
      // The name stored is the one from Unique, not the file's own, because Object builds the
      // sub-asset path from it.
      materialNames.push_back(material->name);
      subAssets.push_back(material);
    }
  }

  // Joins the primitives of a glTF mesh into one Mesh: their vertices are appended one after
  // another, and each primitive becomes a submesh with its own material slot. An optional
  // attribute ends up either empty or as long as the vertex list; pad fills the gap before a
  // primitive and the resizes at the end fill the rest.
  void Meshes() {
    std::set<std::string> used;
    for (std::size_t mi = 0; mi < model.meshes.size(); ++mi) {
      const auto& gm = model.meshes[mi];
      auto mesh = std::make_shared<Mesh>();
      mesh->name = Unique(gm.name, used, "Mesh" + std::to_string(mi));
      std::vector<std::string> targetNames;
      if (gm.extras.IsObject() && gm.extras.Has("targetNames") && gm.extras.Get("targetNames").IsArray()) {
        const auto& names = gm.extras.Get("targetNames");
        // An entry that is not a string becomes an empty name rather than being skipped, so the
        // later names still match their targets. The blend shape then gets a numbered name such as
        // Shape2.
        for (std::size_t k = 0; k < names.ArrayLen(); ++k)
          targetNames.push_back(
              names.Get(static_cast<int>(k)).IsString() ? names.Get(static_cast<int>(k)).Get<std::string>() : "");
      }
      std::vector<std::string> primitiveMaterials;
      for (const auto& prim : gm.primitives) {
        // tinygltf uses -1 for a mode that was not set; it is treated as triangles further down.
        if (prim.mode != TINYGLTF_MODE_TRIANGLES && prim.mode != TINYGLTF_MODE_LINE && prim.mode != -1)
          throw LoadFailure("mesh '" + gm.name + "' has a primitive that is neither triangles nor lines");
        const auto pos = prim.attributes.find("POSITION");
        if (pos == prim.attributes.end()) throw LoadFailure("mesh '" + gm.name + "' has a primitive without positions");
        // Taken before this primitive's vertices are added. If 100 vertices are already there, its
        // index 3 refers to vertex 103 of the joined mesh.
        const auto base = static_cast<std::uint32_t>(mesh->vertices.size());
        const auto p = ReadFloats(model, pos->second, 3);
        const std::size_t n = p.size() / 3;
        for (std::size_t i = 0; i < n; ++i) mesh->vertices.push_back({-p[i * 3], p[i * 3 + 1], p[i * 3 + 2]});
        // A missing attribute is allowed and gives an empty list, which the callers take as a sign
        // to skip it.
        auto attribute = [&](const char* key, int width) -> std::vector<float> {
          auto it = prim.attributes.find(key);
          return it == prim.attributes.end() ? std::vector<float>{} : ReadFloats(model, it->second, width);
        };
        // Gives earlier primitives a default value when this is the first to bring the attribute,
        // or when one in between lacked it. If 100 vertices came before without uv, 100 zero pairs
        // go in first, so the new entries start at index 100.
        auto pad = [&](auto& list, auto value) {
          while (list.size() < base) list.push_back(value);
        };
        if (auto normals = attribute("NORMAL", 3); !normals.empty()) {
          pad(mesh->normals, Vector3::Up());
          for (std::size_t i = 0; i < n; ++i)
            mesh->normals.push_back({-normals[i * 3], normals[i * 3 + 1], normals[i * 3 + 2]});
        }
        if (auto uv = attribute("TEXCOORD_0", 2); !uv.empty()) {
          pad(mesh->uv, Vector2{});
          // glTF's v runs down the picture; ours runs up from the bottom row.
          for (std::size_t i = 0; i < n; ++i) mesh->uv.push_back({uv[i * 2], 1 - uv[i * 2 + 1]});
        }
        if (prim.attributes.contains("COLOR_0")) {
          const auto& a = model.accessors.at(static_cast<std::size_t>(prim.attributes.at("COLOR_0")));
          // Colours may be RGB or RGBA, so the step through the list follows the accessor's own
          // width, at most 4; with three components alpha becomes 1.
          const int width = tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(a.type));
          const auto c = ReadFloats(model, prim.attributes.at("COLOR_0"), std::min(width, 4));
          pad(mesh->colors, Color32{});
          for (std::size_t i = 0; i < n; ++i) {
            const float* v = &c[i * static_cast<std::size_t>(std::min(width, 4))];
            mesh->colors.push_back(Color32::From({v[0], v[1], v[2], width >= 4 ? v[3] : 1.0f}));
          }
        }
        if (auto joints = attribute("JOINTS_0", 4); !joints.empty()) {
          const auto weights = attribute("WEIGHTS_0", 4);
          if (weights.size() != joints.size()) throw LoadFailure("mesh '" + gm.name + "' has joints without weights");
          pad(mesh->boneWeights, BoneWeight{});
          for (std::size_t i = 0; i < n; ++i) {
            BoneWeight w;
            float total = 0;
            for (int k = 0; k < 4; ++k) {
              // A bone number counts within the skin's joint list, not the model's nodes. Object
              // writes the bones and BindPoses the matrices in that same order, so none of the
              // three can be reordered alone.
              w.bones[k] = static_cast<std::uint16_t>(joints[i * 4 + static_cast<std::size_t>(k)]);
              // Negative weights become zero before the sum, then the four are scaled to add up to
              // 1: 0.5, 0.25, 0, 0 gives about 0.667, 0.333, 0, 0. If the sum is zero they stay
              // zero, since dividing would give NaN.
              w.weights[k] = std::max(0.0f, weights[i * 4 + static_cast<std::size_t>(k)]);
              total += w.weights[k];
            }
            if (total > 0)
              for (float& x : w.weights) x /= total;
            mesh->boneWeights.push_back(w);
          }
        }
        for (std::size_t t = 0; t < prim.targets.size(); ++t) {
          // Target t of each primitive feeds the same blend shape t, which is created when the
          // first primitive reaches that number.
          if (mesh->blendShapes.size() <= t) {
            BlendShape shape;
            shape.name =
                t < targetNames.size() && !targetNames[t].empty() ? targetNames[t] : "Shape" + std::to_string(t);
            mesh->blendShapes.push_back(std::move(shape));
          }
          // The reference is taken after the push_back above, which may move the list's elements.
          BlendShape& shape = mesh->blendShapes[t];
          const auto& target = prim.targets[t];
          if (auto it = target.find("POSITION"); it != target.end()) {
            const auto d = ReadFloats(model, it->second, 3);
            // Zero deltas leave the vertices of primitives without this target where they are.
            pad(shape.deltaPositions, Vector3{});
            for (std::size_t i = 0; i < n; ++i) shape.deltaPositions.push_back({-d[i * 3], d[i * 3 + 1], d[i * 3 + 2]});
          }
          if (auto it = target.find("NORMAL"); it != target.end()) {
            const auto d = ReadFloats(model, it->second, 3);
            pad(shape.deltaNormals, Vector3{});
            for (std::size_t i = 0; i < n; ++i) shape.deltaNormals.push_back({-d[i * 3], d[i * 3 + 1], d[i * 3 + 2]});
          }
        }
        SubMesh sub;
        sub.topology = prim.mode == TINYGLTF_MODE_LINE ? MeshTopology::Lines : MeshTopology::Triangles;
        // Without an index list the vertices are used in stored order: 0, 1, 2 form the first
        // triangle.
        if (prim.indices >= 0)
          sub.indices = ReadIndices(model, prim.indices);
        else
          for (std::uint32_t i = 0; i < n; ++i) sub.indices.push_back(i);
        for (auto& i : sub.indices) {
          // Checked against this primitive's own count before the shift; afterwards an excessive
          // index could land on a later primitive's vertices unnoticed.
          if (i >= n) throw LoadFailure("mesh '" + gm.name + "' has an index past its vertices");
          i += base;
        }
        mesh->subMeshes.push_back(std::move(sub));
        // An empty name stands for no material. It still takes a slot, so slot k keeps belonging
        // to submesh k.
        primitiveMaterials.push_back(prim.material >= 0 && prim.material < static_cast<int>(materialNames.size())
                                         ? materialNames[static_cast<std::size_t>(prim.material)]
                                         : "");
      }
      // Attributes that only some primitives have are filled for the others.
      const std::size_t total = mesh->vertices.size();
      // pad only fills ahead of a primitive that has the attribute; this covers the primitives
      // after the last such one. An attribute that no primitive had stays empty.
      if (!mesh->normals.empty()) mesh->normals.resize(total, Vector3::Up());
      if (!mesh->uv.empty()) mesh->uv.resize(total);
      if (!mesh->colors.empty()) mesh->colors.resize(total);
      if (!mesh->boneWeights.empty()) mesh->boneWeights.resize(total);
      for (auto& s : mesh->blendShapes) {
        if (!s.deltaPositions.empty()) s.deltaPositions.resize(total);
        if (!s.deltaNormals.empty()) s.deltaNormals.resize(total);
      }
      // Waits until the submeshes are complete. If even one primitive brought normals, they are
      // kept and the others have the upward default.
      if (mesh->normals.empty()) mesh->RecalculateNormals();
      mesh->RecalculateBounds();
      meshNames.push_back(mesh->name);
      meshMaterials.push_back(std::move(primitiveMaterials));
      subAssets.push_back(mesh);
    }
  }

  // Node names unique among siblings, and their paths from the model's root.
  void Names(const std::vector<int>& roots) {
    // Clearing to empty strings matters: a name that is already set is how the walk recognises a
    // node it has met before.
    nodeNames.assign(model.nodes.size(), "");
    nodePaths.assign(model.nodes.size(), "");
    parents.assign(model.nodes.size(), -1);
    std::vector<int> visiting;
    std::function<void(const std::vector<int>&, const std::string&, int)> walk =
        [&](const std::vector<int>& list, const std::string& prefix, int parent) {
          // A fresh set for each list of siblings: Arm may occur under two parents, while two
          // siblings become Arm and Arm_1.
          std::set<std::string> used;
          for (int index : list) {
            if (index < 0 || index >= static_cast<int>(model.nodes.size()))
              throw LoadFailure("a node index is out of range");
            if (!nodeNames[static_cast<std::size_t>(index)].empty() ||
                std::find(visiting.begin(), visiting.end(), index) != visiting.end())
              throw LoadFailure("a node appears twice in the hierarchy");
            const auto& node = model.nodes[static_cast<std::size_t>(index)];
            const std::string name = Unique(node.name, used, "Node" + std::to_string(index));
            // Set before the children are walked, so a node that lists one of its ancestors as a
            // child is refused instead of recursing without end.
            nodeNames[static_cast<std::size_t>(index)] = name;
            // A path starts with a slash and leaves out the model's root object: Spine below Hips
            // is /Hips/Spine.
            nodePaths[static_cast<std::size_t>(index)] = prefix + "/" + name;
            parents[static_cast<std::size_t>(index)] = parent;
            visiting.push_back(index);
            walk(node.children, prefix + "/" + name, index);
            visiting.pop_back();
          }
        };
    walk(roots, "", -1);
  }

  // Reads either the node's matrix or its separate translation, rotation and scale, and writes the
  // result in our space. A part that the node leaves out keeps its starting value, such as a scale
  // of 1.
  DataNode TransformOf(const tinygltf::Node& node) {
    Vector3 t, s{1, 1, 1};
    Quaternion r;
    // glTF stores the matrix column by column, so element 12 (c = 3, row = 0) is the x
    // translation.
    if (node.matrix.size() == 16) {
      Matrix4x4 m;
      for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row)
          m.m[c][row] = static_cast<float>(node.matrix[static_cast<std::size_t>(c * 4 + row)]);
      // Mirrored before it is taken apart, so position, scale and rotation all come from the
      // converted matrix and need no sign changes of their own.
      m = Mirror(m);
      t = {m.m[3][0], m.m[3][1], m.m[3][2]};
      const Vector3 cx{m.m[0][0], m.m[0][1], m.m[0][2]}, cy{m.m[1][0], m.m[1][1], m.m[1][2]},
          cz{m.m[2][0], m.m[2][1], m.m[2][2]};
      // The scale is the length of each axis column. The rotation is built from the z and y
      // columns divided by these lengths, with a fixed direction in place of a column of length
      // zero, which would otherwise be divided by zero.
      s = {cx.Length(), cy.Length(), cz.Length()};
      r = Quaternion::LookRotation(s.z > 0 ? cz / s.z : Vector3::Forward(), s.y > 0 ? cy / s.y : Vector3::Up());
    } else {
      if (node.translation.size() == 3)
        t = {-static_cast<float>(node.translation[0]), static_cast<float>(node.translation[1]),
             static_cast<float>(node.translation[2])};
      if (node.rotation.size() == 4)
        r = Quaternion{static_cast<float>(node.rotation[0]), -static_cast<float>(node.rotation[1]),
                       -static_cast<float>(node.rotation[2]), static_cast<float>(node.rotation[3])}
                .Normalized();
      // Scale acts along the axes and has no sign to change under the mirror.
      if (node.scale.size() == 3)
        s = {static_cast<float>(node.scale[0]), static_cast<float>(node.scale[1]), static_cast<float>(node.scale[2])};
    }
    DataNode c = Map();
    c.Set("type", Scalar("Transform"));
    c.Set("localPosition", Numbers({t.x, t.y, t.z}));
    c.Set("localRotation", Numbers({r.x, r.y, r.z, r.w}));
    c.Set("localScale", Numbers({s.x, s.y, s.z}));
    return c;
  }

  // Describes one node and, by recursion, its children. Names must have run first: it supplies the
  // names and paths, and it has already refused loops and bad child indices that would break the
  // recursion.
  DataNode Object(int index) {
    const auto& node = model.nodes[static_cast<std::size_t>(index)];
    DataNode o = Map();
    o.Set("name", Quoted(nodeNames[static_cast<std::size_t>(index)]));
    DataNode components = List();
    components.items.push_back(TransformOf(node));
    if (node.mesh >= 0 && node.mesh < static_cast<int>(meshNames.size())) {
      const auto mi = static_cast<std::size_t>(node.mesh);
      const auto& mesh = *std::static_pointer_cast<Mesh>(FindMesh(meshNames[mi]));
      DataNode materials = List();
      // An empty name becomes an empty node in the list, not a missing entry, so the materials
      // stay in step with the submeshes.
      for (const auto& m : meshMaterials[mi])
        materials.items.push_back(m.empty() ? DataNode{} : Quoted(path + "#" + m));
      const bool skinned = node.skin >= 0 && node.skin < static_cast<int>(model.skins.size());
      // A mesh with blend shapes but no skin also takes the skinned renderer, simply without
      // bones.
      if (skinned || !mesh.blendShapes.empty()) {
        DataNode r = Map();
        r.Set("type", Scalar("SkinnedMeshRenderer"));
        r.Set("mesh", Quoted(path + "#" + meshNames[mi]));
        r.Set("materials", materials);
        if (skinned) {
          const auto& skin = model.skins[static_cast<std::size_t>(node.skin)];
          DataNode bones = List();
          for (int j : skin.joints) {
            // A joint may be a valid node yet lie outside the chosen scene; it then has no path
            // and cannot be bound, so the load fails.
            if (j < 0 || j >= static_cast<int>(nodePaths.size()) || nodePaths[static_cast<std::size_t>(j)].empty())
              throw LoadFailure("a skin names a joint outside the scene");
            bones.items.push_back(Quoted(nodePaths[static_cast<std::size_t>(j)]));
          }
          r.Set("bones", bones);
          // The root bone is optional: one outside the scene is left out, where a joint would stop
          // the load.
          if (skin.skeleton >= 0 && skin.skeleton < static_cast<int>(nodePaths.size()) &&
              !nodePaths[static_cast<std::size_t>(skin.skeleton)].empty())
            r.Set("rootBone", Quoted(nodePaths[static_cast<std::size_t>(skin.skeleton)]));
        }
        components.items.push_back(std::move(r));
      } else {
        DataNode f = Map();
        f.Set("type", Scalar("MeshFilter"));
        f.Set("mesh", Quoted(path + "#" + meshNames[mi]));
        components.items.push_back(std::move(f));
        DataNode r = Map();
        r.Set("type", Scalar("MeshRenderer"));
        r.Set("materials", materials);
        components.items.push_back(std::move(r));
      }
    }
    o.Set("components", components);
    if (!node.children.empty()) {
      DataNode children = List();
      for (int c : node.children) children.items.push_back(Object(c));
      o.Set("children", children);
    }
    return o;
  }

  // The type is tested along with the name because a texture or material in the same list may have
  // the same name.
  std::shared_ptr<Asset> FindMesh(const std::string& name) {
    for (auto& a : subAssets)
      if (a->name == name && a->Type().IsA(Mesh::StaticType())) return a;
    throw LoadFailure("internal: mesh '" + name + "' missing");
  }

  // Needs the meshes from Meshes but no node names, so it can run before Names. It visits nodes
  // outside the scene too.
  void BindPoses() {
    // Each skinned mesh takes its skin's inverse bind matrices (mirrored).
    for (const auto& node : model.nodes) {
      if (node.mesh < 0 || node.skin < 0 || node.mesh >= static_cast<int>(meshNames.size()) ||
          node.skin >= static_cast<int>(model.skins.size()))
        continue;
      auto& mesh = *std::static_pointer_cast<Mesh>(FindMesh(meshNames[static_cast<std::size_t>(node.mesh)]));
      const auto& skin = model.skins[static_cast<std::size_t>(node.skin)];
      // Identity is the format's rule when a skin has no matrices, and it also remains for joints
      // beyond the end of a list that is too short.
      mesh.bindposes.assign(skin.joints.size(), Matrix4x4::Identity());
      if (skin.inverseBindMatrices >= 0) {
        const auto m = ReadFloats(model, skin.inverseBindMatrices, 16);
        // Matrix j takes the 16 floats from j * 16, so joint 2 reads 32 to 47 and is used only if
        // all of them exist.
        for (std::size_t j = 0; j < skin.joints.size() && j * 16 + 15 < m.size(); ++j) {
          Matrix4x4 b;
          for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) b.m[c][r] = m[j * 16 + static_cast<std::size_t>(c * 4 + r)];
          mesh.bindposes[j] = Mirror(b);
        }
      }
    }
  }
};

std::shared_ptr<Asset> LoadModel(std::string_view resourcePath, std::span<const std::uint8_t> bytes,
                                 std::vector<std::shared_ptr<Asset>>& subAssets) {
  const std::string path(resourcePath);
  const SourceLocation where{std::make_shared<const std::string>(path), 0};
  tinygltf::TinyGLTF reader;
  reader.SetImageLoader(&LoadImage, nullptr);
  reader.SetFsCallbacks({&NoFile, &SamePath, &NoRead, &NoWrite, nullptr});
  tinygltf::Model model;
  std::string err, warn;
  // The container is recognised by its first four bytes, not by its file extension. The size test
  // comes first so that memcmp does not read past a shorter input.
  const bool binary = bytes.size() >= 4 && std::memcmp(bytes.data(), "glTF", 4) == 0;
  // tinygltf takes the length as an unsigned int, so larger sizes are refused before the cast.
  if (bytes.size() > 0x7fffffffu) throw DataError(where, "the model file is too large");
  const bool ok =
      binary ? reader.LoadBinaryFromMemory(&model, &err, &warn, bytes.data(), static_cast<unsigned>(bytes.size()))
             : reader.LoadASCIIFromString(&model, &err, &warn, reinterpret_cast<const char*>(bytes.data()),
                                          static_cast<unsigned>(bytes.size()), "");
  // The warnings serve as the message when the reader failed without giving an error text.
  if (!ok) throw DataError(where, "not a readable glTF model: " + (err.empty() ? warn : err));
  try {
    Builder b{model, path, subAssets, {}, {}, {}, {}, {}, {}};
    std::vector<std::shared_ptr<Texture>> textures;
    // The order of these calls is fixed by the lists they pass on: materials look up textures,
    // meshes look up material names, and bind poses look up meshes.
    b.Textures(textures);
    b.Materials(textures);
    b.Meshes();
    b.BindPoses();
    // The roots come from the default scene, else from the first scene, else from the nodes that
    // no other node lists as a child.
    std::vector<int> roots;
    if (model.defaultScene >= 0 && model.defaultScene < static_cast<int>(model.scenes.size()))
      roots = model.scenes[static_cast<std::size_t>(model.defaultScene)].nodes;
    else if (!model.scenes.empty())
      roots = model.scenes[0].nodes;
    else
      for (std::size_t i = 0; i < model.nodes.size(); ++i) {
        bool child = false;
        for (const auto& n : model.nodes)
          child = child || std::find(n.children.begin(), n.children.end(), static_cast<int>(i)) != n.children.end();
        if (!child) roots.push_back(static_cast<int>(i));
      }
    // The whole hierarchy is named before the first Object call, because a skin may refer to
    // joints under a different root or further down the tree.
    b.Names(roots);
    DataNode root = Map();
    const auto slash = path.rfind('/');
    // The part after the last slash: Model/Nuvia gives Nuvia. A path without a slash is used
    // whole.
    root.Set("name", Quoted(slash == std::string::npos ? path : path.substr(slash + 1)));
    DataNode components = List();
    DataNode t = Map();
    t.Set("type", Scalar("Transform"));
    components.items.push_back(std::move(t));
    root.Set("components", components);
    DataNode children = List();
    for (int r : roots) children.items.push_back(b.Object(r));
    if (!children.items.empty()) root.Set("children", children);
    auto data = std::make_shared<DataNode>(Map());
    data->Set("object", std::move(root));
    // Every node points at the file, for messages about it.
    std::function<void(DataNode&)> locate = [&](DataNode& n) {
      n.where = where;
      for (auto& i : n.items) locate(i);
      for (auto& e : n.entries) locate(e.value);
    };
    // Runs once the tree is complete; nodes added after this would carry no location.
    locate(*data);
    auto result = std::make_shared<Template>();
    result->data = std::move(data);
    return result;
  } catch (const LoadFailure& e) {
    throw DataError(where, e.what());
  } catch (const std::out_of_range&) {
    // Covers the at() lookups, whose exception is not a LoadFailure and would otherwise leave
    // without the file's location.
    throw DataError(where, "an index in the model is out of range");
  }
}

// One decode per file: a template's sub-asset paths ("Model/X#Body") load the file as any asset,
// which would otherwise decode it a second time. The last result is kept while anything holds it.
struct Decoded {
  // Weak pointers, so remembering a decode does not keep its assets alive. The result can be
  // reused only while the template and all its sub-assets still exist.
  std::weak_ptr<Asset> main;
  std::vector<std::weak_ptr<Asset>> subs;
  std::size_t size = 0;
  std::uint64_t hash = 0;
};

// Mixes in one byte at a time, so the order of the bytes matters as well as their values. The
// multiplication may overflow, which is well defined for unsigned numbers. Together with the size,
// the result tells whether the bytes under a path have changed.
std::uint64_t Hash(std::span<const std::uint8_t> bytes) {
  std::uint64_t h = 1469598103934665603ull;
  for (auto b : bytes) h = (h ^ b) * 1099511628211ull;
  return h;
}

std::shared_ptr<Asset> LoadModelOnce(std::string_view resourcePath, std::span<const std::uint8_t> bytes,
                                     std::vector<std::shared_ptr<Asset>>& subAssets) {
  static std::mutex mutex;
  // The transparent comparator lets find take the string_view directly, without building a string
  // for each lookup. The mutex guards this map.
  static std::map<std::string, Decoded, std::less<>> decoded;
  const std::uint64_t hash = Hash(bytes);
  {
    // The lock covers only the lookup and is released before decoding, so a slow model does not
    // hold up other loads. Two threads that miss at the same moment each decode the file, and the
    // later one's entry replaces the earlier.
    std::lock_guard lock(mutex);
    if (auto it = decoded.find(resourcePath);
        it != decoded.end() && it->second.size == bytes.size() && it->second.hash == hash) {
      auto main = it->second.main.lock();
      std::vector<std::shared_ptr<Asset>> subs;
      bool all = main != nullptr;
      // Each lock() gives an owning pointer that is held until the return, so nothing can expire
      // between the test and its use. If a single one is gone the file is decoded afresh, which
      // keeps assets of two decodes from being mixed.
      for (auto& w : it->second.subs) {
        subs.push_back(w.lock());
        all = all && subs.back();
      }
      if (all) {
        // The sub-assets come back in the order of the first decode and replace whatever the list
        // held.
        subAssets = std::move(subs);
        return main;
      }
    }
  }
  auto main = LoadModel(resourcePath, bytes, subAssets);
  std::lock_guard lock(mutex);
  Decoded d;
  d.main = main;
  for (auto& s : subAssets) d.subs.push_back(s);
  d.size = bytes.size();
  d.hash = hash;
  // Replaces an entry left by older bytes or expired assets; a plain insert would keep the stale
  // one.
  decoded.insert_or_assign(std::string(resourcePath), std::move(d));
  return main;
}

// The variable exists so that its initialiser runs at program start and registers the loader for
// both extensions. Registering LoadModelOnce rather than LoadModel is what puts the reuse of
// earlier decodes in effect.
[[maybe_unused]] const bool registered = [] {
  Resources::RegisterLoader({&Template::StaticType(), {".glb", ".gltf"}, &LoadModelOnce});
  return true;
}();

}  // namespace

}  // namespace engine
