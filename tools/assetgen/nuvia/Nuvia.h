#pragma once
// The character generator: Nuvia's meshes, skeleton, face shapes and motions, built in code so that
// the model is source like the pictures. Everything here is in glTF space (right-handed, y up, she
// faces +z, her left is +x, metres); the engine mirrors x when it loads the file. Only the animation
// files are written in the engine's own space, because the animator reads them directly.
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace nuvia {

struct V3 {
  double x = 0, y = 0, z = 0;
  V3 operator+(V3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  V3 operator-(V3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  V3 operator*(double s) const { return {x * s, y * s, z * s}; }
  V3 operator-() const { return {-x, -y, -z}; }
  V3& operator+=(V3 o) {
    x += o.x;
    y += o.y;
    z += o.z;
    return *this;
  }
};
inline double Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double Len(V3 a) { return std::sqrt(Dot(a, a)); }
inline V3 Norm(V3 a) {
  const double l = Len(a);
  return l > 1e-12 ? a * (1 / l) : V3{0, 1, 0};
}
inline V3 Lerp(V3 a, V3 b, double t) { return a + (b - a) * t; }
inline double Lerpd(double a, double b, double t) { return a + (b - a) * t; }
inline double Clamp01(double t) { return t < 0 ? 0 : t > 1 ? 1 : t; }
inline double Smooth(double e0, double e1, double x) {
  const double t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

struct Quat {
  double x = 0, y = 0, z = 0, w = 1;
  Quat operator*(Quat b) const {
    return {w * b.x + x * b.w + y * b.z - z * b.y, w * b.y - x * b.z + y * b.w + z * b.x,
            w * b.z + x * b.y - y * b.x + z * b.w, w * b.w - x * b.x - y * b.y - z * b.z};
  }
  V3 Rotate(V3 v) const {
    const V3 u{x, y, z};
    const V3 t = Cross(u, v) * 2;
    return v + t * w + Cross(u, t);
  }
  static Quat Axis(V3 axis, double degrees) {
    const double h = degrees * M_PI / 360;
    const V3 a = Norm(axis) * std::sin(h);
    return {a.x, a.y, a.z, std::cos(h)};
  }
  // glTF-space pose angles in degrees: applied x, then y, then z.
  static Quat Euler(V3 d) { return Axis({0, 0, 1}, d.z) * Axis({0, 1, 0}, d.y) * Axis({1, 0, 0}, d.x); }
};

struct Rgba {
  double r = 1, g = 1, b = 1, a = 1;
};
Rgba Hex(const char* hex, double alpha = 1);

// ---- Skeleton --------------------------------------------------------------------------------------
struct Bone {
  std::string name;
  int parent = -1;
  V3 head;  // rest position in model space; every rest rotation is the identity
};

// ---- Meshes ----------------------------------------------------------------------------------------
struct Vertex {
  V3 p, n;
  Rgba c;
  std::array<int, 4> joints{0, 0, 0, 0};
  std::array<double, 4> weights{1, 0, 0, 0};
};

struct Material {
  std::string name;
  Rgba color;
  Rgba shade;           // the toon shadow colour (multiplied with the base)
  double outline = -1;  // outline width in metres; -1: the renderer's default
  bool blend = false;
};

struct Primitive {
  int material = 0;
  std::vector<Vertex> vertices;
  std::vector<std::uint32_t> indices;   // counter-clockwise seen from outside
  std::vector<std::vector<V3>> morphs;  // per target, one delta per vertex (face only)
};

struct MeshData {
  std::string name;
  std::vector<Primitive> primitives;
  std::vector<std::string> targetNames;
};

struct Model {
  std::vector<Bone> bones;
  std::vector<Material> materials;
  MeshData body, face;
  int BoneIndex(const std::string& name) const;
  int Triangles() const;
};

Model BuildModel();

// Face shape names: "BS.nuvia00" + f + "_" + f + "_" + m.
std::string ShapeName(int face, int mouth);
constexpr int kFaceCount = 6;   // Normal, Happy, Sad, Angry, Surprised, Tinging
constexpr int kMouthCount = 8;  // normal, me (eyes closed), a, i, u, e, o, x

// ---- Motion ----------------------------------------------------------------------------------------
// A pose: rotation (glTF-space pose angles, degrees) per bone name, and the hips' offset from rest.
struct Pose {
  std::map<std::string, V3> rot;
  V3 hips;
};

struct Clip {
  std::string name;  // the state's name, also the clip file's
  double length = 1;
  bool loop = false;
  // The body pose: eased keys (flat tangents), or a function of time for the idle loops.
  std::vector<std::pair<double, Pose>> keys;
  std::function<Pose(double)> body;
  Pose Body(double t) const;
};

std::vector<Clip> BuildClips();
// The full pose of a clip at time t, hair and skirt lag included.
Pose EvaluateClip(const Clip& clip, double t);
// Per bone, its model-space transform for a pose: rotation and translation.
struct BoneTransform {
  Quat q;
  V3 t;
};
std::vector<BoneTransform> PoseBones(const Model& model, const Pose& pose);
// Skinned and morphed positions and normals of a primitive.
void Deform(const Model& model, const std::vector<BoneTransform>& bones, const Primitive& prim,
            const std::vector<double>& weights, std::vector<V3>& positions, std::vector<V3>& normals);

// ---- Output ----------------------------------------------------------------------------------------
std::vector<std::uint8_t> WriteGlb(const Model& model);
// Writes <dir>/Model/Nuvia_Model.glb, <dir>/Model/Nuvia/<state>.anim.yaml and
// <dir>/Model/Nuvia_Animator.controller.yaml. Returns an error text, empty on success.
std::string WriteAll(const std::string& dir);
std::string ClipYaml(const Model& model, const Clip& clip);
std::string ControllerYaml(const std::vector<Clip>& clips);
// The look sheet: views, expressions, vowels and key poses in one picture.
std::string WriteSheet(const std::string& pngPath);

}  // namespace nuvia
