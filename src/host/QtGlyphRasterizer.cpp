#include "host/QtGlyphRasterizer.h"

#include <QFont>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace host {

bool QtGlyphRasterizer::FontInstalled(std::string& error) {
  // The database lists a family under the name that matches the user's language ("BIZ UDPゴシック"
  // on a Japanese desktop) and keeps the file's other names as aliases; hasFamily resolves those, so
  // the Latin name finds the installed file in every locale. The aliases are known once the database
  // is filled, which listing its families does; the check runs before any text has asked for a font.
  QFontDatabase::families();
  if (QFontDatabase::hasFamily(QString::fromLatin1(kFamily))) return true;
  error = std::string("the font \"") + kFamily +
          "\" is not installed (Debian package fonts-morisawa-bizud-gothic); Zefra shows all its text in it.";
  return false;
}

const QRawFont& QtGlyphRasterizer::FontAt(float pixelSize, bool bold) {
  const int key = std::max(1, static_cast<int>(std::lround(pixelSize * 64)));
  auto found = fonts_.find({key, bold});
  if (found != fonts_.end()) return found->second;
  QFont font(QString::fromLatin1(kFamily));
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
  font.setBold(bold);
  font.setStyleStrategy(QFont::NoFontMerging);
  font.setHintingPreference(QFont::PreferNoHinting);
  QRawFont raw = QRawFont::fromFont(font);
  raw.setPixelSize(key / 64.0);  // fractional sizes exactly, not rounded to whole pixels
  return fonts_.emplace(std::make_pair(key, bold), raw).first->second;
}

quint32 QtGlyphRasterizer::GlyphIndex(const QRawFont& font, char32_t codepoint) const {
  if (!font.isValid() || codepoint == 0 || codepoint > 0x10FFFF) return 0;
  const char32_t one[1] = {codepoint};
  QString text = QString::fromUcs4(one, 1);
  QList<quint32> glyphs = font.glyphIndexesForString(text);
  return glyphs.size() == 1 ? glyphs.front() : 0;
}

engine::FontMetrics QtGlyphRasterizer::Metrics(float pixelSize) {
  const QRawFont& font = FontAt(pixelSize, false);
  engine::FontMetrics m;
  m.ascent = static_cast<float>(font.ascent());
  m.descent = static_cast<float>(font.descent());
  m.lineGap = static_cast<float>(font.leading());
  return m;
}

float QtGlyphRasterizer::Advance(char32_t codepoint, float pixelSize, bool bold) {
  const QRawFont& font = FontAt(pixelSize, bold);
  quint32 glyph = GlyphIndex(font, codepoint);
  if (glyph == 0) return 0;
  QList<QPointF> advances = font.advancesForGlyphIndexes(QList<quint32>{glyph}, QRawFont::UseDesignMetrics);
  return advances.isEmpty() ? 0 : static_cast<float>(advances.front().x());
}

float QtGlyphRasterizer::Kerning(char32_t left, char32_t right, float pixelSize) {
  const QRawFont& font = FontAt(pixelSize, false);
  quint32 a = GlyphIndex(font, left), b = GlyphIndex(font, right);
  if (a == 0 || b == 0) return 0;
  QList<quint32> pair{a, b};
  auto plain = font.advancesForGlyphIndexes(pair, QRawFont::UseDesignMetrics);
  auto kerned =
      font.advancesForGlyphIndexes(pair, QRawFont::LayoutFlags(QRawFont::UseDesignMetrics | QRawFont::KernedAdvances));
  if (plain.size() != 2 || kerned.size() != 2) return 0;
  return static_cast<float>(kerned[0].x() - plain[0].x());
}

bool QtGlyphRasterizer::Render(char32_t codepoint, float pixelSize, bool bold, engine::GlyphBitmap& out) {
  const QRawFont& font = FontAt(pixelSize, bold);
  quint32 glyph = GlyphIndex(font, codepoint);
  out = {};
  if (glyph == 0) return false;
  out.advance = Advance(codepoint, pixelSize, bold);

  // Draw the glyph with its origin at a whole pixel inside a padded canvas, then trim to the inked
  // pixels: the font engine's hinting and antialiasing may reach past the outline's bounding box.
  const QRectF bounds = font.boundingRect(glyph);
  if (bounds.isEmpty()) return true;  // a space: an advance and no pixels
  const int pad = 2;
  const int left = static_cast<int>(std::floor(bounds.left())) - pad;
  const int top = static_cast<int>(std::floor(bounds.top())) - pad;  // y down from the baseline
  const int width = static_cast<int>(std::ceil(bounds.right())) + pad - left;
  const int height = static_cast<int>(std::ceil(bounds.bottom())) + pad - top;
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::white);
    QGlyphRun run;
    run.setRawFont(font);
    run.setGlyphIndexes({glyph});
    run.setPositions({QPointF(0, 0)});
    painter.drawGlyphRun(QPointF(-left, -top), run);
  }
  int x0 = width, y0 = height, x1 = -1, y1 = -1;
  for (int y = 0; y < height; ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < width; ++x)
      if (qAlpha(row[x]) != 0) {
        x0 = std::min(x0, x), x1 = std::max(x1, x);
        y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
  }
  if (x1 < 0) return true;
  out.width = x1 - x0 + 1;
  out.height = y1 - y0 + 1;
  out.bearingX = left + x0;
  out.bearingY = -(top + y0);
  out.coverage.resize(static_cast<std::size_t>(out.width) * out.height);
  for (int y = 0; y < out.height; ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y0 + y));
    for (int x = 0; x < out.width; ++x)
      out.coverage[static_cast<std::size_t>(y) * out.width + x] = static_cast<std::uint8_t>(qAlpha(row[x0 + x]));
  }
  return true;
}

}  // namespace host
