#pragma once
// The head's shape: a radial function around its centre (round cranium, soft cheeks, small chin),
// shared by the skin, the hair that hugs it and the face that is drawn on it.
#include "Nuvia.h"

namespace nuvia {

inline constexpr V3 kHeadCenter{0, 0.754, 0.004};

// Distance from the centre to the skin along a unit direction.
inline double HeadRadius(V3 d) {
  const double a = 0.153, b = 0.143, c = 0.138;
  double r = 1 / std::sqrt(d.x * d.x / (a * a) + d.y * d.y / (b * b) + d.z * d.z / (c * c));
  const double low = Smooth(-0.05, -0.95, d.y);  // 0 above the middle, 1 at the bottom
  const double front = Smooth(-0.3, 0.9, d.z);
  r *= 1 - 0.20 * low * low * (1 - 0.35 * front);  // the jaw narrows below the cheeks
  // Soft cheeks: a gentle fullness low at the front sides.
  const double cx = std::abs(d.x) - 0.55, cy = d.y + 0.42, cz = d.z - 0.68;
  r += 0.007 * std::exp(-(cx * cx + cy * cy + cz * cz) / 0.06);
  // A small rounded chin.
  const double hx = d.x, hy = d.y + 0.80, hz = d.z - 0.55;
  r += 0.010 * std::exp(-(hx * hx / 0.03 + hy * hy / 0.05 + hz * hz / 0.08));
  // Flatter at the back of the skull's bottom, where the neck meets it.
  r -= 0.012 * Smooth(-0.2, -0.9, d.z) * Smooth(0.0, -0.7, d.y);
  return r;
}

inline V3 HeadDir(double theta, double phi) {
  return {std::sin(theta) * std::sin(phi), std::cos(theta), std::sin(theta) * std::cos(phi)};
}

inline V3 HeadPoint(double theta, double phi, double lift) {
  const V3 d = HeadDir(theta, phi);
  return kHeadCenter + d * (HeadRadius(d) + lift);
}

// The skin point seen straight from the front at (x, y), lifted along the surface normal.
inline V3 FacePoint(double x, double y, double lift) {
  auto inside = [](V3 p) {
    const V3 q = p - kHeadCenter;
    const double l = Len(q);
    return l < HeadRadius(q * (1 / l));
  };
  double z0 = kHeadCenter.z, z1 = kHeadCenter.z + 0.3;
  if (!inside({x, y, z0})) return {x, y, z0};
  for (int i = 0; i < 40; ++i) {
    const double zm = 0.5 * (z0 + z1);
    (inside({x, y, zm}) ? z0 : z1) = zm;
  }
  const V3 p{x, y, 0.5 * (z0 + z1)};
  // Normal from the radial function's gradient, by differences.
  auto f = [](V3 q) {
    const V3 r = q - kHeadCenter;
    const double l = Len(r);
    return l - HeadRadius(r * (1 / l));
  };
  const double e = 1e-4;
  const V3 n = Norm(V3{f(p + V3{e, 0, 0}) - f(p - V3{e, 0, 0}), f(p + V3{0, e, 0}) - f(p - V3{0, e, 0}),
                       f(p + V3{0, 0, e}) - f(p - V3{0, 0, e})});
  return p + n * lift;
}

}  // namespace nuvia
