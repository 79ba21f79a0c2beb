// The generated character: the model file, her face shapes and her animator controller, read back
// from what the build wrote.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "engine/core/DataNode.h"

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
#include <tiny_gltf.h>
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

namespace {

namespace fs = std::filesystem;
// Set by the build. Unlike TestHost.cpp, which can do without it, this file does not compile when
// it is undefined.
const fs::path kAssets = ZEFRA_GENERATED_ASSETS;

// A missing file reads as an empty string, so callers check for emptiness to notice it.
std::string Read(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Returns an accessor's values as one flat array: 100 vertices of three components give 300
// floats, with vertex i at 3i, 3i + 1 and 3i + 2. The plain copy requires tightly packed 32-bit
// floats in buffer 0, so it does not suit integer, interleaved or sparse accessors.
std::vector<float> Floats(const tinygltf::Model& m, int accessor) {
  const auto& a = m.accessors.at(static_cast<std::size_t>(accessor));
  const auto& v = m.bufferViews.at(static_cast<std::size_t>(a.bufferView));
  const int width = tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(a.type));
  std::vector<float> out(a.count * static_cast<std::size_t>(width));
  std::memcpy(out.data(), m.buffers[0].data.data() + v.byteOffset + a.byteOffset, out.size() * 4);
  return out;
}

struct Nuvia : ::testing::Test {
  static tinygltf::Model& Model() {
    // A function-local static: the file is loaded at the first use and shared by the tests that
    // follow in the same process, which should leave the model unchanged.
    static tinygltf::Model model = [] {
      tinygltf::Model m;
      tinygltf::TinyGLTF reader;
      // Accepts every picture without decoding it. The tests need only geometry, names and nodes,
      // and tinygltf's own image decoder is compiled out above.
      reader.SetImageLoader([](tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*,
                               int, void*) { return true; },
                            nullptr);
      std::string err, warn;
      const bool ok = reader.LoadBinaryFromFile(&m, &err, &warn, (kAssets / "Model/Nuvia_Model.glb").string());
      // EXPECT, because ASSERT returns void and cannot be used in a lambda that returns a model.
      EXPECT_TRUE(ok) << err << warn;
      return m;
    }();
    return model;
  }
  static const tinygltf::Mesh& Mesh(const char* name) {
    for (const auto& mesh : Model().meshes)
      if (mesh.name == name) return mesh;
    ADD_FAILURE() << "no mesh " << name;
    // A reference has to be returned even after the failure is recorded, so the first mesh stands
    // in; at() throws if there is none.
    return Model().meshes.at(0);
  }
  static std::vector<std::string> TargetNames() {
    std::vector<std::string> names;
    // glTF has no field of its own for morph target names. By convention they are listed in the
    // mesh's extras, in the order of each primitive's targets, so a position in this list is also
    // a target index.
    const auto& list = Mesh("Face").extras.Get("targetNames");
    for (std::size_t i = 0; i < list.ArrayLen(); ++i) names.push_back(list.Get(static_cast<int>(i)).Get<std::string>());
    return names;
  }
  // Shape(2, 3) gives "BS.nuvia002_2_3". The fixed zeros suit one-digit face numbers only.
  static std::string Shape(int face, int mouth) {
    return "BS.nuvia00" + std::to_string(face) + "_" + std::to_string(face) + "_" + std::to_string(mouth);
  }
};

// Gathers triangle count and extent over every primitive in one pass and checks the skinning on
// the way. Positions are taken as stored in the meshes, without node transforms.
TEST_F(Nuvia, ModelSizeStandingAndSkinning) {
  const auto& m = Model();
  // With a single skin, the joint indices of every mesh can be checked against the same joint
  // list.
  ASSERT_EQ(m.skins.size(), 1u);
  const auto joints = m.skins[0].joints.size();
  std::size_t triangles = 0;
  float minY = 1e9f, maxY = -1e9f, minX = 1e9f, maxX = -1e9f;
  for (const auto& mesh : m.meshes)
    for (const auto& p : mesh.primitives) {
      // Three indices make a triangle, so this counts indexed triangle lists.
      triangles += m.accessors[static_cast<std::size_t>(p.indices)].count / 3;
      const auto pos = Floats(m, p.attributes.at("POSITION"));
      for (std::size_t i = 0; i < pos.size(); i += 3) {
        minY = std::min(minY, pos[i + 1]);
        maxY = std::max(maxY, pos[i + 1]);
        // Only vertices less than 2 cm above the floor count towards the width, so that wider
        // parts higher up cannot upset the check of the feet.
        if (pos[i + 1] < 0.02f) {
          minX = std::min(minX, pos[i]);
          maxX = std::max(maxX, pos[i]);
        }
      }
      // Every vertex is bound to real joints with weights that sum to 1.
      const auto w = Floats(m, p.attributes.at("WEIGHTS_0"));
      const auto& ja = m.accessors[static_cast<std::size_t>(p.attributes.at("JOINTS_0"))];
      // The cast to uint16_t below reads correctly only for this component type, so the test stops
      // here otherwise.
      ASSERT_EQ(ja.componentType, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT);
      const auto& jv = m.bufferViews[static_cast<std::size_t>(ja.bufferView)];
      const auto* j = reinterpret_cast<const std::uint16_t*>(m.buffers[0].data.data() + jv.byteOffset + ja.byteOffset);
      for (std::size_t v = 0; v < ja.count; ++v) {
        float sum = 0;
        for (std::size_t k = 0; k < 4; ++k) {
          sum += w[v * 4 + k];
          // A slot with zero weight has no influence, so its joint index is not checked.
          if (w[v * 4 + k] > 0) ASSERT_LT(j[v * 4 + k], joints);
        }
        ASSERT_NEAR(sum, 1.0f, 1e-4f) << mesh.name << " vertex " << v;
      }
    }
  EXPECT_GE(triangles, 10000u);
  EXPECT_LE(triangles, 20000u);
  EXPECT_NEAR(minY, 0.0f, 0.002f);        // standing on the floor
  EXPECT_NEAR(maxY, 0.95f, 0.03f);        // about 0.95 m tall
  // The sum is twice the centre: feet from -0.080 to 0.085 give 0.005 and pass.
  EXPECT_NEAR(minX + maxX, 0.0f, 0.01f);  // feet either side of the origin
}

// Expects 48 shapes, six faces with eight variants each. Variants 1 and 2 are the expression and
// its closed eyes, 3 to 8 the mouth shapes, and the two groups are held to different rules below.
TEST_F(Nuvia, FaceShapesAreNamedAtRestAndAddUp) {
  const auto names = TargetNames();
  const std::set<std::string> have(names.begin(), names.end());
  for (int f = 1; f <= 6; ++f)
    for (int m = 1; m <= 8; ++m) EXPECT_TRUE(have.contains(Shape(f, m))) << Shape(f, m);
  const auto& face = Mesh("Face");
  for (double w : face.weights) EXPECT_EQ(w, 0.0);  // no shape shows until it is set
  auto index = [&](const std::string& n) {
    return static_cast<std::size_t>(std::find(names.begin(), names.end(), n) - names.begin());
  };
  bool expressionsDiffer = true;
  for (const auto& p : face.primitives) {
    // Targets are looked up by their position in names, so each primitive must carry as many
    // targets as there are names.
    ASSERT_EQ(p.targets.size(), names.size());
    const auto pos = Floats(Model(), p.attributes.at("POSITION"));
    for (int f = 1; f <= 6; ++f) {
      // Mouth shapes move only the mouth, so they add cleanly to any expression and to closed eyes.
      for (int m = 3; m <= 8; ++m) {
        // Target positions are offsets from the base mesh, so d tells how far a vertex moves and
        // pos where it rests.
        const auto d = Floats(Model(), p.targets[index(Shape(f, m))].at("POSITION"));
        for (std::size_t i = 0; i < d.size(); i += 3) {
          const float len = std::hypot(d[i], d[i + 1], d[i + 2]);
          ASSERT_TRUE(std::isfinite(len));
          // Shifts up to 1e-5 count as rounding. A vertex that moves further must rest inside the
          // mouth's box: x within 0.035 of the middle, y between 0.62 and 0.69.
          if (len > 1e-5f) {
            EXPECT_LT(std::abs(pos[i]), 0.035f) << Shape(f, m);
            EXPECT_LT(pos[i + 1], 0.69f) << Shape(f, m);
            EXPECT_GT(pos[i + 1], 0.62f) << Shape(f, m);
          }
        }
      }
    }
  }
  // Each expression and its closed eyes is a visible change (Normal's base is the rest face itself).
  for (int f = 1; f <= 6; ++f)
    for (int m : {1, 2}) {
      if (f == 1 && m == 1) continue;
      // The largest change of a single coordinate over all primitives, not a vector length: an
      // offset of (0.0015, 0.0015, 0) counts as 0.0015 and would miss the threshold of 0.002.
      double moved = 0;
      for (const auto& p : face.primitives) {
        const auto d = Floats(Model(), p.targets[index(Shape(f, m))].at("POSITION"));
        for (float x : d) moved = std::max(moved, static_cast<double>(std::abs(x)));
      }
      expressionsDiffer = expressionsDiffer && moved > 0.002;
      EXPECT_GT(moved, 0.002) << Shape(f, m);
    }
  EXPECT_TRUE(expressionsDiffer);
}

// Follows the controller to its states, the states to their clip files, and the clips' curves to
// bones of the model. A state, clip or bone renamed in only one of these places therefore fails
// here.
TEST_F(Nuvia, ControllerNamesEveryStateAndParameterWithTheirClips) {
  const std::string text = Read(kAssets / "Model/Nuvia_Animator.controller.yaml");
  ASSERT_FALSE(text.empty());
  const engine::DataNode root = engine::ParseYaml(text, "Nuvia_Animator.controller.yaml");
  const engine::DataNode* params = root.Find("parameters");
  ASSERT_TRUE(params);
  for (int n = 1; n <= 6; ++n) {
    ASSERT_TRUE(params->Find("Wait" + std::to_string(n)));
    EXPECT_EQ(params->Find("Wait" + std::to_string(n))->scalar, "trigger");
    ASSERT_TRUE(params->Find("Wait" + std::to_string(n) + "flag"));
    EXPECT_EQ(params->Find("Wait" + std::to_string(n) + "flag")->scalar, "bool");
  }
  // Unlike the plain scalars above, this parameter is a mapping with a "float" entry.
  ASSERT_TRUE(params->Find("TalkParam") && params->Find("TalkParam")->Find("float"));
  // Only the first layer is examined.
  const engine::DataNode& states = *root.Find("layers")->items.at(0).Find("states");
  std::vector<std::string> expected;
  // The padding keeps three digits: 9 gives ACTION009, 10 gives ACTION010. Numbers 12 to 22 are
  // not expected, so the list holds 11 + 24 + 6 = 41 names.
  for (int n = 1; n <= 11; ++n) expected.push_back((n < 10 ? "ACTION00" : "ACTION0") + std::to_string(n));
  for (int n = 23; n <= 46; ++n) expected.push_back("ACTION0" + std::to_string(n));
  for (int n = 1; n <= 6; ++n) expected.push_back("ACTION" + std::to_string(n) + "TALK");
  // The bone paths the clips animate, from the model's node tree.
  std::set<std::string> paths;
  const auto& nodes = Model().nodes;
  // A std::function, so that the lambda can call itself by name. Each node adds its full path from
  // the scene root: a root A with a child B gives "A" and "A/B".
  std::function<void(int, const std::string&)> walk = [&](int i, const std::string& prefix) {
    const std::string p = prefix.empty() ? nodes[static_cast<std::size_t>(i)].name
                                         : prefix + "/" + nodes[static_cast<std::size_t>(i)].name;
    paths.insert(p);
    for (int c : nodes[static_cast<std::size_t>(i)].children) walk(c, p);
  };
  for (int r : Model().scenes[0].nodes) walk(r, "");
  for (const auto& name : expected) {
    const engine::DataNode* s = states.Find(name);
    ASSERT_TRUE(s) << name;
    std::vector<std::string> clips;
    // A state may play one clip or blend several; both kinds are gathered so that every clip file
    // gets checked.
    if (const auto* c = s->Find("clip")) clips.push_back(c->scalar);
    if (const auto* b = s->Find("blendTree"))
      for (const auto& child : b->Find("children")->items) clips.push_back(child.Find("clip")->scalar);
    ASSERT_FALSE(clips.empty()) << name;
    for (const auto& clip : clips) {
      // Clip names are paths relative to the asset folder, without the ending.
      const std::string yaml = Read(kAssets / (clip + ".anim.yaml"));
      ASSERT_FALSE(yaml.empty()) << clip;
      const engine::DataNode data = engine::ParseYaml(yaml, clip);
      EXPECT_GT(data.Find("length")->AsDouble(), 0) << clip;
      for (const auto& curve : data.Find("curves")->items)
        ASSERT_TRUE(paths.contains(curve.Find("path")->scalar)) << clip;
    }
  }
  // A long idle animation: the trigger's state leads on to the one whose end clears the flag.
  for (int n = 2; n <= 6; ++n) {
    const std::string lead = "ACTION00" + std::to_string(n);
    // The body's number is the lead's plus five: ACTION002 leads to ACTION007, ACTION005 to
    // ACTION010.
    const std::string body = (n + 5 < 10 ? "ACTION00" : "ACTION0") + std::to_string(n + 5);
    // Only the first transition and the first behaviour are compared, so their order in the
    // controller matters.
    EXPECT_EQ(states.Find(lead)->Find("transitions")->items.at(0).Find("to")->scalar, body);
    EXPECT_EQ(states.Find(body)->Find("behaviours")->items.at(0).Find("type")->scalar, "cAnimStateController");
    bool fromIdle = false;
    // Any transition out of ACTION001 may be the match, but its first condition must be the
    // trigger: Wait3 for ACTION003.
    for (const auto& t : states.Find("ACTION001")->Find("transitions")->items)
      fromIdle = fromIdle || (t.Find("to")->scalar == lead &&
                              t.Find("conditions")->items.at(0).scalar == "Wait" + std::to_string(n));
    EXPECT_TRUE(fromIdle) << lead;
  }
}

}  // namespace
