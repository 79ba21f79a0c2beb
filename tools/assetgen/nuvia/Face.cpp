// Nuvia's face: thin layers lying on the head (eye whites, irises, highlights, lash lines, brows,
// mouth, blush), and one shape per expression and mouth. Every shape is the same layers built from
// other parameters, so the deltas keep the features on the skin.
#include <functional>

#include "Geometry.h"
#include "Head.h"

namespace nuvia {

std::string ShapeName(int face, int mouth) {
  return "BS.nuvia00" + std::to_string(face) + "_" + std::to_string(face) + "_" + std::to_string(mouth);
}

namespace {

struct EyeP {
  double open = 0.036, low = 0.026;  // upper lid height and lower lid depth at the middle
  double tilt = 0;                   // upper lid: raise of the inner end (negative: a frown)
  double closed = 0;                 // 0 open .. 1 closed
  double curve = -0.005;             // closed line: negative hangs down, positive arches (happy)
  double iris = 1;                   // iris size
  double gazeX = 0, gazeY = 0;       // in eye fractions; +x looks to her left
};
struct BrowP {
  double dy = 0, tilt = 0, arch = 0.0035;
};
struct MouthP {
  double w = 0.0125, up = 0, down = 0, smile = 0.0042, dy = 0, wave = 0;
};
struct FaceP {
  EyeP eye;
  BrowP brow;
  MouthP mouth;
  double blush = 1, shy = 0;
};

constexpr double kEyeX = 0.055, kEyeY = kHeadCenter.y - 0.032, kEyeW = 0.0300;
constexpr double kMouthY = kHeadCenter.y - 0.087;
constexpr double kBrowY = kHeadCenter.y + 0.024;

struct Layers {
  const Model& model;
  MeshData mesh;
  Primitive& Prim(const char* material) {
    int k = -1;
    for (std::size_t i = 0; i < model.materials.size(); ++i)
      if (model.materials[i].name == material) k = static_cast<int>(i);
    for (auto& p : mesh.primitives)
      if (p.material == k) return p;
    mesh.primitives.push_back({});
    mesh.primitives.back().material = k;
    return mesh.primitives.back();
  }

  // A sheet over a 2D map of (s, t) in [0, 1]^2 to the face plane, lifted off the skin.
  void Sheet(const char* material, int ns, int nt, double lift, const std::function<V3(double s, double t)>& map2d,
             const std::function<Rgba(double s, double t)>& color = nullptr, bool periodic = false,
             bool capEnd = false) {
    Primitive& p = Prim(material);
    GridSpec g;
    g.nu = ns;
    g.nv = nt;
    g.periodic = periodic;
    g.capEnd = capEnd;
    g.point = [&](double s, double t) {
      const V3 q = map2d(s, t);
      return FacePoint(q.x, q.y, lift);
    };
    g.inside = [](double) { return kHeadCenter; };
    const int head = model.BoneIndex("Head");
    const int first = AddGrid(p, g, [&](Vertex& v, double s, double t) {
      SetWeights(v, {{head, 1}});
      if (color) v.c = color(s, t);
    });
    // Decals face forward: their normals are the skin's, so light falls on them as on the face.
    for (std::size_t i = static_cast<std::size_t>(first); i < p.vertices.size(); ++i)
      p.vertices[i].n = Norm(p.vertices[i].p - kHeadCenter);
  }

  // Lid curves in eye space: s 0 inner .. 1 outer, for the eye on `side`.
  static V3 Upper(const EyeP& e, double side, double s) {
    const double x = (2 * s - 1);
    const double bump = std::pow(std::max(0.0, 1 - x * x), 0.55);
    const double corner = Lerpd(-0.003, 0.004, s);
    const double open = corner + e.open * bump + e.tilt * (1 - s) * bump;
    const double shut = e.curve * std::max(0.0, 1 - x * x) + Lerpd(-0.002, 0.0, s) * (e.curve > 0 ? 0 : 1) - 0.004;
    return {side * (kEyeX + x * kEyeW), kEyeY + Lerpd(open, shut, e.closed), 0};
  }
  static V3 Lower(const EyeP& e, double side, double s) {
    const double x = (2 * s - 1);
    const double bump = std::pow(std::max(0.0, 1 - x * x), 0.8);
    const double corner = Lerpd(-0.003, 0.004, s);
    const double open = corner - e.low * bump;
    const double shut = e.curve * std::max(0.0, 1 - x * x) + Lerpd(-0.002, 0.0, s) * (e.curve > 0 ? 0 : 1) - 0.004;
    return {side * (kEyeX + x * kEyeW * 0.96), kEyeY + Lerpd(open, shut, e.closed), 0};
  }
  static V3 EyeMap(const EyeP& e, double side, double s, double t) {
    return Lerp(Lower(e, side, s), Upper(e, side, s), t);
  }

  void Eye(const EyeP& e, double side) {
    Sheet("EyeWhite", 14, 8, 0.0012, [&](double s, double t) { return EyeMap(e, side, s, t); });
    // Iris: rings in the eye's own (s, t) space, so the lids squash it as they close.
    const double cs = 0.5 + e.gazeX * side, ct = 0.50 + e.gazeY;
    const double rs = 0.33 * e.iris, rt = 0.43 * e.iris;
    const Rgba top = Hex("#1B2F5E"), bottom = Hex("#4CC9BE"), pupil = Hex("#142043"), rim = Hex("#1A2A50");
    Sheet(
        "Iris", 20, 7, 0.0019,
        [&](double a, double r) {
          const double rr = 1 - r;  // t runs from the rim (0) to the centre (1)
          const double ang = a * 2 * M_PI;
          return EyeMap(e, side, Clamp01(cs + rs * rr * std::cos(ang)), Clamp01(ct + rt * rr * std::sin(ang)));
        },
        [&](double a, double r) {
          const double rr = 1 - r;
          const double vert = 0.5 - 0.5 * std::sin(a * 2 * M_PI) * rr;  // 0 top .. 1 bottom
          Rgba c{Lerpd(top.r, bottom.r, Smooth(0.15, 0.95, vert)), Lerpd(top.g, bottom.g, Smooth(0.15, 0.95, vert)),
                 Lerpd(top.b, bottom.b, Smooth(0.15, 0.95, vert)), 1};
          if (rr < 0.4) {
            const double k = Smooth(0.4, 0.2, rr);
            c = {Lerpd(c.r, pupil.r, k), Lerpd(c.g, pupil.g, k), Lerpd(c.b, pupil.b, k), 1};
          }
          if (rr > 0.85) {
            const double k = Smooth(0.85, 1.0, rr);
            c = {Lerpd(c.r, rim.r, k), Lerpd(c.g, rim.g, k), Lerpd(c.b, rim.b, k), 1};
          }
          return c;
        },
        true, true);
    // Two highlights, on the same side of both eyes.
    const double hs = side > 0 ? -1 : 1;
    auto disc = [&](double ds, double dt, double r1, double r2) {
      Sheet(
          "Highlight", 12, 2, 0.0026,
          [&](double a, double r) {
            const double ang = a * 2 * M_PI;
            return EyeMap(e, side, Clamp01(cs + hs * ds + r1 * e.iris * (1 - r) * std::cos(ang)),
                          Clamp01(ct + dt + r2 * e.iris * (1 - r) * std::sin(ang)));
          },
          nullptr, true, true);
    };
    disc(0.11, 0.17, 0.105, 0.12);
    disc(-0.10, -0.18, 0.055, 0.06);
    // Upper lash line: thicker toward the outer corner, with a small flick.
    Sheet("FaceLine", 22, 1, 0.0031, [&](double s, double t) {
      const double ss = Lerpd(-0.04, 1.10, s);
      V3 base = Upper(e, side, Clamp01(ss));
      if (ss > 1) base = base + V3{side * (ss - 1) * kEyeW * 2.2, (ss - 1) * 0.03, 0};
      if (ss < 0) base = base + V3{side * ss * kEyeW * 2, 0, 0};
      const double th = Lerpd(0.0018, 0.0052, Smooth(0.0, 0.9, ss)) * (ss > 1 ? (1.1 - ss) / 0.1 : 1);
      return base + V3{0, Lerpd(-0.0012, th, t), 0};
    });
    // A short lower lash at the outer side.
    Sheet("FaceLine", 8, 1, 0.0028, [&](double s, double t) {
      const double ss = Lerpd(0.58, 0.96, s);
      const V3 base = Lower(e, side, ss);
      const double th = 0.0013 * std::sin(s * M_PI);
      return base + V3{0, Lerpd(-th, 0.0003, t), 0};
    });
  }

  void Brow(const BrowP& b, double side) {
    Sheet("Brow", 12, 1, 0.0014, [&](double s, double t) {
      const double x = 2 * s - 1;  // -1 inner .. 1 outer
      const double cx = side * (0.056 + x * 0.019);
      const double cy = kBrowY + b.dy + b.arch * (1 - x * x) + b.tilt * (-x) * 0.5;
      const double th = 0.0034 * std::pow(std::max(0.0, 1 - x * x), 0.35) + 0.0004;
      return V3{cx, cy + Lerpd(-th * 0.5, th * 0.5, t), 0};
    });
  }

  static V3 MouthUpper(const MouthP& m, double s) {
    const double x = 2 * s - 1;
    const double bump = std::pow(std::max(0.0, 1 - x * x), 0.8);
    return {x * m.w, kMouthY + m.dy + m.smile * x * x + m.up * bump + m.wave * std::sin(x * M_PI * 1.5) * bump, 0};
  }
  static V3 MouthLower(const MouthP& m, double s) {
    const double x = 2 * s - 1;
    const double bump = std::pow(std::max(0.0, 1 - x * x), 0.65);
    return {x * m.w * 0.97, kMouthY + m.dy + m.smile * x * x - m.down * bump + m.wave * std::sin(x * M_PI * 1.5) * bump,
            0};
  }

  void Mouth(const MouthP& m) {
    const Rgba inside = Hex("#9E3446"), tongue = Hex("#F08A98");
    // The inside reaches a hair beyond the lip lines, so that even a closed mouth gives its sheet an
    // area (its triangles' facing is decided on the rest face) and the lines cover the edge.
    Sheet(
        "MouthInside", 14, 5, 0.0013,
        [&](double s, double t) {
          const double x = 2 * s - 1, rim = 0.0004 * std::sqrt(std::max(0.0, 1 - x * x));
          return Lerp(MouthLower(m, s) - V3{0, rim, 0}, MouthUpper(m, s) + V3{0, rim, 0}, t);
        },
        [&](double s, double t) {
          const double x = 2 * s - 1;
          const double k = Smooth(0.45, 0.15, t) * Smooth(0.9, 0.4, std::abs(x));
          return Rgba{Lerpd(inside.r, tongue.r, k), Lerpd(inside.g, tongue.g, k), Lerpd(inside.b, tongue.b, k), 1};
        });
    Sheet("FaceLine", 16, 1, 0.0022, [&](double s, double t) {
      const double ss = Lerpd(-0.04, 1.04, s);
      const double x = 2 * ss - 1;
      const double th = 0.0011 * std::pow(std::max(0.02, 1 - 0.8 * x * x), 0.5);
      return MouthUpper(m, Clamp01(ss)) + V3{(ss < 0 ? ss : ss > 1 ? ss - 1 : 0) * 2 * m.w, Lerpd(-th, th, t), 0};
    });
    Sheet("FaceLine", 14, 1, 0.0021, [&](double s, double t) {
      const double x = 2 * s - 1;
      const double th = 0.0007 * std::sqrt(std::max(0.0, 1 - x * x));
      return MouthLower(m, s) + V3{0, Lerpd(-th, th, t), 0};
    });
  }

  void Cheeks(double blush, double shy) {
    for (int s = 0; s < 2; ++s) {
      const double side = s == 0 ? 1 : -1;
      const V3 c{side * 0.083, kHeadCenter.y - 0.066, 0};
      Sheet(
          "Blush", 18, 4, 0.0008,
          [&](double a, double r) {
            const double ang = a * 2 * M_PI, rr = (1 - r) * (0.8 + 0.2 * blush);
            return c + V3{0.021 * rr * std::cos(ang) * (0.9 + 0.1 * blush), 0.0115 * rr * std::sin(ang), 0};
          },
          [&](double, double r) {
            const double rr = 1 - r;
            return Rgba{1, 1, 1, 0.7 * Smooth(1.0, 0.3, rr)};
          },
          true, true);
      // Shy strokes, folded to nothing unless the face is shy.
      for (int k = 0; k < 3; ++k) {
        const V3 at = c + V3{side * (k - 1) * 0.009, 0.001, 0};
        Sheet("FaceLine", 2, 1, 0.0017, [&](double u, double t) {
          const double len = 0.0068 * shy, th = 0.001 * shy + 1e-6;
          const V3 dir = Norm(V3{side * 0.45, 1, 0});
          const V3 perp{dir.y, -dir.x, 0};
          return at + dir * Lerpd(-len, len, u) + perp * Lerpd(-th, th, t);
        });
      }
    }
  }

  void Build(const FaceP& p) {
    for (double side : {1.0, -1.0}) {
      Eye(p.eye, side);
      Brow(p.brow, side);
    }
    Mouth(p.mouth);
    Cheeks(p.blush, p.shy);
  }
};

MouthP Vowel(const MouthP& base, int mouth) {
  MouthP m = base;
  // Half width, rise of the upper lip and drop of the lower, in metres: open enough to read at the
  // home camera's distance, where a talking mouth is a few pixels tall.
  struct {
    double w, up, down;
  } v[] = {{0.0165, 0.0040, 0.0205},
           {0.0195, 0.0022, 0.0072},
           {0.0095, 0.0046, 0.0085},
           {0.0175, 0.0034, 0.0125},
           {0.0120, 0.0058, 0.0160}};
  const auto& s = v[mouth - 3];
  m.w = s.w * (0.75 + 0.25 * base.w / 0.0105);
  m.up = s.up;
  m.down = s.down;
  m.smile = base.smile * 0.6;
  m.wave = 0;
  return m;
}

FaceP Expression(int f, bool closed) {
  FaceP p;
  switch (f) {
    case 1:  // Normal: a gentle closed smile.
      p.eye.curve = -0.005;
      break;
    case 2:  // Happy: smiling arcs for eyes, an open smile.
      p.eye.closed = 1;
      p.eye.curve = 0.010;
      p.brow = {0.004, 0.0, 0.0055};
      p.mouth = {0.0165, 0.0012, 0.0135, 0.0055, 0, 0};
      p.blush = 1.2;
      break;
    case 3:  // Sad: brows up in the middle, drooping lids, a small frown.
      p.eye.open = 0.027;
      p.eye.tilt = 0.006;
      p.eye.gazeY = -0.06;
      p.eye.curve = -0.004;
      p.brow = {0.003, 0.009, 0.001};
      p.mouth = {0.0095, 0.0, 0.0015, -0.0042, -0.001, 0};
      p.blush = 0.6;
      break;
    case 4:  // Angry: brows down in the middle, flat lids, a pout.
      p.eye.open = 0.027;
      p.eye.tilt = -0.008;
      p.eye.curve = 0.0;
      p.brow = {-0.006, -0.010, 0.0005};
      p.mouth = {0.0095, 0.0012, 0.0042, -0.0035, 0, 0};
      p.blush = 0.9;
      break;
    case 5:  // Surprised: wide eyes, small irises, high brows, a round mouth.
      p.eye.open = 0.039;
      p.eye.low = 0.028;
      p.eye.iris = 0.82;
      p.eye.curve = -0.006;
      p.brow = {0.012, 0.002, 0.0065};
      p.mouth = {0.0072, 0.0048, 0.0095, 0.0, -0.001, 0};
      p.blush = 0.8;
      break;
    case 6:  // Tinging (shy): looking aside, softened brows, a tiny wavy smile, deep blush.
      p.eye.open = 0.029;
      p.eye.gazeX = -0.11;
      p.eye.gazeY = -0.05;
      p.eye.tilt = 0.003;
      p.brow = {0.002, 0.005, 0.0025};
      p.mouth = {0.0085, 0.0, 0.0, 0.0015, 0, 0.0016};
      p.blush = 1.7;
      p.shy = 1;
      break;
  }
  if (closed && f != 2) {
    p.eye.closed = 1;
    if (f == 4) p.eye.curve = -0.002;
  }
  return p;
}

std::vector<std::vector<V3>> Positions(const Layers& l) {
  std::vector<std::vector<V3>> out;
  for (const auto& p : l.mesh.primitives) {
    out.emplace_back();
    for (const auto& v : p.vertices) out.back().push_back(v.p);
  }
  return out;
}

std::vector<std::vector<V3>> BuildPositions(const Model& model, const FaceP& p) {
  Layers l{model, {}};
  l.Build(p);
  return Positions(l);
}

}  // namespace

void BuildFace(Model& model) {
  Layers neutral{model, {}};
  neutral.Build(Expression(1, false));
  MeshData face = neutral.mesh;
  face.name = "Face";
  const auto rest = Positions(neutral);
  auto delta = [&](const std::vector<std::vector<V3>>& a, const std::vector<std::vector<V3>>& b) {
    for (std::size_t k = 0; k < face.primitives.size(); ++k) {
      std::vector<V3> d(a[k].size());
      for (std::size_t i = 0; i < d.size(); ++i) {
        d[i] = a[k][i] - b[k][i];
        if (Len(d[i]) < 1e-7) d[i] = {};
      }
      face.primitives[k].morphs.push_back(std::move(d));
    }
  };
  for (int f = 1; f <= kFaceCount; ++f) {
    const FaceP open = Expression(f, false);
    const auto base = BuildPositions(model, open);
    for (int m = 1; m <= kMouthCount; ++m) {
      face.targetNames.push_back(ShapeName(f, m));
      if (m == 1) {
        delta(base, rest);  // the whole expression, eyes open and mouth at rest
      } else if (m == 2) {
        delta(BuildPositions(model, Expression(f, true)), rest);  // the expression with closed eyes
      } else {
        // Mouth shapes add to the base: only the mouth moves, from the expression's own mouth.
        FaceP q = open;
        if (m == 8) {
          q.mouth.up = q.mouth.down = 0;
          q.mouth.w *= 0.8;
          q.mouth.smile *= 0.7;
          q.mouth.wave = 0;
        } else {
          q.mouth = Vowel(open.mouth, m);
        }
        delta(BuildPositions(model, q), base);
      }
    }
  }
  model.face = std::move(face);
}

}  // namespace nuvia
