#pragma once
// Surface building blocks: grids over a parametric surface, lofts of cross-sections along a path,
// and the smooth normals of what they make.
#include <functional>

#include "Nuvia.h"

namespace nuvia {

// A grid over P(u, v), u around (periodic: nu distinct columns) or across, v along (nv + 1 rows).
// A capped end collapses its row to one vertex. Triangles are turned to face away from `inside(v)`.
struct GridSpec {
  int nu = 16, nv = 8;
  bool periodic = true;
  bool capStart = false, capEnd = false;
  std::function<V3(double u, double v)> point;
  std::function<V3(double v)> inside;  // a point the surface is seen from outside of
  bool flip = false;                   // for open sheets: face the other way
};

// Appends the grid to a primitive and returns the index of its first vertex; `skin` sets each new
// vertex's joints and weights from (u, v) and the position.
int AddGrid(Primitive& prim, const GridSpec& grid, const std::function<void(Vertex&, double u, double v)>& skin,
            Rgba color = {});

// Smooth normals of the primitive's vertices from its triangles (area weighted).
void ComputeNormals(Primitive& prim, int firstVertex = 0);

// Catmull-Rom point on a polyline of control points at s in [0, 1].
V3 Spline(const std::vector<V3>& points, double s);
double SplineValue(const std::vector<double>& values, double s);

// Sets one or two joints with a blend: weight of `b` is t.
void Blend(Vertex& v, int a, int b, double t);
// Normalises a vertex's four weights (largest first) to sum to 1.
void SetWeights(Vertex& v, std::vector<std::pair<int, double>> weights);

}  // namespace nuvia
