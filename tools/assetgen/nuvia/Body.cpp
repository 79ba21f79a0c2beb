// Nuvia's body, hair and clothes: lofted surfaces skinned to her skeleton.
#include <algorithm>

#include "Geometry.h"
#include "Head.h"

namespace nuvia {

int Model::BoneIndex(const std::string& name) const {
  for (std::size_t i = 0; i < bones.size(); ++i)
    if (bones[i].name == name) return static_cast<int>(i);
  return -1;
}

int Model::Triangles() const {
  int n = 0;
  for (const MeshData* m : {&body, &face})
    for (const auto& p : m->primitives) n += static_cast<int>(p.indices.size() / 3);
  return n;
}

namespace {

constexpr double kArmUpper = 26, kArmLower = 18;  // hanging angles from the vertical, degrees

V3 ArmDir(double side, double degrees, double forward) {
  const double a = degrees * M_PI / 180;
  return Norm({side * std::sin(a), -std::cos(a), forward});
}

struct Builder {
  Model& m;
  int Mat(const std::string& name) {
    for (std::size_t i = 0; i < m.materials.size(); ++i)
      if (m.materials[i].name == name) return static_cast<int>(i);
    return -1;
  }
  Primitive& Prim(const std::string& material) {
    const int k = Mat(material);
    for (auto& p : m.body.primitives)
      if (p.material == k) return p;
    m.body.primitives.push_back({});
    m.body.primitives.back().material = k;
    return m.body.primitives.back();
  }
  int B(const char* name) { return m.BoneIndex(name); }

  // Soft shading painted into the vertex colours (multiplied with the material's) of the vertices
  // from `first` on: the toon light alone leaves a front-lit surface one flat tone.
  static void Paint(Primitive& p, std::size_t first, const std::function<Rgba(const Vertex&)>& tint) {
    for (std::size_t i = first; i < p.vertices.size(); ++i) p.vertices[i].c = tint(p.vertices[i]);
  }
  static Rgba Toward(Rgba a, Rgba b, double t) {
    return {Lerpd(a.r, b.r, t), Lerpd(a.g, b.g, t), Lerpd(a.b, b.b, t), Lerpd(a.a, b.a, t)};
  }

  void AddBone(const char* name, const char* parent, V3 head) {
    m.bones.push_back({name, parent ? m.BoneIndex(parent) : -1, head});
  }

  void Skeleton() {
    AddBone("Hips", nullptr, {0, 0.36, 0});
    AddBone("Spine", "Hips", {0, 0.43, 0});
    AddBone("Chest", "Spine", {0, 0.49, 0});
    AddBone("Neck", "Chest", {0, 0.575, -0.004});
    AddBone("Head", "Neck", {0, 0.612, -0.004});
    for (int s = 0; s < 2; ++s) {
      const double side = s == 0 ? 1 : -1;
      const std::string x = s == 0 ? "_L" : "_R";
      const V3 shoulder{side * 0.04, 0.548, 0};
      const V3 upper{side * 0.083, 0.543, 0};
      const V3 elbow = upper + ArmDir(side, kArmUpper, 0.02) * 0.1;
      const V3 wrist = elbow + ArmDir(side, kArmLower, 0.08) * 0.09;
      const V3 thumb = wrist + ArmDir(side, kArmLower, 0.08) * 0.012 + V3{0, 0, 0.012};
      m.bones.push_back({"Shoulder" + x, B("Chest"), shoulder});
      m.bones.push_back({"UpperArm" + x, m.BoneIndex("Shoulder" + x), upper});
      m.bones.push_back({"LowerArm" + x, m.BoneIndex("UpperArm" + x), elbow});
      m.bones.push_back({"Hand" + x, m.BoneIndex("LowerArm" + x), wrist});
      m.bones.push_back({"Thumb" + x, m.BoneIndex("Hand" + x), thumb});
    }
    for (int s = 0; s < 2; ++s) {
      const double side = s == 0 ? 1 : -1;
      const std::string x = s == 0 ? "_L" : "_R";
      m.bones.push_back({"UpperLeg" + x, B("Hips"), {side * 0.045, 0.335, 0}});
      m.bones.push_back({"LowerLeg" + x, m.BoneIndex("UpperLeg" + x), {side * 0.045, 0.19, 0.004}});
      m.bones.push_back({"Foot" + x, m.BoneIndex("LowerLeg" + x), {side * 0.045, 0.055, 0}});
    }
    AddBone("Hair_Front", "Head", {0, 0.845, 0.09});
    AddBone("Hair_Back", "Head", {0, 0.745, -0.13});
    AddBone("Hair_Side_L", "Head", {0.14, 0.745, 0.03});
    AddBone("Hair_Side_R", "Head", {-0.14, 0.745, 0.03});
    AddBone("Hair_Top", "Head", {-0.01, 0.9, 0.0});
    AddBone("Skirt_F", "Hips", {0, 0.44, 0.07});
    AddBone("Skirt_B", "Hips", {0, 0.44, -0.07});
    AddBone("Skirt_L", "Hips", {0.08, 0.44, 0});
    AddBone("Skirt_R", "Hips", {-0.08, 0.44, 0});
  }

  void Materials() {
    auto add = [&](const char* name, const char* color, const char* shade, double outline = -1, bool blend = false,
                   double alpha = 1) { m.materials.push_back({name, Hex(color, alpha), Hex(shade), outline, blend}); };
    // The lit colour on screen is about 1.08 times the base (key light and ambient), so the base is a
    // shade below the peach it shows: warm enough to stand apart from the cream room.
    add("Skin", "#F6CDB8", "#EDB2A8");
    // Hair is tinted per vertex (0.64 .. 1): the base is the colour of its sheen.
    add("Hair", "#C8866A", "#C49CAC", 0.0028);  // thinner, so a lock's outline hides behind its neighbours
    add("Jacket", "#1FA6A0", "#B7B4D6");
    add("Blouse", "#FFFFFF", "#DCD2EA");
    add("Skirt", "#22335A", "#C8BEE0");
    add("Socks", "#FFFFFF", "#DCD2EA");
    add("Shoes", "#6A3E48", "#C8A8C0");
    add("Ribbon", "#FF7A8A", "#E8B0C8");
    add("Leaf", "#7BC86C", "#B8C8B0");
    add("Gold", "#F5B83D", "#E8C0A0");
    // Face layers: no outline and no shade, so they read like drawn lines on the skin.
    add("EyeWhite", "#FFFFFF", "#FFFFFF", 0);
    add("Iris", "#FFFFFF", "#FFFFFF", 0);
    add("FaceLine", "#3A2230", "#FFFFFF", 0);
    add("Highlight", "#FFFFFF", "#FFFFFF", 0);
    add("MouthInside", "#B8404E", "#FFFFFF", 0);
    add("Blush", "#FF8C9C", "#FFFFFF", 0, true);
    add("Brow", "#6B3E32", "#FFFFFF", 0);
  }

  // Weights along the torso by height.
  void TorsoSkin(Vertex& v) {
    const double y = v.p.y;
    std::vector<std::pair<int, double>> w;
    const double hips = 1 - Smooth(0.38, 0.45, y);
    const double chest = Smooth(0.45, 0.52, y);
    const double neck = Smooth(0.565, 0.6, y);
    w.push_back({B("Hips"), hips});
    w.push_back({B("Spine"), std::max(0.0, 1 - hips - chest)});
    double c = chest * (1 - neck);
    const double sh = Smooth(0.045, 0.085, std::abs(v.p.x)) * Smooth(0.5, 0.55, y);
    w.push_back({B("Chest"), c * (1 - sh)});
    w.push_back({v.p.x > 0 ? B("Shoulder_L") : B("Shoulder_R"), c * sh});
    w.push_back({B("Neck"), chest * neck});
    SetWeights(v, w);
  }

  // Torso cross-section at height y: half width, half depth and the front offset.
  static void TorsoRing(double y, double& rx, double& rz, double& zc) {
    const std::vector<double> ys{0.29, 0.35, 0.42, 0.48, 0.52, 0.55, 0.572, 0.59};
    const std::vector<double> xs{0.072, 0.080, 0.070, 0.078, 0.082, 0.080, 0.058, 0.028};
    const std::vector<double> zs{0.060, 0.064, 0.055, 0.060, 0.062, 0.056, 0.044, 0.026};
    std::size_t i = 0;
    while (i + 2 < ys.size() && y > ys[i + 1]) ++i;
    const double t = Clamp01((y - ys[i]) / (ys[i + 1] - ys[i]));
    const double s = t * t * (3 - 2 * t);
    rx = Lerpd(xs[i], xs[i + 1], s);
    rz = Lerpd(zs[i], zs[i + 1], s);
    zc = 0.004 * Smooth(0.46, 0.52, y) - 0.004 * Smooth(0.55, 0.59, y);
  }

  static V3 TorsoPoint(double y, double angle, double grow) {
    double rx, rz, zc;
    TorsoRing(y, rx, rz, zc);
    const double c = std::cos(angle), s = std::sin(angle);
    // A softened rectangle: a little squarer than an ellipse at the sides.
    const double e = 2.4;
    const double k = std::pow(std::pow(std::abs(c), e) + std::pow(std::abs(s), e), -1.0 / e);
    return {(rx + grow) * s * k, y, zc + (rz + grow) * c * k};
  }

  void Torso() {
    GridSpec g;
    g.nu = 36;
    g.nv = 16;
    g.capEnd = true;
    g.point = [](double u, double v) { return TorsoPoint(Lerpd(0.30, 0.59, v), u * 2 * M_PI, 0); };
    g.inside = [](double v) { return V3{0, Lerpd(0.30, 0.59, v), 0}; };
    Primitive& p = Prim("Blouse");
    const int f = AddGrid(p, g, [&](Vertex& v, double, double) { TorsoSkin(v); });
    ComputeNormals(p, f);

    // The open jacket: a shell over the upper body with a V opening at the front.
    GridSpec j;
    j.nu = 36;
    j.nv = 12;
    j.periodic = false;
    auto opening = [](double y) { return (Lerpd(0.62, 0.30, Smooth(0.40, 0.565, y))); };  // radians each side
    j.point = [opening](double u, double v) {
      const double y = Lerpd(0.395, 0.58, v);
      const double o = opening(y);
      const double a = o + u * (2 * M_PI - 2 * o);
      V3 q = TorsoPoint(y, a, 0.007 + 0.004 * (1 - v));
      return q;
    };
    j.inside = [](double v) { return V3{0, Lerpd(0.395, 0.58, v), 0}; };
    Primitive& jp = Prim("Jacket");
    const int jf = AddGrid(jp, j, [&](Vertex& v, double, double) { TorsoSkin(v); });
    ComputeNormals(jp, jf);

    // Lapels: a raised rim along the opening, so the jacket edge reads as cloth.
    for (int s = 0; s < 2; ++s) {
      GridSpec l;
      l.nu = 8;
      l.nv = 10;
      l.point = [s, opening](double u, double v) {
        const double y = Lerpd(0.395, 0.575, v);
        const double o = opening(y);
        const double a = s == 0 ? o : 2 * M_PI - o;
        const V3 c = TorsoPoint(y, a, 0.009);
        const V3 out = Norm(V3{c.x, 0, c.z});
        const V3 along = Norm(Cross(V3{0, 1, 0}, out));
        const double ang = u * 2 * M_PI;
        return c + out * (0.0035 * std::cos(ang)) + along * (0.006 * std::sin(ang));
      };
      l.inside = [s, opening](double v) {
        const double y = Lerpd(0.395, 0.575, v);
        const double o = opening(y);
        return TorsoPoint(y, s == 0 ? o : 2 * M_PI - o, 0.009);
      };
      l.capStart = l.capEnd = true;
      const int lf = AddGrid(jp, l, [&](Vertex& v, double, double) { TorsoSkin(v); });
      ComputeNormals(jp, lf);
    }
    // Two small gold buttons down her left front edge, the jacket's one piece of jewellery.
    Primitive& gp = Prim("Gold");
    for (const double y : {0.482, 0.522}) {  // above the skirt's waistband
      const double angle = opening(y) + 0.16;
      const V3 at = TorsoPoint(y, angle, 0.011);
      const V3 out = Norm(V3{at.x, 0, at.z});
      const V3 side = Norm(Cross(V3{0, 1, 0}, out));
      GridSpec b;
      b.nu = 8;
      b.nv = 4;
      b.capStart = b.capEnd = true;
      b.point = [at, out, side](double u, double v) {
        const double a = u * 2 * M_PI, t = v * M_PI;
        return at + out * (0.0025 * std::cos(t)) + side * (0.0052 * std::sin(t) * std::cos(a)) +
               V3{0, 0.0052 * std::sin(t) * std::sin(a), 0};
      };
      b.inside = [at, out](double) { return at - out * 0.002; };
      const int bf = AddGrid(gp, b, [&](Vertex& v, double, double) { TorsoSkin(v); });
      ComputeNormals(gp, bf);
    }
  }

  void Collar() {
    // A round white collar on the shoulders, and a coral bow at the throat.
    Primitive& p = Prim("Blouse");
    GridSpec g;
    g.nu = 40;
    g.nv = 6;
    g.periodic = true;
    g.point = [](double u, double v) {
      const double a = u * 2 * M_PI;
      const double r = Lerpd(0.030, 0.060, v);
      const double lift = 0.006 * std::sin(v * M_PI);
      const double y = 0.586 - 0.022 * v + lift - 0.006 * v * std::max(0.0, std::cos(a));
      return V3{r * std::sin(a) * 1.05, y, -0.004 + r * std::cos(a) * 0.82};
    };
    g.inside = [](double v) { return V3{0, 0.55 - 0.02 * v, -0.004}; };
    const int f = AddGrid(p, g, [&](Vertex& v, double, double) { TorsoSkin(v); });
    ComputeNormals(p, f);

    Primitive& r = Prim("Ribbon");
    for (int s = 0; s < 2; ++s) {
      const double side = s == 0 ? 1 : -1;
      GridSpec b;
      b.nu = 12;
      b.nv = 8;
      b.capStart = b.capEnd = true;
      b.point = [side](double u, double v) {
        const double a = u * 2 * M_PI;
        const double w = std::sin(v * M_PI) * (0.5 + 0.5 * v);
        const V3 c{side * Lerpd(0.004, 0.024, v), 0.566 - 0.004 * v, 0.052 + 0.004 * v};
        return c + V3{0, 0.011 * w * std::cos(a), 0.004 * w * std::sin(a)};
      };
      b.inside = [side](double v) { return V3{side * Lerpd(0.004, 0.024, v), 0.566, 0.05}; };
      const int f2 = AddGrid(r, b, [&](Vertex& v, double, double) { SetWeights(v, {{B("Chest"), 1}}); });
      ComputeNormals(r, f2);
    }
    GridSpec k;
    k.nu = 10;
    k.nv = 6;
    k.capStart = k.capEnd = true;
    k.point = [](double u, double v) {
      const double a = u * 2 * M_PI, t = v * M_PI;
      return V3{0.007 * std::sin(t) * std::sin(a), 0.566 + 0.008 * std::cos(t),
                0.056 + 0.005 * std::sin(t) * std::cos(a)};
    };
    k.inside = [](double) { return V3{0, 0.566, 0.056}; };
    const int kf = AddGrid(r, k, [&](Vertex& v, double, double) { SetWeights(v, {{B("Chest"), 1}}); });
    ComputeNormals(r, kf);
  }

  void Skirt() {
    Primitive& p = Prim("Skirt");
    GridSpec g;
    g.nu = 64;
    g.nv = 8;
    auto point = [](double u, double v) {
      const double a = u * 2 * M_PI;
      const double y = Lerpd(0.465, 0.262, v);
      double rx, rz, zc;
      TorsoRing(std::min(y + 0.0, 0.44), rx, rz, zc);
      const double flare = Smooth(0, 1, v);
      const double r0x = 0.081 + 0.002, r0z = 0.064;
      const double r1x = 0.167, r1z = 0.150;
      double hx = Lerpd(r0x, r1x, std::pow(v, 0.85)), hz = Lerpd(r0z, r1z, std::pow(v, 0.85));
      // Soft pleats that open toward the hem; the back a touch longer.
      const double pleat = 1 + 0.065 * flare * flare * std::cos(14 * a);
      const double yy = y - 0.012 * v * (0.5 - 0.5 * std::cos(a));
      return V3{hx * pleat * std::sin(a), yy, 0.003 + hz * pleat * std::cos(a)};
    };
    g.point = point;
    g.inside = [](double v) { return V3{0, Lerpd(0.465, 0.262, v) + 0.05, 0}; };
    const int f = AddGrid(p, g, [&](Vertex& v, double u, double t) {
      const double a = u * 2 * M_PI;
      const double c = std::cos(a), s = std::sin(a);
      const double k = std::pow(Smooth(0, 1, t), 1.1);
      SetWeights(v, {{B("Hips"), 1 - k},
                     {B("Skirt_F"), k * std::max(c, 0.0) * std::max(c, 0.0)},
                     {B("Skirt_B"), k * std::max(-c, 0.0) * std::max(-c, 0.0)},
                     {B("Skirt_L"), k * std::max(s, 0.0) * std::max(s, 0.0)},
                     {B("Skirt_R"), k * std::max(-s, 0.0) * std::max(-s, 0.0)}});
    });
    ComputeNormals(p, f);
    // The inside of the skirt, just within, so a low view sees cloth rather than nothing.
    GridSpec in = g;
    in.nu = 36;
    in.nv = 4;
    in.point = [point](double u, double v) {
      const V3 q = point(u, 0.45 + 0.55 * v);
      return V3{q.x * 0.975, q.y + 0.001, q.z * 0.975};
    };
    in.inside = [](double v) { return V3{0, 0.3, 0}; };
    in.flip = true;
    const int f2 = AddGrid(p, in, [&](Vertex& v, double u, double t) {
      const double a = u * 2 * M_PI;
      const double c = std::cos(a), s = std::sin(a);
      const double k = std::pow(Smooth(0, 1, 0.45 + 0.55 * t), 1.1);
      SetWeights(v, {{B("Hips"), 1 - k},
                     {B("Skirt_F"), k * std::max(c, 0.0) * std::max(c, 0.0)},
                     {B("Skirt_B"), k * std::max(-c, 0.0) * std::max(-c, 0.0)},
                     {B("Skirt_L"), k * std::max(s, 0.0) * std::max(s, 0.0)},
                     {B("Skirt_R"), k * std::max(-s, 0.0) * std::max(-s, 0.0)}});
    });
    ComputeNormals(p, f2);
  }

  // A tube along a path with radius r(v) (and a flattening), skinned by `skin`.
  void Tube(Primitive& p, const std::vector<V3>& path, const std::function<double(double)>& radius, double flatten,
            V3 side, int nu, int nv, bool capStart, bool capEnd, const std::function<void(Vertex&, double)>& skin) {
    GridSpec g;
    g.nu = nu;
    g.nv = nv;
    g.capStart = capStart;
    g.capEnd = capEnd;
    auto frame = [path, side](double v, V3& c, V3& a, V3& b) {
      c = Spline(path, v);
      const V3 t = Norm(Spline(path, std::min(1.0, v + 0.01)) - Spline(path, std::max(0.0, v - 0.01)));
      a = Norm(Cross(t, side));
      b = Norm(Cross(a, t));
    };
    g.point = [=](double u, double v) {
      V3 c, a, b;
      frame(v, c, a, b);
      const double ang = u * 2 * M_PI;
      const double r = radius(v);
      return c + a * (r * std::cos(ang)) + b * (r * flatten * std::sin(ang));
    };
    g.inside = [path](double v) { return Spline(path, v); };
    const int f = AddGrid(p, g, [&](Vertex& vx, double, double v) { skin(vx, v); });
    ComputeNormals(p, f);
  }

  void Arms() {
    for (int s = 0; s < 2; ++s) {
      const double side = s == 0 ? 1 : -1;
      const std::string x = s == 0 ? "_L" : "_R";
      const int sh = m.BoneIndex("Shoulder" + x), ua = m.BoneIndex("UpperArm" + x), la = m.BoneIndex("LowerArm" + x),
                hd = m.BoneIndex("Hand" + x), th = m.BoneIndex("Thumb" + x);
      const V3 upper = m.bones[static_cast<std::size_t>(ua)].head, elbow = m.bones[static_cast<std::size_t>(la)].head,
               wrist = m.bones[static_cast<std::size_t>(hd)].head;
      const V3 d1 = Norm(elbow - upper), d2 = Norm(wrist - elbow);
      // Sleeve from inside the shoulder to the wrist, a little wider at the cuff.
      const V3 start = upper - d1 * 0.022 + V3{-side * 0.008, 0.004, 0};
      std::vector<V3> path{start, upper, Lerp(upper, elbow, 0.5), elbow, Lerp(elbow, wrist, 0.55), wrist - d2 * 0.004};
      const double lenA = Len(upper - start) + Len(elbow - upper), lenTotal = lenA + Len(wrist - elbow);
      Tube(
          Prim("Jacket"), path,
          [](double v) {
            return v < 0.12 ? 0.026 * std::sqrt(std::max(0.02, v / 0.12))
                            : Lerpd(0.0255, 0.0215, v) + 0.004 * Smooth(0.8, 1, v);
          },
          1.0, V3{0, 0, 1}, 18, 14, true, false,
          [&](Vertex& v, double t) {
            const double along = t * lenTotal;
            const double k1 = Smooth(Len(upper - start) - 0.012, Len(upper - start) + 0.006, along);
            const double k2 = Smooth(lenA - 0.014, lenA + 0.014, along);
            SetWeights(v, {{sh, 1 - k1}, {ua, k1 * (1 - k2)}, {la, k1 * k2}});
          });
      // White cuff.
      Tube(
          Prim("Blouse"), {wrist - d2 * 0.012, wrist - d2 * 0.002}, [](double) { return 0.0215; }, 1.0, V3{0, 0, 1}, 18,
          2, false, false, [&](Vertex& v, double) { SetWeights(v, {{la, 1}}); });
      // Mitten: a flattened rounded loft, palm facing the body.
      const V3 hdir = d2;
      std::vector<V3> hpath{wrist - hdir * 0.006, wrist + hdir * 0.022, wrist + hdir * 0.048, wrist + hdir * 0.064};
      Primitive& skin = Prim("Skin");
      const std::size_t handFirst = skin.vertices.size();
      Tube(
          skin, hpath,
          [](double v) {
            const double r =
                0.0245 *
                std::pow(std::sin(std::min(1.0, 0.25 + v * 0.8) * M_PI * 0.5 + (v > 0.5 ? (v - 0.5) * 1.9 : 0)), 0.5);
            return std::max(0.0, v < 0.05 ? 0.018 : r);
          },
          0.7, V3{0, 0, 1}, 16, 10, true, true, [&](Vertex& v, double) { SetWeights(v, {{hd, 1}}); });
      // Thumb, on the front of the mitten, angled forward and down.
      const V3 tb = m.bones[static_cast<std::size_t>(th)].head;
      // Along the front of the mitten rather than straight out of it, so that from the front it reads
      // as a thumb and not as a knob seen end on.
      const V3 tdir = Norm(hdir * 1.0 + V3{-side * 0.12, 0, 0.5});
      Tube(
          Prim("Skin"), {tb - tdir * 0.004, tb + tdir * 0.012, tb + tdir * 0.024},
          [](double v) {
            return 0.0098 * std::sqrt(std::max(0.0, std::sin(std::min(1.0, 0.3 + v) * M_PI * 0.75 + 0.3)));
          },
          1.0, V3{side, 0, 0}, 10, 6, true, true,
          [&](Vertex& v, double t) { SetWeights(v, {{hd, 1 - Smooth(0.2, 0.6, t)}, {th, Smooth(0.2, 0.6, t)}}); });
      // A hand a touch rosier than the face, shaded toward the palm and the fingertips, so that at a
      // distance it reads as a hand and not as a pale knob.
      const V3 palm{-side, 0, 0};
      Paint(skin, handFirst, [&](const Vertex& v) {
        const double along = Clamp01(Dot(v.p - wrist, hdir) / 0.064);
        const double inward = Smooth(-0.2, 0.8, Dot(v.n, palm));
        return Toward({0.99, 0.91, 0.89, 1}, {0.90, 0.77, 0.78, 1},
                      std::max(0.7 * inward, 0.5 * Smooth(0.6, 1.0, along)));
      });
    }
  }

  void Legs() {
    for (int s = 0; s < 2; ++s) {
      const double side = s == 0 ? 1 : -1;
      const std::string x = s == 0 ? "_L" : "_R";
      const int ul = m.BoneIndex("UpperLeg" + x), ll = m.BoneIndex("LowerLeg" + x), ft = m.BoneIndex("Foot" + x);
      auto legSkin = [&](Vertex& v, double) {
        const double y = v.p.y;
        const double k1 = 1 - Smooth(0.17, 0.21, y), k2 = 1 - Smooth(0.045, 0.07, y);
        SetWeights(v, {{ul, 1 - k1}, {ll, k1 * (1 - k2)}, {ft, k2}});
      };
      // The leg: a full thigh narrowing to a soft knee, in the skirt's shadow at the top.
      Primitive& skin = Prim("Skin");
      const std::size_t legFirst = skin.vertices.size();
      Tube(
          skin,
          {{side * 0.047, 0.37, 0},
           {side * 0.046, 0.27, 0.002},
           {side * 0.045, 0.19, 0.004},
           {side * 0.045, 0.15, 0.002}},
          [](double v) {
            return Lerpd(0.037, 0.0268, Smooth(0, 0.85, v)) + 0.0012 * std::exp(-std::pow((v - 0.8) / 0.07, 2));
          },
          1.0, V3{0, 0, 1}, 16, 10, false, false, legSkin);
      Paint(skin, legFirst, [](const Vertex& v) {
        const double front = Smooth(-0.6, 0.8, v.n.z);
        return Toward({0.98, 0.92, 0.91, 1}, {0.80, 0.68, 0.72, 1},
                      std::max(Smooth(0.22, 0.30, v.p.y), 0.35 * (1 - front)));
      });
      // Socks: a turned-down cuff with a teal stripe, over a rounded calf to a slim ankle.
      Primitive& socks = Prim("Socks");
      const std::size_t sockFirst = socks.vertices.size();
      Tube(
          socks, {{side * 0.045, 0.168, 0.003}, {side * 0.045, 0.11, 0.0}, {side * 0.045, 0.05, 0}},
          [](double v) {
            const double cuff = 1 - Smooth(0.13, 0.17, v);
            return Lerpd(0.0226, 0.0212, v) + 0.0042 * std::exp(-std::pow((v - 0.3) / 0.22, 2)) + 0.0032 * cuff;
          },
          1.0, V3{0, 0, 1}, 16, 12, false, false, legSkin);
      const Rgba teal = Hex("#1FA6A0");
      Paint(socks, sockFirst, [teal](const Vertex& v) {
        const double stripe = Smooth(0.146, 0.149, v.p.y) * (1 - Smooth(0.159, 0.162, v.p.y));
        return Toward({1, 1, 1, 1}, teal, stripe);
      });
      // Shoe: a rounded loft from heel to toe resting on the floor.
      GridSpec g;
      g.nu = 18;
      g.nv = 12;
      g.capStart = g.capEnd = true;
      g.point = [side](double u, double v) {
        const double z = Lerpd(-0.032, 0.078, v);
        const double end = std::sqrt(std::max(0.0, std::sin(v * M_PI)));
        const double w = Lerpd(0.026, 0.031, Smooth(0.2, 0.8, v)) * end;
        const double h = Lerpd(0.052, 0.032, Smooth(0.35, 0.95, v)) * (0.35 + 0.65 * end);
        const double a = u * 2 * M_PI;
        const double c = std::cos(a), sn = std::sin(a);
        const double e = 3.0;  // flat sole, rounded top
        const double k = std::pow(std::pow(std::abs(c), e) + std::pow(std::abs(sn), e), -1.0 / e);
        const double yy = 0.5 * h + 0.5 * h * (sn < 0 ? sn * k : sn);
        return V3{side * 0.046 + w * c * (sn < 0 ? k : 1), std::max(0.0, yy), z};
      };
      g.inside = [side](double v) { return V3{side * 0.046, 0.02, Lerpd(-0.032, 0.078, v)}; };
      Primitive& p = Prim("Shoes");
      const int f = AddGrid(p, g, [&](Vertex& v, double, double) { SetWeights(v, {{ft, 1}}); });
      ComputeNormals(p, f);
    }
  }

  void Neck() {
    Primitive& p = Prim("Skin");
    const std::size_t first = p.vertices.size();
    Tube(
        p, {{0, 0.56, -0.004}, {0, 0.60, -0.004}, {0, 0.65, -0.006}}, [](double) { return 0.031; }, 0.95, V3{0, 0, 1},
        16, 5, false, false,
        [&](Vertex& v, double t) {
          SetWeights(v, {{B("Neck"), 1 - Smooth(0.4, 0.9, t)}, {B("Head"), Smooth(0.4, 0.9, t)}});
        });
    // The chin's shadow on the throat, deepest just under the jaw.
    Paint(p, first,
          [](const Vertex& v) { return Toward({1, 1, 1, 1}, {0.86, 0.74, 0.76, 1}, Smooth(0.57, 0.62, v.p.y)); });
  }

  void HeadSkin() {
    Primitive& p = Prim("Skin");
    GridSpec g;
    g.nu = 48;
    g.nv = 32;
    g.capStart = g.capEnd = true;
    g.point = [](double u, double v) { return HeadPoint(v * M_PI, u * 2 * M_PI, 0); };
    g.inside = [](double) { return kHeadCenter; };
    const int f = AddGrid(p, g, [&](Vertex& v, double, double) { SetWeights(v, {{B("Head"), 1}}); });
    ComputeNormals(p, f);
    // The face's normals lean forward, as a drawn face is shaded: the two-tone light then falls on
    // the whole face, and the shade keeps to its rim instead of cutting across a cheek.
    for (std::size_t i = static_cast<std::size_t>(f); i < p.vertices.size(); ++i) {
      Vertex& v = p.vertices[i];
      const V3 d = Norm(v.p - kHeadCenter);
      const double front = Smooth(0.0, 0.6, d.z) * Smooth(-1.0, -0.6, d.y) * Smooth(0.6, 0.15, d.y);
      v.n = Norm(Lerp(v.n, Norm(V3{d.x * 0.3, d.y * 0.3 + 0.1, 1}), 0.9 * front));
      // Painted shade instead: the fringe's shadow across the forehead, a warm rim toward the sides
      // and under the jaw, and a touch of warmth on the cheeks, so the face has form but no hard edge.
      const double ahead = Smooth(-0.2, 0.5, d.z);
      const double brow = Smooth(0.12, 0.42, d.y) * ahead;
      const double rim = Smooth(0.45, 0.92, std::abs(d.x)) * (1 - 0.5 * brow);
      const double jaw = Smooth(-0.6, -0.92, d.y);
      const double cx = std::abs(d.x) - 0.5, cy = d.y + 0.38;
      const double cheek = std::exp(-(cx * cx + cy * cy) / 0.04) * ahead;
      Rgba c{1, 1, 1, 1};
      c = Toward(c, {1.0, 0.95, 0.94, 1}, 0.8 * cheek);
      c = Toward(c, {0.95, 0.87, 0.87, 1}, rim);
      c = Toward(c, {0.88, 0.78, 0.80, 1}, std::max(brow, jaw));
      v.c = c;
    }
    // Ears: small soft ovals at the sides, mostly under the hair.
    for (int s = 0; s < 2; ++s) {
      const double side = s == 0 ? 1 : -1;
      GridSpec e;
      e.nu = 10;
      e.nv = 6;
      e.capStart = e.capEnd = true;
      const V3 c = HeadPoint(M_PI * 0.56, side * M_PI * 0.5, -0.004);
      e.point = [c, side](double u, double v) {
        const double a = u * 2 * M_PI, t = v * M_PI;
        return c + V3{side * 0.012 * std::cos(t), 0.022 * std::sin(t) * std::cos(a), 0.015 * std::sin(t) * std::sin(a)};
      };
      e.inside = [c](double) { return c; };
      const int ef = AddGrid(p, e, [&](Vertex& v, double, double) { SetWeights(v, {{B("Head"), 1}}); });
      ComputeNormals(p, ef);
    }
  }

  // Hair colour over the material's: a soft band of sheen across the crown, brightest at the front
  // and fading round the back, on a base a little darker than the material; `shade` darkens a lock.
  static Rgba HairTint(V3 p, double shade) {
    const V3 d = Norm(p - kHeadCenter);
    const double theta = std::acos(std::clamp(d.y, -1.0, 1.0)) * 180 / M_PI;
    const double ring = std::exp(-std::pow((theta - 42) / 6.5, 2)) * Smooth(-0.7, 0.3, d.z);
    // Darker toward the tips and the nape, so the crown's sheen stands out as a band.
    const double low = Smooth(90, 125, theta);
    const double k = 0.70 - shade - 0.06 * low + 0.30 * ring;
    return {k, k, std::min(1.0, k * 1.02), 1};
  }
  int m_LockCount = 0;

  // A lock of hair: a lens-shaped section swept along a path that hugs the head, tapering to a tip.
  // `tipPower` shapes the end: 1 narrows all the way along to a point, larger keeps the lock full
  // and rounds it off near the end, so that a row of locks makes a soft scalloped edge, not spikes.
  void Lock(const std::vector<V3>& path, double width, double thick, int bone, double taperPower = 0.8,
            double tipPower = 1, const char* material = "Hair", int nu = 8, int nv = 12) {
    Primitive& p = Prim(material);
    GridSpec g;
    g.nu = nu;
    g.nv = nv;
    g.capStart = true;
    g.capEnd = true;
    auto frame = [path](double v, V3& c, V3& a, V3& b) {
      c = Spline(path, v);
      const V3 t = Norm(Spline(path, std::min(1.0, v + 0.01)) - Spline(path, std::max(0.0, v - 0.01)));
      V3 out = c - kHeadCenter;
      out.y *= 0.3;  // below the head the flat side faces outwards, not down
      b = Norm(out - t * Dot(out, t));
      a = Norm(Cross(t, b));
    };
    g.point = [=](double u, double row) {
      // Rows crowd toward the tip, where the outline turns, so a rounded end stays round.
      const double v = 1 - std::pow(1 - row, 1.6);
      V3 c, a, b;
      frame(v, c, a, b);
      const double ang = u * 2 * M_PI;
      const double taper = std::pow(std::max(0.0, 1 - std::pow(v, tipPower)), taperPower) * Smooth(-0.15, 0.12, v);
      const double w = width * 0.5 * taper, h = thick * 0.5 * (0.4 + 0.6 * taper);
      const double cs = std::cos(ang), sn = std::sin(ang);
      // Lens: flat against the head, rounded outside.
      return c + a * (w * cs) + b * (h * sn * (sn > 0 ? 1.0 : 0.5) - h * 0.2 * cs * cs);
    };
    g.inside = [path](double v) { return Spline(path, v) - Norm(Spline(path, v) - kHeadCenter) * 0.01; };
    const int head = B("Head");
    const double shade = (m_LockCount++ % 3) * 0.025;  // neighbouring locks differ a touch
    const bool hair = std::string(material) == "Hair";
    const int f = AddGrid(p, g, [&](Vertex& vx, double, double row) {
      const double k = bone == head ? 0 : Smooth(0.1, 0.9, 1 - std::pow(1 - row, 1.6));
      SetWeights(vx, {{head, 1 - k}, {bone, k}});
      if (hair) vx.c = HairTint(vx.p, shade);
    });
    ComputeNormals(p, f);
  }

  // A path over the scalp from (theta0, phi0) to (theta1, phi1) at `lift` above the skin; past the
  // widest part of the head it falls straight down by `drop`, the tip curling in by `curl`.
  static std::vector<V3> ScalpPath(double t0, double p0, double t1, double p1, double lift0, double lift1, double drop,
                                   double curl, int n = 8) {
    std::vector<V3> path;
    for (int i = 0; i <= n; ++i) {
      const double s = static_cast<double>(i) / n;
      const double th = Lerpd(t0, t1, s) * M_PI / 180, ph = Lerpd(p0, p1, s) * M_PI / 180;
      const double lift = Lerpd(lift0, lift1, std::sin(s * M_PI * 0.5)) + 0.006 * std::sin(s * M_PI);
      V3 q = HeadPoint(th, ph, lift);
      path.push_back(q);
    }
    if (drop > 0) {
      const V3 last = path.back();
      V3 out = last - kHeadCenter;
      out.y = 0;
      out = Norm(out);
      for (int i = 1; i <= 4; ++i) {
        const double s = i / 4.0;
        path.push_back(last + V3{0, -drop * s, 0} + out * (0.004 * s) - out * (curl * s * s * s));
      }
    }
    return path;
  }

  void Hair() {
    // The cap: a shell over the skull down to the hairline.
    Primitive& p = Prim("Hair");
    GridSpec g;
    g.nu = 40;
    g.nv = 14;
    g.capStart = true;
    g.point = [](double u, double v) {
      const double ph = u * 2 * M_PI;
      const double front = std::cos(ph);
      // At the front the cap stops above the fringe's tips, so the locks, not a straight edge, draw the
      // line of the fringe.
      const double tmax =
          (104 - 34 * front - 8 * std::max(0.0, front - 0.6) / 0.4 - 10 * std::pow(std::abs(std::sin(ph)), 3)) * M_PI /
          180;
      return HeadPoint(v * tmax, ph, 0.007 + 0.008 * v * (1 - 0.6 * std::max(0.0, front)));
    };
    g.inside = [](double) { return kHeadCenter; };
    const int f = AddGrid(p, g, [&](Vertex& v, double, double) {
      SetWeights(v, {{B("Head"), 1}});
      v.c = HairTint(v.p, 0);
    });
    ComputeNormals(p, f);

    const int front = B("Hair_Front"), back = B("Hair_Back"), sideL = B("Hair_Side_L"), sideR = B("Hair_Side_R"),
              top = B("Hair_Top");
    // Fringe: locks from the crown over the forehead, the middle ones shorter, gaps between them.
    // Ten full locks, close enough that their rounded tips overlap into a soft scalloped edge.
    const double fringePhi[] = {-54, -42, -31, -20, -9, 2, 13, 24, 35, 47};
    const double fringeEnd[] = {91, 86, 81, 78, 80, 76, 78, 82, 87, 92};
    for (int i = 0; i < 10; ++i) {
      const double ph = fringePhi[i];
      Lock(ScalpPath(10, ph * 0.4, fringeEnd[i], ph * 1.08 + (ph > 0 ? 3 : -3), 0.011, 0.010, 0, 0), 0.072, 0.016,
           front, 0.55, 2.6, "Hair", 8, 10);
    }
    // Side locks in front of the ears, down to the jaw, tips turning toward the cheek.
    for (int s = 0; s < 2; ++s) {
      const double side = s == 0 ? 1 : -1;
      const int bone = s == 0 ? sideL : sideR;
      Lock(ScalpPath(25, side * 62, 98, side * 74, 0.012, 0.012, 0.11, 0.012), 0.058, 0.017, bone, 0.55, 2.8, "Hair", 8,
           12);
      Lock(ScalpPath(30, side * 78, 100, side * 88, 0.014, 0.014, 0.085, 0.008), 0.062, 0.017, bone, 0.55, 2.8, "Hair",
           8, 12);
    }
    // Back and sides: a soft bob that curls in at the nape.
    for (int i = 0; i < 13; ++i) {
      const double ph = 95 + i * (170.0 / 12);  // 95 .. 265 degrees around the back
      const double c = std::cos(ph * M_PI / 180);
      const double len = 0.085 + 0.03 * (-c);
      const int bone = ph < 140 ? sideL : ph > 220 ? sideR : back;
      Lock(ScalpPath(12, ph * 0.9 + 9, 112 + 6 * (-c), ph, 0.013, 0.018, len, 0.034), 0.095, 0.026, bone, 0.5, 3.0,
           "Hair", 8, 12);
    }
    // A single springy lock on top.
    {
      std::vector<V3> path;
      const V3 base = HeadPoint(0.12, -0.3, 0.008);
      // One open arc up and over to the side, like a sprout: a curl that folded back on itself
      // would read as a knot.
      path.push_back(base);
      path.push_back(base + V3{-0.003, 0.020, 0.001});
      path.push_back(base + V3{-0.010, 0.037, 0.004});
      path.push_back(base + V3{-0.022, 0.046, 0.008});
      path.push_back(base + V3{-0.035, 0.043, 0.012});
      Lock(path, 0.024, 0.0065, top, 1.1, 1, "Hair", 8, 12);
    }
    // Leaf clip above the left side of the fringe: two leaves and a small gold bead.
    {
      const V3 at = HeadPoint(38 * M_PI / 180, 48 * M_PI / 180, 0.026);
      const V3 out = Norm(at - kHeadCenter);
      const V3 up = Norm(V3{0, 1, 0} - out * Dot(out, V3{0, 1, 0}));
      const V3 right = Norm(Cross(up, out));
      for (int k = 0; k < 2; ++k) {
        const double ang = (k == 0 ? 35 : 115) * M_PI / 180;
        const V3 dir = Norm(right * std::cos(ang) + up * std::sin(ang));
        std::vector<V3> path{at, at + dir * 0.018 + out * 0.003, at + dir * 0.036 + out * 0.002, at + dir * 0.05};
        Primitive& lp = Prim("Leaf");
        GridSpec lg;
        lg.nu = 10;
        lg.nv = 8;
        lg.capStart = lg.capEnd = true;
        lg.point = [path, out](double u, double v) {
          const V3 c = Spline(path, v);
          const V3 t = Norm(Spline(path, std::min(1.0, v + 0.01)) - Spline(path, std::max(0.0, v - 0.01)));
          const V3 a = Norm(Cross(t, out));
          const double w = 0.012 * std::pow(std::sin(v * M_PI), 0.8) * (1 - 0.3 * v);
          const double ang2 = u * 2 * M_PI;
          return c + a * (w * std::cos(ang2)) +
                 out * (0.0028 * std::sin(ang2) * std::sin(v * M_PI) + 0.002 * std::cos(ang2) * std::cos(ang2));
        };
        lg.inside = [path, out](double v) { return Spline(path, v) - out * 0.003; };
        const int lf = AddGrid(lp, lg, [&](Vertex& v, double, double) { SetWeights(v, {{B("Head"), 1}}); });
        ComputeNormals(lp, lf);
      }
      Primitive& gp = Prim("Gold");
      GridSpec bg;
      bg.nu = 10;
      bg.nv = 6;
      bg.capStart = bg.capEnd = true;
      bg.point = [at, out](double u, double v) {
        const double a = u * 2 * M_PI, t = v * M_PI;
        const V3 r = Norm(Cross(out, V3{0, 1, 0})), q = Cross(out, r);
        return at + out * (0.002 + 0.006 * std::cos(t)) + r * (0.007 * std::sin(t) * std::cos(a)) +
               q * (0.007 * std::sin(t) * std::sin(a));
      };
      bg.inside = [at](double) { return at; };
      const int gf = AddGrid(gp, bg, [&](Vertex& v, double, double) { SetWeights(v, {{B("Head"), 1}}); });
      ComputeNormals(gp, gf);
    }
  }
};

}  // namespace

void BuildFace(Model& model);

Model BuildModel() {
  Model m;
  Builder b{m};
  b.Skeleton();
  b.Materials();
  b.HeadSkin();
  b.Neck();
  b.Torso();
  b.Collar();
  b.Skirt();
  b.Arms();
  b.Legs();
  b.Hair();
  m.body.name = "Body";
  BuildFace(m);
  return m;
}

}  // namespace nuvia
