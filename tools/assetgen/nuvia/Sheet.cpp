// The look sheet: a small software renderer with the toon look (two tones, warm shade, inverted-hull
// outline), drawing Nuvia from several sides, with each face shape and each motion's key pose.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>
#include <algorithm>

#include "Nuvia.h"

namespace nuvia {

namespace {

// Projects the model's deformed triangles to pixels, fills them into depth and colour buffers, and
// joins many such pictures into one labelled PNG. A cell of the sheet starts as a pose, face
// weights and a camera; Render draws it at three times its size and averages it down. Within a
// picture the order matters: floor shadow first, then opaque surfaces with their outlines, then
// blended surfaces, because blending mixes with the colour already stored. The sheet's size is
// worked out only after all its cells are rendered.
struct Camera {
  V3 eye, target;
  double fov = 30;  // vertical, degrees
};

// Both buffers are row-major, so pixel (x, y) is at y * w + x. Depth starts at 1e30, farther than
// anything drawn, so the first surface to reach a pixel passes the test.
struct Raster {
  int w, h;
  std::vector<float> depth;
  std::vector<Rgba> color;
  Raster(int w_, int h_, Rgba bg)
      : w(w_), h(h_), depth(static_cast<std::size_t>(w_ * h_), 1e30f), color(static_cast<std::size_t>(w_ * h_), bg) {}
};

// The eye with an orthonormal basis: f forward, r to the right of the picture, u up. The scale is
// in pixels per unit of offset over depth.
struct View {
  V3 eye, f, r, u;
  double scale;
  int w, h;
  V3 Project(V3 p) const {  // x, y in pixels, z = depth along the view
    const V3 d = p - eye;
    const double z = Dot(d, f);
    // Dividing by z gives the perspective, so points must lie in front of the eye. The vertical
    // term is subtracted because pixel rows count downwards.
    return {w * 0.5 + Dot(d, r) / z * scale, h * 0.5 - Dot(d, u) / z * scale, z};
  }
};

View MakeView(const Camera& c, int w, int h) {
  View v;
  v.eye = c.eye;
  v.f = Norm(c.target - c.eye);
  // The world's up axis fixes the roll. The line of sight must not be vertical, or this cross
  // product vanishes and gives no right-hand direction.
  v.r = Norm(Cross(v.f, V3{0, 1, 0}));
  v.u = Cross(v.r, v.f);
  // fov / 360 * pi is half the angle in radians. With fov 25 and h 1140 the scale is 570 /
  // tan(12.5 deg), about 2571, so a metre seen from 2.6 m away spans roughly 989 pixels.
  v.scale = h * 0.5 / std::tan(c.fov * M_PI / 360);
  v.w = w;
  v.h = h;
  return v;
}

// Fills a triangle with a colour function of barycentric weights; depth-tested.
template <class Shade>
void Fill(Raster& r, V3 a, V3 b, V3 c, bool write, double bias, Shade shade) {
  const double area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
  // Triangles seen edge-on or with coinciding corners have no area to divide by. The inner ring of
  // the floor shadow produces such triangles.
  if (std::abs(area) < 1e-12) return;
  const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
  const int x1 = std::min(r.w - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
  const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
  const int y1 = std::min(r.h - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      // Each weight is a signed sub-area over the signed whole, so the signs cancel and either
      // winding fills. Callers do their own facing test.
      const double w0 = ((b.x - px) * (c.y - py) - (b.y - py) * (c.x - px)) / area;
      const double w1 = ((c.x - px) * (a.y - py) - (c.y - py) * (a.x - px)) / area;
      const double w2 = 1 - w0 - w1;
      // A pixel centre exactly on an edge counts as inside, so neighbouring triangles leave no gap
      // between them.
      if (w0 < 0 || w1 < 0 || w2 < 0) continue;
      const double z = w0 * a.z + w1 * b.z + w2 * c.z + bias;
      const std::size_t k = static_cast<std::size_t>(y * r.w + x);
      // At equal depth the surface drawn first stays. A positive bias would push a triangle away
      // from the eye.
      if (z >= r.depth[k]) continue;
      Rgba col = shade(w0, w1, w2);
      // Blending uses what is already in the buffer, and the result is stored as opaque.
      if (col.a < 1) {
        const Rgba& d = r.color[k];
        col = {Lerpd(d.r, col.r, col.a), Lerpd(d.g, col.g, col.a), Lerpd(d.b, col.b, col.a), 1};
      }
      r.color[k] = col;
      if (write) r.depth[k] = static_cast<float>(z);
    }
}

// Holds the model by reference, so the model must outlive the scene. The weights are indexed like
// the face's targetNames.
struct Scene {
  const Model& model;
  Pose pose;
  std::vector<double> weights;  // face shapes, 0..100
};

void Draw(Raster& ras, const Scene& s, const Camera& cam) {
  const View v = MakeView(cam, ras.w, ras.h);
  const auto bones = PoseBones(s.model, s.pose);
  const V3 light = Norm(V3{0.35, -0.5, -0.8});  // from above, in front, at her right (the viewer's left)
  struct Item {
    const Primitive* p;
    std::vector<V3> pos, nor;
  };
  // The deformed copies are made once and serve both passes. Each item points back into the model
  // for indices, colours and material.
  std::vector<Item> items;
  for (const MeshData* m : {&s.model.body, &s.model.face})
    for (const auto& p : m->primitives) {
      Item it{&p, {}, {}};
      // Only the face has shapes to blend; the body gets an empty weight list.
      Deform(s.model, bones, p, m == &s.model.face ? s.weights : std::vector<double>{}, it.pos, it.nor);
      items.push_back(std::move(it));
    }
  // Floor shadow: a soft warm disc under her.
  {
    const int seg = 48;
    // The disc follows the first bone in x and z but stays at floor level, lifted by half a
    // millimetre.
    const V3 c{bones[0].t.x, 0.0005, bones[0].t.z};
    for (int i = 0; i < seg; ++i) {
      for (int ring = 0; ring < 6; ++ring) {
        const double r0 = 0.2 * ring / 6, r1 = 0.2 * (ring + 1) / 6;
        const double a0 = 2 * M_PI * i / seg, a1 = 2 * M_PI * (i + 1) / seg;
        const V3 p0 = v.Project(c + V3{r0 * std::cos(a0), 0, r0 * std::sin(a0) * 0.8});
        const V3 p1 = v.Project(c + V3{r1 * std::cos(a0), 0, r1 * std::sin(a0) * 0.8});
        const V3 p2 = v.Project(c + V3{r1 * std::cos(a1), 0, r1 * std::sin(a1) * 0.8});
        const V3 p3 = v.Project(c + V3{r0 * std::cos(a1), 0, r0 * std::sin(a1) * 0.8});
        // Opacity is 0.28 up to a fifth of the radius and falls smoothly to 0 at the rim; halfway
        // out it is about 0.19.
        const double al0 = 0.28 * (1 - Smooth(0.2, 1, ring / 6.0)), al1 = 0.28 * (1 - Smooth(0.2, 1, (ring + 1) / 6.0));
        auto sh = [&](double w0, double w1, double w2, double a, double b, double cc) {
          return Rgba{0.45, 0.33, 0.36, w0 * a + w1 * b + w2 * cc};
        };
        // Depth is not written here, so the floor disc can never hide the figure drawn after it.
        Fill(ras, p0, p1, p2, false, 0, [&](double a, double b, double c2) { return sh(a, b, c2, al0, al1, al1); });
        Fill(ras, p0, p2, p3, false, 0, [&](double a, double b, double c2) { return sh(a, b, c2, al0, al1, al0); });
      }
    }
  }
  const Rgba outline = Hex("#2A1F2D");
  for (int pass = 0; pass < 2; ++pass)
    for (const auto& it : items) {
      const Material& mat = s.model.materials[static_cast<std::size_t>(it.p->material)];
      // Blended materials wait for the second pass, when the opaque colours behind them are in
      // place. They are tested against depth but do not write it.
      if (mat.blend != (pass == 1)) continue;
      const auto& idx = it.p->indices;
      std::vector<V3> screen(it.pos.size());
      for (std::size_t i = 0; i < it.pos.size(); ++i) screen[i] = v.Project(it.pos[i]);
      for (std::size_t k = 0; k + 2 < idx.size(); k += 3) {
        const auto a = idx[k], b = idx[k + 1], c = idx[k + 2];
        const V3 sa = screen[a], sb = screen[b], sc = screen[c];
        const double facing = (sb.x - sa.x) * (sc.y - sa.y) - (sb.y - sa.y) * (sc.x - sa.x);
        if (facing > 0) continue;  // counter-clockwise on screen (y down) faces us when negative
        Fill(ras, sa, sb, sc, !mat.blend, 0, [&](double w0, double w1, double w2) {
          // Interpolated normals get shorter between differing corners, so the length is restored
          // before lighting.
          const V3 n = Norm(it.nor[a] * w0 + it.nor[b] * w1 + it.nor[c] * w2);
          const Vertex& va = it.p->vertices[a];
          const Vertex& vb = it.p->vertices[b];
          const Vertex& vc = it.p->vertices[c];
          Rgba base{mat.color.r * (va.c.r * w0 + vb.c.r * w1 + vc.c.r * w2),
                    mat.color.g * (va.c.g * w0 + vb.c.g * w1 + vc.c.g * w2),
                    mat.color.b * (va.c.b * w0 + vb.c.b * w1 + vc.c.b * w2),
                    mat.color.a * (va.c.a * w0 + vb.c.a * w1 + vc.c.a * w2)};
          // Maps the cosine from -1..1 to 0..1. The step that follows is centred on 0.5, where the
          // surface is side-on to the light, and its narrow range gives a crisp but not jagged
          // edge between the tones.
          const double half = Dot(n, -light) * 0.5 + 0.5;
          const double lit = Smooth(0.46, 0.54, half);
          // As the app lights her: the key light at full strength plus a faint ambient.
          auto ch = [&](double b, double sh) { return std::min(1.0, Lerpd(b * sh, b, lit) + b * 0.08); };
          // For a base of 0.5 and a shade of 0.8, shadow gives 0.4 + 0.04 = 0.44 and full light
          // gives 0.54.
          return Rgba{ch(base.r, mat.shade.r), ch(base.g, mat.shade.g), ch(base.b, mat.shade.b), base.a};
        });
      }
      // The outline: the hull pushed out along the normals, drawn where it faces away.
      if (mat.outline == 0 || mat.blend) continue;
      // A negative width selects the default of 4 mm; zero was skipped above.
      const double width = mat.outline > 0 ? mat.outline : 0.004;
      std::vector<V3> hull(it.pos.size());
      for (std::size_t i = 0; i < it.pos.size(); ++i) hull[i] = v.Project(it.pos[i] + it.nor[i] * width);
      for (std::size_t k = 0; k + 2 < idx.size(); k += 3) {
        const V3 sa = hull[idx[k]], sb = hull[idx[k + 1]], sc = hull[idx[k + 2]];
        const double facing = (sb.x - sa.x) * (sc.y - sa.y) - (sb.y - sa.y) * (sc.x - sa.x);
        // The opposite test to the surface's. The far side of the hull lies behind the surface, so
        // depth hides it except where it sticks out past the silhouette.
        if (facing < 0) continue;
        Fill(ras, sa, sb, sc, true, 0, [&](double, double, double) { return outline; });
      }
    }
}

// Averages ss * ss samples per output pixel, which smooths edges that Fill leaves hard.
QImage Render(const Scene& s, const Camera& cam, int w, int h, Rgba bg) {
  constexpr int ss = 3;
  Raster r(w * ss, h * ss, bg);
  Draw(r, s, cam);
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double cr = 0, cg = 0, cb = 0;
      for (int j = 0; j < ss; ++j)
        for (int i = 0; i < ss; ++i) {
          const Rgba& c = r.color[static_cast<std::size_t>((y * ss + j) * r.w + x * ss + i)];
          cr += c.r;
          cg += c.g;
          cb += c.b;
        }
      // Turns a sum of nine samples in 0..1 into 0..255: nine whites give 9 * 28.33 = 255.
      const double k = 255.0 / (ss * ss);
      img.setPixel(
          x, y, qRgb(static_cast<int>(cr * k + 0.5), static_cast<int>(cg * k + 0.5), static_cast<int>(cb * k + 0.5)));
    }
  return img;
}

// Degree 0 looks at her from the front, 90 from her left and negative angles from her right. The
// distance is horizontal and the height is relative to the target.
Camera Orbit(double degrees, double height, double distance, V3 target, double fov) {
  const double a = degrees * M_PI / 180;
  return {target + V3{distance * std::sin(a), height, distance * std::cos(a)}, target, fov};
}

}  // namespace

// Returns an error text, empty on success. Rendered cells are collected in rows first and painted
// afterwards.
std::string WriteSheet(const std::string& pngPath) {
  const Model model = BuildModel();
  const auto clips = BuildClips();
  const Rgba bg = Hex("#FFF8EE");
  const int cw = 260, ch = 380, fw = 260, fh = 240, cols = 6;
  // The key poses in smaller cells, eight to a row, so that the sheet stays a light picture.
  const int gw = 195, gh = 285, gestureCols = 8;
  const std::vector<double> rest(model.face.targetNames.size(), 0.0);
  // Finds a shape's position among the weights by name; face and mouth numbers count from 1, and
  // -1 means the model has no such shape.
  auto shape = [&](int f, int m) {
    for (std::size_t i = 0; i < model.face.targetNames.size(); ++i)
      if (model.face.targetNames[i] == ShapeName(f, m)) return static_cast<int>(i);
    return -1;
  };
  struct Cell {
    QImage image;
    QString label;
  };
  std::vector<std::vector<Cell>> rows;
  // The first clip at time 0 supplies the pose for the views, expressions and vowels, so the list
  // must not be empty.
  const Pose idle = EvaluateClip(clips[0], 0.0);
  const V3 body{0, 0.5, 0}, head{0, 0.75, 0};
  {
    std::vector<Cell> row;
    const std::pair<double, const char*> views[] = {
        {0, "front"}, {35, "three-quarter"}, {90, "side"}, {180, "back"}, {-35, "three-quarter"}};
    for (const auto& [deg, name] : views)
      row.push_back({Render({model, idle, rest}, Orbit(deg, 0.22, 2.6, body, 25), cw, ch, bg), name});
    row.push_back({Render({model, idle, rest}, Orbit(25, 0.05, 1.2, head, 22), cw, ch, bg), "head"});
    rows.push_back(std::move(row));
  }
  const char* faces[] = {"Normal", "Happy", "Sad", "Angry", "Surprised", "Tinging"};
  for (int closed = 0; closed < 2; ++closed) {
    std::vector<Cell> row;
    for (int f = 1; f <= 6; ++f) {
      std::vector<double> w = rest;
      // A missing shape leaves the face at rest.
      if (shape(f, closed ? 2 : 1) >= 0) w[static_cast<std::size_t>(shape(f, closed ? 2 : 1))] = 100;
      row.push_back({Render({model, idle, w}, Orbit(12, 0.0, 0.9, {0, 0.74, 0}, 22), fw, fh, bg),
                     QString(faces[f - 1]) + (closed ? " (eyes closed)" : "")});
    }
    rows.push_back(std::move(row));
  }
  {
    std::vector<Cell> row;
    const char* mouths[] = {"a", "i", "u", "e", "o", "x"};
    for (int m = 3; m <= 8; ++m) {
      std::vector<double> w = rest;
      // Mouth 8 is shown on the second face, the other mouths on the first.
      const int f = m == 8 ? 2 : 1;
      w[static_cast<std::size_t>(shape(f, 1))] = 100;
      w[static_cast<std::size_t>(shape(f, m))] = 80;
      row.push_back({Render({model, idle, w}, Orbit(12, 0.0, 0.9, {0, 0.74, 0}, 22), fw, fh, bg),
                     QString("Normal + ") + mouths[m - 3] + (m == 8 ? " (Happy)" : "")});
    }
    rows.push_back(std::move(row));
  }
  {
    std::vector<Cell> row;
    for (const auto& c : clips) {
      if (c.name == "ACTION001") continue;
      // The key pose: the key furthest from the rest pose.
      double best = -1, when = c.length * 0.5;
      for (const auto& [t, p] : c.keys) {
        double d = 0;
        for (const auto& [b, r] : p.rot) d += std::abs(r.x) + std::abs(r.y) + std::abs(r.z);
        // The distance is the sum of absolute angles, without the hips' offset. The strict
        // comparison keeps the earliest of equal keys, and starting from -1 lets even an all-zero
        // key count.
        if (d > best) {
          best = d;
          when = t;
        }
      }
      // Clips driven by a function of time have no keys to compare, so a fixed point is taken.
      if (c.keys.empty()) when = c.length * 0.4;
      row.push_back({Render({model, EvaluateClip(c, when), rest}, Orbit(20, 0.22, 2.6, body, 27), gw, gh, bg),
                     QString::fromStdString(c.name)});
      if (static_cast<int>(row.size()) == gestureCols) {
        rows.push_back(std::move(row));
        // A moved-from vector has unspecified contents, so it is cleared before reuse.
        row.clear();
      }
    }
    // Keeps the last, partly filled row. Empty rows must stay out because the layout reads each
    // row's first cell.
    if (!row.empty()) rows.push_back(std::move(row));
  }
  int height = 0;
  // The first cell sets the height for its whole row, so cells in a row must be equally tall. The
  // extra 24 pixels hold the label.
  for (const auto& r : rows) height += r.front().image.height() + 24;
  // Six cells of 260 and eight of 195 both make 1560 pixels, so the two kinds of row fill the same
  // width.
  QImage sheet(cols * cw, height, QImage::Format_RGB32);
  // The same colour as the cells' background #FFF8EE; change both together or the cell borders
  // will show.
  sheet.fill(QColor(255, 248, 238));
  QPainter painter(&sheet);
  painter.setRenderHint(QPainter::TextAntialiasing);
  QFont font;
  font.setPixelSize(15);
  painter.setFont(font);
  painter.setPen(QColor(0x22, 0x33, 0x5A));
  int y = 0;
  for (const auto& r : rows) {
    int x = 0;
    for (const auto& c : r) {
      painter.drawImage(x, y, c.image);
      painter.drawText(QRect(x, y + c.image.height(), c.image.width(), 22), Qt::AlignCenter, c.label);
      x += c.image.width();
    }
    y += r.front().image.height() + 24;
  }
  // Painting is finished before the image is saved.
  painter.end();
  // Quality 0 is the strongest compression for PNG.
  return sheet.save(QString::fromStdString(pngPath), "PNG", 0) ? "" : "cannot write " + pngPath;
}

}  // namespace nuvia
