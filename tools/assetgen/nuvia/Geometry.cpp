/*
 * Turns surfaces given as functions into indexed triangles, and supplies the normals, curve points
 * and skin weights that go with them. AddGrid appends rows of vertices, lets the caller's `skin`
 * adjust each one, joins the rows into triangles and then settles which way they all face. It
 * writes no normals, so ComputeNormals has to run after it, once positions are final. The spline
 * and weight functions stand apart from the grid and hold no state.
 */
#include "Geometry.h"

#include <algorithm>

namespace nuvia {

// Expects six hex digits after the optional '#', two per channel: "#80ff00" gives 128/255, 1 and
// 0. Alpha comes only from the argument.
Rgba Hex(const char* hex, double alpha) {
  auto nibble = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
  const char* h = hex[0] == '#' ? hex + 1 : hex;
  auto byte = [&](int i) { return (nibble(h[i]) * 16 + nibble(h[i + 1])) / 255.0; };
  return {byte(0), byte(2), byte(4), alpha};
}

int AddGrid(Primitive& prim, const GridSpec& grid, const std::function<void(Vertex&, double, double)>& skin,
            Rgba color) {
  const int first = static_cast<int>(prim.vertices.size());
  // When u wraps, column nu would fall on column 0, so it is left out: nu = 16 makes 16 columns,
  // against 17 for an open sheet.
  const int cols = grid.periodic ? grid.nu : grid.nu + 1;
  std::vector<std::vector<int>> rows(static_cast<std::size_t>(grid.nv + 1));
  for (int j = 0; j <= grid.nv; ++j) {
    const double v = static_cast<double>(j) / grid.nv;
    const bool cap = (j == 0 && grid.capStart) || (j == grid.nv && grid.capEnd);
    if (cap) {
      V3 sum;
      for (int i = 0; i < cols; ++i) sum += grid.point(static_cast<double>(i) / grid.nu, v);
      Vertex vx;
      vx.p = sum * (1.0 / cols);
      vx.c = color;
      skin(vx, 0.5, v);
      // Each column of a capped row points at the one averaged vertex, so the triangle loop needs
      // no special case for caps.
      rows[static_cast<std::size_t>(j)].assign(static_cast<std::size_t>(cols), static_cast<int>(prim.vertices.size()));
      prim.vertices.push_back(vx);
      continue;
    }
    for (int i = 0; i < cols; ++i) {
      const double u = static_cast<double>(i) / grid.nu;
      Vertex vx;
      vx.p = grid.point(u, v);
      vx.c = color;
      skin(vx, u, v);
      rows[static_cast<std::size_t>(j)].push_back(static_cast<int>(prim.vertices.size()));
      prim.vertices.push_back(vx);
    }
  }
  const std::size_t firstIndex = prim.indices.size();
  // Sums how far the triangles face away from `inside`. Cross products grow with area, so large
  // triangles count for more and a few odd slivers can't turn the grid.
  double vote = 0;
  for (int j = 0; j < grid.nv; ++j) {
    const auto& r0 = rows[static_cast<std::size_t>(j)];
    const auto& r1 = rows[static_cast<std::size_t>(j + 1)];
    const V3 inside = grid.inside ? grid.inside((j + 0.5) / grid.nv) : V3{};
    for (int i = 0; i < grid.nu; ++i) {
      const int i1 = grid.periodic ? (i + 1) % cols : i + 1;
      const int a = r0[static_cast<std::size_t>(i)], b = r0[static_cast<std::size_t>(i1)];
      const int c = r1[static_cast<std::size_t>(i1)], d = r1[static_cast<std::size_t>(i)];
      auto tri = [&](int x, int y, int z) {
        // At a capped start a == b, which drops the first triangle of the quad; at a capped end c
        // == d drops the second.
        if (x == y || y == z || x == z) return;
        prim.indices.push_back(static_cast<std::uint32_t>(x));
        prim.indices.push_back(static_cast<std::uint32_t>(y));
        prim.indices.push_back(static_cast<std::uint32_t>(z));
        const V3 px = prim.vertices[static_cast<std::size_t>(x)].p, py = prim.vertices[static_cast<std::size_t>(y)].p,
                 pz = prim.vertices[static_cast<std::size_t>(z)].p;
        const V3 n = Cross(py - px, pz - px);
        vote += Dot(n, (px + py + pz) * (1.0 / 3) - inside);
      };
      tri(a, b, c);
      tri(a, c, d);
    }
  }
  const bool reverse = grid.inside ? (vote < 0) != grid.flip : grid.flip;
  if (reverse)
    for (std::size_t k = firstIndex; k + 2 < prim.indices.size(); k += 3)
      std::swap(prim.indices[k + 1], prim.indices[k + 2]);
  return first;
}

void ComputeNormals(Primitive& prim, int firstVertex) {
  std::vector<V3> sum(prim.vertices.size());
  for (std::size_t k = 0; k + 2 < prim.indices.size(); k += 3) {
    const auto a = prim.indices[k], b = prim.indices[k + 1], c = prim.indices[k + 2];
    // Testing one corner is enough for grids, since AddGrid joins only vertices it has just added.
    if (static_cast<int>(a) < firstVertex) continue;
    const V3 n = Cross(prim.vertices[b].p - prim.vertices[a].p, prim.vertices[c].p - prim.vertices[a].p);
    sum[a] += n;
    sum[b] += n;
    sum[c] += n;
  }
  for (std::size_t i = static_cast<std::size_t>(firstVertex); i < prim.vertices.size(); ++i)
    prim.vertices[i].n = Norm(sum[i]);
}

V3 Spline(const std::vector<V3>& p, double s) {
  const int n = static_cast<int>(p.size());
  if (n == 1) return p[0];
  const double f = Clamp01(s) * (n - 1);
  // At s = 1, f equals n - 1; the min keeps the last segment with t = 1. With five points, s = 0.6
  // gives f = 2.4, so i = 2 and t = 0.4.
  int i = std::min(static_cast<int>(f), n - 2);
  const double t = f - i;
  auto at = [&](int k) {
    // Neighbours beyond either end are made by continuing the end segment straight on.
    if (k < 0) return p[0] * 2 - p[1];
    if (k >= n) return p[static_cast<std::size_t>(n - 1)] * 2 - p[static_cast<std::size_t>(n - 2)];
    return p[static_cast<std::size_t>(k)];
  };
  const V3 p0 = at(i - 1), p1 = at(i), p2 = at(i + 1), p3 = at(i + 2);
  const double t2 = t * t, t3 = t2 * t;
  return (p1 * 2 + (p2 - p0) * t + (p0 * 2 - p1 * 5 + p2 * 4 - p3) * t2 + (-p0 + p1 * 3 - p2 * 3 + p3) * t3) * 0.5;
}

double SplineValue(const std::vector<double>& values, double s) {
  std::vector<V3> p;
  for (double v : values) p.push_back({v, 0, 0});
  return Spline(p, s).x;
}

void SetWeights(Vertex& v, std::vector<std::pair<int, double>> w) {
  std::map<int, double> merged;
  // Entries for the same joint add up: {3, 0.5}, {3, 0.2}, {7, 0.3} becomes 0.7 on joint 3 and 0.3
  // on joint 7.
  for (auto& [j, x] : w)
    if (x > 1e-6) merged[j] += x;
  std::vector<std::pair<int, double>> list(merged.begin(), merged.end());
  std::sort(list.begin(), list.end(),
            [](auto& a, auto& b) { return a.second != b.second ? a.second > b.second : a.first < b.first; });
  if (list.size() > 4) list.resize(4);
  double total = 0;
  for (auto& e : list) total += e.second;
  v.joints = {0, 0, 0, 0};
  v.weights = {0, 0, 0, 0};
  if (list.empty() || total <= 0) {
    // With no usable weight the vertex is bound wholly to joint 0, so its weights still sum to 1.
    v.weights[0] = 1;
    return;
  }
  for (std::size_t k = 0; k < list.size(); ++k) {
    v.joints[k] = list[k].first;
    v.weights[k] = list[k].second / total;
  }
}

void Blend(Vertex& v, int a, int b, double t) {
  t = Clamp01(t);
  SetWeights(v, {{a, 1 - t}, {b, t}});
}

}  // namespace nuvia
