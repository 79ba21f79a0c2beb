// Writing the model (glTF 2.0 binary), its animation clips and its animator controller.
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <locale>
#include <nlohmann/json.hpp>
#include <sstream>

#include "Nuvia.h"

namespace nuvia {

namespace {

using Json = nlohmann::ordered_json;

struct BufferBuilder {
  std::vector<std::uint8_t> data;
  Json views = Json::array(), accessors = Json::array();

  int View(const void* bytes, std::size_t size, int target) {
    while (data.size() % 4) data.push_back(0);
    const std::size_t offset = data.size();
    data.resize(offset + size);
    std::memcpy(data.data() + offset, bytes, size);
    Json v = {{"buffer", 0}, {"byteOffset", offset}, {"byteLength", size}};
    if (target) v["target"] = target;
    views.push_back(v);
    return static_cast<int>(views.size() - 1);
  }
  int Floats(const std::vector<float>& f, int width, const char* type, bool bounds, int target = 34962) {
    const int view = View(f.data(), f.size() * 4, target);
    Json a = {{"bufferView", view},
              {"componentType", 5126},
              {"count", f.size() / static_cast<std::size_t>(width)},
              {"type", type}};
    if (bounds) {
      std::vector<float> lo(static_cast<std::size_t>(width), 1e30f), hi(static_cast<std::size_t>(width), -1e30f);
      for (std::size_t i = 0; i < f.size(); ++i) {
        lo[i % static_cast<std::size_t>(width)] = std::min(lo[i % static_cast<std::size_t>(width)], f[i]);
        hi[i % static_cast<std::size_t>(width)] = std::max(hi[i % static_cast<std::size_t>(width)], f[i]);
      }
      a["min"] = lo;
      a["max"] = hi;
    }
    accessors.push_back(a);
    return static_cast<int>(accessors.size() - 1);
  }
  int Shorts(const std::vector<std::uint16_t>& s, const char* type, int width) {
    const int view = View(s.data(), s.size() * 2, 34962);
    accessors.push_back({{"bufferView", view},
                         {"componentType", 5123},
                         {"count", s.size() / static_cast<std::size_t>(width)},
                         {"type", type}});
    return static_cast<int>(accessors.size() - 1);
  }
  int Indices(const std::vector<std::uint32_t>& i) {
    const int view = View(i.data(), i.size() * 4, 34963);
    accessors.push_back({{"bufferView", view}, {"componentType", 5125}, {"count", i.size()}, {"type", "SCALAR"}});
    return static_cast<int>(accessors.size() - 1);
  }
};

std::string Num(double v) {
  if (std::abs(v) < 5e-7) v = 0;
  // Six significant digits, with a '.' in every locale: the app reads these files as "C" numbers.
  char b[32];
  const auto end = std::to_chars(b, b + sizeof b, v, std::chars_format::general, 6).ptr;
  return std::string(b, end);
}

// glTF-space pose angles to the engine's local Euler angles (x mirrored; z, then x, then y).
V3 EngineEuler(V3 gltfDegrees) {
  Quat q = Quat::Euler(gltfDegrees);
  q = {q.x, -q.y, -q.z, q.w};
  const double xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  const double xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z, wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  const double r02 = 2 * (xz + wy), r10 = 2 * (xy + wz), r11 = 1 - 2 * (xx + zz), r12 = 2 * (yz - wx),
               r22 = 1 - 2 * (xx + yy);
  const double sx = std::clamp(-r12, -1.0, 1.0);
  const double k = 180 / M_PI;
  return {std::asin(sx) * k, std::atan2(r02, r22) * k, std::atan2(r10, r11) * k};
}

std::string BonePath(const Model& m, int bone) {
  std::string path = m.bones[static_cast<std::size_t>(bone)].name;
  for (int p = m.bones[static_cast<std::size_t>(bone)].parent; p >= 0; p = m.bones[static_cast<std::size_t>(p)].parent)
    path = m.bones[static_cast<std::size_t>(p)].name + "/" + path;
  return path;
}

}  // namespace

std::vector<std::uint8_t> WriteGlb(const Model& model) {
  BufferBuilder buf;
  Json gltf;
  gltf["asset"] = {{"version", "2.0"}, {"generator", "zefra-assetgen nuvia"}};
  Json materials = Json::array();
  for (const auto& m : model.materials) {
    Json j = {{"name", m.name},
              {"pbrMetallicRoughness",
               {{"baseColorFactor", {m.color.r, m.color.g, m.color.b, m.color.a}},
                {"metallicFactor", 0.0},
                {"roughnessFactor", 1.0}}}};
    Json extras = {{"shadeColor", {m.shade.r, m.shade.g, m.shade.b}}};
    if (m.outline >= 0) extras["outlineWidth"] = m.outline;
    j["extras"] = extras;
    if (m.blend) j["alphaMode"] = "BLEND";
    materials.push_back(j);
  }
  gltf["materials"] = materials;

  Json meshes = Json::array();
  for (const MeshData* mesh : {&model.body, &model.face}) {
    Json prims = Json::array();
    for (const auto& p : mesh->primitives) {
      std::vector<float> pos, nor, col, wts;
      std::vector<std::uint16_t> jts;
      for (const auto& v : p.vertices) {
        for (double c : {v.p.x, v.p.y, v.p.z}) pos.push_back(static_cast<float>(c));
        for (double c : {v.n.x, v.n.y, v.n.z}) nor.push_back(static_cast<float>(c));
        for (double c : {v.c.r, v.c.g, v.c.b, v.c.a}) col.push_back(static_cast<float>(c));
        for (int k = 0; k < 4; ++k) {
          jts.push_back(static_cast<std::uint16_t>(v.joints[static_cast<std::size_t>(k)]));
          wts.push_back(static_cast<float>(v.weights[static_cast<std::size_t>(k)]));
        }
      }
      Json attributes = {{"POSITION", buf.Floats(pos, 3, "VEC3", true)},
                         {"NORMAL", buf.Floats(nor, 3, "VEC3", false)},
                         {"COLOR_0", buf.Floats(col, 4, "VEC4", false)},
                         {"JOINTS_0", buf.Shorts(jts, "VEC4", 4)},
                         {"WEIGHTS_0", buf.Floats(wts, 4, "VEC4", false)}};
      Json prim = {
          {"attributes", attributes}, {"indices", buf.Indices(p.indices)}, {"material", p.material}, {"mode", 4}};
      if (!p.morphs.empty()) {
        Json targets = Json::array();
        for (const auto& d : p.morphs) {
          std::vector<float> f;
          for (const auto& v : d)
            for (double c : {v.x, v.y, v.z}) f.push_back(static_cast<float>(c));
          targets.push_back({{"POSITION", buf.Floats(f, 3, "VEC3", true)}});
        }
        prim["targets"] = targets;
      }
      prims.push_back(prim);
    }
    Json m = {{"name", mesh->name}, {"primitives", prims}};
    if (!mesh->targetNames.empty()) {
      m["extras"] = {{"targetNames", mesh->targetNames}};
      m["weights"] = std::vector<double>(mesh->targetNames.size(), 0.0);
    }
    meshes.push_back(m);
  }
  gltf["meshes"] = meshes;

  // Nodes: the bones first (index = joint), then the two mesh nodes.
  Json nodes = Json::array();
  std::vector<float> inverse;
  for (std::size_t i = 0; i < model.bones.size(); ++i) {
    const Bone& b = model.bones[i];
    const V3 parent = b.parent >= 0 ? model.bones[static_cast<std::size_t>(b.parent)].head : V3{};
    const V3 t = b.head - parent;
    Json n = {{"name", b.name}, {"translation", {t.x, t.y, t.z}}};
    Json children = Json::array();
    for (std::size_t c = 0; c < model.bones.size(); ++c)
      if (model.bones[c].parent == static_cast<int>(i)) children.push_back(c);
    if (!children.empty()) n["children"] = children;
    nodes.push_back(n);
    const float m[16] = {1,
                         0,
                         0,
                         0,
                         0,
                         1,
                         0,
                         0,
                         0,
                         0,
                         1,
                         0,
                         static_cast<float>(-b.head.x),
                         static_cast<float>(-b.head.y),
                         static_cast<float>(-b.head.z),
                         1};
    inverse.insert(inverse.end(), m, m + 16);
  }
  const int bodyNode = static_cast<int>(nodes.size());
  nodes.push_back({{"name", "Body"}, {"mesh", 0}, {"skin", 0}});
  nodes.push_back({{"name", "Face"}, {"mesh", 1}, {"skin", 0}});
  gltf["nodes"] = nodes;
  Json joints = Json::array();
  for (std::size_t i = 0; i < model.bones.size(); ++i) joints.push_back(i);
  gltf["skins"] = Json::array({{{"name", "Nuvia"},
                                {"joints", joints},
                                {"skeleton", 0},
                                {"inverseBindMatrices", buf.Floats(inverse, 16, "MAT4", false, 0)}}});
  gltf["scenes"] = Json::array({{{"name", "Nuvia"}, {"nodes", {0, bodyNode, bodyNode + 1}}}});
  gltf["scene"] = 0;
  while (buf.data.size() % 4) buf.data.push_back(0);
  gltf["buffers"] = Json::array({{{"byteLength", buf.data.size()}}});
  gltf["bufferViews"] = buf.views;
  gltf["accessors"] = buf.accessors;

  std::string text = gltf.dump();
  while (text.size() % 4) text.push_back(' ');
  std::vector<std::uint8_t> out;
  auto u32 = [&](std::uint32_t v) {
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
  };
  u32(0x46546C67);  // "glTF"
  u32(2);
  u32(static_cast<std::uint32_t>(12 + 8 + text.size() + 8 + buf.data.size()));
  u32(static_cast<std::uint32_t>(text.size()));
  u32(0x4E4F534A);  // JSON
  out.insert(out.end(), text.begin(), text.end());
  u32(static_cast<std::uint32_t>(buf.data.size()));
  u32(0x004E4942);  // BIN
  out.insert(out.end(), buf.data.begin(), buf.data.end());
  return out;
}

std::string ClipYaml(const Model& model, const Clip& clip) {
  constexpr double rate = 15;  // samples a second; the curves are smooth between them
  const int n = std::max(2, static_cast<int>(std::ceil(clip.length * rate)) + 1);
  std::vector<Pose> poses;
  std::vector<double> times;
  for (int i = 0; i < n; ++i) {
    times.push_back(clip.length * i / (n - 1));
    poses.push_back(EvaluateClip(clip, times.back()));
  }
  std::ostringstream y;
  y.imbue(std::locale::classic());  // whole numbers without a group separator, whatever the global locale
  y << "# Generated by zefra-assetgen from tools/assetgen/nuvia; do not edit.\n";
  y << "length: " << Num(clip.length) << "\nloop: " << (clip.loop ? "true" : "false") << "\ncurves:\n";
  auto curve = [&](const std::string& path, const char* property, const std::vector<double>& values) {
    y << "  - {path: " << path << ", type: Transform, property: " << property << ", keys: [";
    bool constant = true;
    for (double v : values) constant = constant && std::abs(v - values.front()) < 1e-4;
    if (constant) {
      y << "[0, " << Num(values.front()) << "]";
    } else {
      for (std::size_t i = 0; i < values.size(); ++i)
        y << (i ? ", " : "") << "[" << Num(times[i]) << ", " << Num(values[i]) << "]";
    }
    y << "]}\n";
  };
  // Every bone but the leaves that never turn is keyed in every clip, so cross-fades are complete.
  for (std::size_t b = 0; b < model.bones.size(); ++b) {
    const std::string& name = model.bones[b].name;
    if (name.rfind("Thumb", 0) == 0) continue;
    std::vector<double> ex, ey, ez;
    for (const auto& p : poses) {
      const auto it = p.rot.find(name);
      V3 e = EngineEuler(it == p.rot.end() ? V3{} : it->second);
      // Unwrap against the previous sample so the curves never jump a full turn.
      if (!ex.empty()) {
        auto unwrap = [](double v, double prev) {
          while (v - prev > 180) v -= 360;
          while (v - prev < -180) v += 360;
          return v;
        };
        e = {unwrap(e.x, ex.back()), unwrap(e.y, ey.back()), unwrap(e.z, ez.back())};
      }
      ex.push_back(e.x);
      ey.push_back(e.y);
      ez.push_back(e.z);
    }
    const std::string path = BonePath(model, static_cast<int>(b));
    curve(path, "localEulerAngles.x", ex);
    curve(path, "localEulerAngles.y", ey);
    curve(path, "localEulerAngles.z", ez);
    if (model.bones[b].parent < 0) {
      std::vector<double> px, py, pz;
      for (const auto& p : poses) {
        px.push_back(-(model.bones[b].head.x + p.hips.x));
        py.push_back(model.bones[b].head.y + p.hips.y);
        pz.push_back(model.bones[b].head.z + p.hips.z);
      }
      curve(path, "localPosition.x", px);
      curve(path, "localPosition.y", py);
      curve(path, "localPosition.z", pz);
    }
  }
  return y.str();
}

std::string ControllerYaml(const std::vector<Clip>& clips) {
  std::ostringstream y;
  y.imbue(std::locale::classic());  // whole numbers without a group separator, whatever the global locale
  y << "# Generated by zefra-assetgen from tools/assetgen/nuvia; do not edit.\n";
  y << "# ACTION001 idles (blending to its talking variant by TalkParam). Wait2..Wait6 start the long\n"
       "# idle animations: a short lead-in ACTION002..ACTION006, then ACTION007..ACTION011, whose end\n"
       "# clears the matching WaitNflag. The one-shot motions and talks return to ACTION001 and report\n"
       "# their end. Wait1 brings any state back to ACTION001.\n";
  y << "parameters:\n";
  for (int n = 1; n <= 6; ++n) y << "  Wait" << n << ": trigger\n";
  for (int n = 1; n <= 6; ++n) y << "  Wait" << n << "flag: bool\n";
  y << "  TalkParam: {float: 0}\n";
  y << "layers:\n  - name: Base\n    defaultState: ACTION001\n    states:\n";
  auto clipPath = [](const std::string& name) { return "Model/Nuvia/" + name; };
  y << "      ACTION001:\n        blendTree:\n          parameter: TalkParam\n          children:\n"
    << "            - {threshold: 0, clip: " << clipPath("ACTION001") << "}\n"
    << "            - {threshold: 1, clip: " << clipPath("ACTION001_Talk") << "}\n"
    << "        transitions:\n";
  for (int n = 2; n <= 6; ++n)
    y << "          - {to: ACTION00" << n << ", conditions: [Wait" << n << "], duration: 0.25}\n";
  y << "          - {to: ACTION001, conditions: [Wait1], duration: 0.2}\n";
  for (const auto& c : clips) {
    if (c.name == "ACTION001" || c.name == "ACTION001_Talk") continue;
    y << "      " << c.name << ":\n        clip: " << clipPath(c.name) << "\n";
    const bool lead =
        c.name.size() == 9 && c.name.compare(0, 8, "ACTION00") == 0 && c.name[8] >= '2' && c.name[8] <= '6';
    if (lead) {
      const int n = c.name[8] - '0' + 5;
      y << "        transitions:\n          - {to: " << (n < 10 ? "ACTION00" : "ACTION0") << n
        << ", exitTime: 1, duration: 0}\n";
      continue;
    }
    y << "        behaviours:\n          - {type: cAnimStateController}\n";
    y << "        transitions:\n          - {to: ACTION001, conditions: [Wait1], duration: 0.2}\n"
      << "          - {to: ACTION001, exitTime: 1, duration: 0.3}\n";
  }
  return y.str();
}

std::string WriteAll(const std::string& dir) {
  namespace fs = std::filesystem;
  const Model model = BuildModel();
  const auto clips = BuildClips();
  auto write = [](const fs::path& path, const void* data, std::size_t size) -> std::string {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    const fs::path temp = path.string() + ".tmp";
    {
      std::ofstream f(temp, std::ios::binary);
      f.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
      if (!f) return "cannot write " + temp.string();
    }
    fs::rename(temp, path, ec);
    return ec ? "cannot write " + path.string() : "";
  };
  const auto glb = WriteGlb(model);
  if (auto e = write(fs::path(dir) / "Model/Nuvia_Model.glb", glb.data(), glb.size()); !e.empty()) return e;
  for (const auto& c : clips) {
    const std::string text = ClipYaml(model, c);
    if (auto e = write(fs::path(dir) / ("Model/Nuvia/" + c.name + ".anim.yaml"), text.data(), text.size()); !e.empty())
      return e;
  }
  const std::string controller = ControllerYaml(clips);
  return write(fs::path(dir) / "Model/Nuvia_Animator.controller.yaml", controller.data(), controller.size());
}

}  // namespace nuvia
