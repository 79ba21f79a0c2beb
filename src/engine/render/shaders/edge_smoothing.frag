// Smooths the stair steps of mesh edges, in one pass over a copy of the frame's pixels.
//
// A pixel lies on an edge when its luma differs enough from a neighbour's. The edge is taken to run
// along the pixel's row or its column, between the pixel and the neighbour across it that differs
// most. It is followed both ways, on the boundary between those two lines of pixels, to where it
// ends: a step of the staircase. A staircase is a sloped edge sampled once a pixel; the sloped line
// through the middles of its steps would leave part of this pixel to the colour across, the more the
// nearer the pixel is to an end where the edge steps toward it. The pixel takes that share of the
// colour across. A lone pixel that stands out of its neighbourhood (a dot of a line thinner than a
// pixel) is softened toward it as well. Every other pixel is discarded: it keeps the frame's value.
//
// The neighbourhood is read texel by texel, which a software rasteriser does far more cheaply than
// filtered samples; only pixels on an edge go on to the filtered samples of the search.
in vec2 v_Uv;
uniform sampler2D u_Source;  // the copy: bilinear, clamped at its edges
uniform vec2 u_Texel;        // one pixel of the copy, in texture coordinates
uniform ivec4 u_Window;      // xy: the copy's origin in frame pixels; zw: its size in pixels
out vec4 fragColor;

float Luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
float LumaAt(vec2 uv) { return Luma(texture(u_Source, uv).rgb); }
float LumaOf(ivec2 p, int dx, int dy) {
  return Luma(texelFetch(u_Source, clamp(p + ivec2(dx, dy), ivec2(0), u_Window.zw - 1), 0).rgb);
}

// The share of a pixel, spanning distances [near - 0.5, near + 0.5] from an end of a run of `run`
// pixels, that lies beyond the sloped line: 0.5 at the end, falling to nothing halfway along.
float ShareBeyond(float near, float run) {
  float from = near - 0.5;
  float to = min(near + 0.5, run * 0.5);
  if (to <= from) return 0.0;
  return (0.5 * to - to * to / (2.0 * run)) - (0.5 * from - from * from / (2.0 * run));
}

void main() {
  ivec2 p = ivec2(gl_FragCoord.xy) - u_Window.xy;
  float m = LumaOf(p, 0, 0);
  float n = LumaOf(p, 0, 1);
  float s = LumaOf(p, 0, -1);
  float e = LumaOf(p, 1, 0);
  float w = LumaOf(p, -1, 0);
  float high = max(max(max(n, s), max(e, w)), m);
  float low = min(min(min(n, s), min(e, w)), m);
  float range = high - low;
  // Flat, or too faint a difference for its steps to show.
  if (range < max(0.05, high * 0.125)) discard;

  float ne = LumaOf(p, 1, 1);
  float sw = LumaOf(p, -1, -1);
  float nw = LumaOf(p, -1, 1);
  float se = LumaOf(p, 1, -1);

  // An edge along the row changes luma from row to row: compare the second differences each way.
  float acrossRows = abs(n + s - 2.0 * m) * 2.0 + abs(ne + se - 2.0 * e) + abs(nw + sw - 2.0 * w);
  float acrossColumns = abs(e + w - 2.0 * m) * 2.0 + abs(ne + nw - 2.0 * n) + abs(se + sw - 2.0 * s);
  bool alongRow = acrossRows >= acrossColumns;
  float before = alongRow ? s : w;
  float after = alongRow ? n : e;
  bool toAfter = abs(after - m) >= abs(before - m);
  float other = toAfter ? after : before;
  vec2 across = alongRow ? vec2(0.0, u_Texel.y) : vec2(u_Texel.x, 0.0);
  if (!toAfter) across = -across;
  vec2 along = alongRow ? vec2(u_Texel.x, 0.0) : vec2(0.0, u_Texel.y);

  // On the boundary a bilinear sample is the mean of the two lines; the edge goes on while that
  // mean stays near the edge's own, and the steps grow with the distance covered.
  float edgeLuma = (m + other) * 0.5;
  float tolerance = abs(other - m) * 0.25;
  vec2 start = v_Uv + across * 0.5;
  float back = 0.0, ahead = 0.0;
  float backLuma = edgeLuma, aheadLuma = edgeLuma;
  bool backDone = false, aheadDone = false;
  const float kSteps[10] = float[10](1.0, 1.0, 1.0, 1.0, 1.0, 1.5, 2.0, 2.0, 4.0, 8.0);
  for (int i = 0; i < 10; ++i) {
    if (!backDone) {
      back += kSteps[i];
      backLuma = LumaAt(start - along * back);
      backDone = abs(backLuma - edgeLuma) > tolerance;
    }
    if (!aheadDone) {
      ahead += kSteps[i];
      aheadLuma = LumaAt(start + along * ahead);
      aheadDone = abs(aheadLuma - edgeLuma) > tolerance;
    }
    if (backDone && aheadDone) break;
  }
  // The run: from the step behind to the step ahead, each half a pixel before where it was seen.
  float run = back + ahead - 1.0;
  bool backNearer = back <= ahead;
  float near = (backNearer ? back : ahead) - 0.5;
  float nearLuma = backNearer ? backLuma : aheadLuma;
  // Past the nearer step both lines take the colour across: the edge steps toward this pixel there.
  bool stepsHere = (nearLuma - edgeLuma) * (other - edgeLuma) > 0.0;
  float share = stepsHere ? ShareBeyond(near, max(run, 1.0)) : 0.0;

  // A pixel unlike its whole neighbourhood.
  float around = (2.0 * (n + s + e + w) + (ne + nw + se + sw)) / 12.0;
  float lone = clamp(abs(around - m) / range, 0.0, 1.0);
  lone = lone * lone * (3.0 - 2.0 * lone);
  share = max(share, lone * lone * 0.5);

  if (share <= 0.0) discard;
  fragColor = texture(u_Source, v_Uv + across * share);
}
