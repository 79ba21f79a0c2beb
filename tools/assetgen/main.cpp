// zefra-assetgen: turns the sources kept under assets/ into the files the app loads.
//
//   zefra-assetgen svg IN.svg OUT.png [--scale S]
//   zefra-assetgen nuvia OUTDIR          the character: Model/Nuvia_Model.glb, her clips, her controller
//   zefra-assetgen nuvia-sheet OUT.png   the character's look sheet (views, faces, key poses)
//   zefra-assetgen sounds OUTDIR         the music loops, sound effects and voice lines (Audio/**.wav)
//   zefra-assetgen sound-report DIR      length, peak, loop join, envelope and spectrum of each WAV
//
// A picture's size in pixels is its SVG's width and height times the scale: --scale, else a comment
// "<!-- assetgen: scale=S -->" in the SVG, else 1. The PNG has straight alpha and is written to a
// temporary file first, so a failed run never leaves a half-written picture behind.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSvgRenderer>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "nuvia/Nuvia.h"
#include "sound/Sound.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: zefra-assetgen svg IN.svg OUT.png [--scale S]\n"
               "       zefra-assetgen nuvia OUTDIR\n"
               "       zefra-assetgen nuvia-sheet OUT.png\n"
               "       zefra-assetgen sounds OUTDIR\n"
               "       zefra-assetgen sound-report DIR\n");
  return 2;
}

int Fail(const QString& message) {
  std::fprintf(stderr, "zefra-assetgen: %s\n", message.toUtf8().constData());
  return 1;
}

int RenderSvg(const QString& input, const QString& output, double scale) {
  QFile file(input);
  if (!file.open(QIODevice::ReadOnly)) return Fail("cannot read " + input);
  const QByteArray text = file.readAll();
  if (scale <= 0) {
    static const QRegularExpression hint(R"(<!--\s*assetgen:\s*scale\s*=\s*([0-9.]+)\s*-->)");
    const auto match = hint.match(QString::fromUtf8(text));
    scale = match.hasMatch() ? match.captured(1).toDouble() : 1.0;
    if (scale <= 0) return Fail(input + ": the scale comment is not a positive number");
  }
  QSvgRenderer renderer(text);
  if (!renderer.isValid()) return Fail(input + " is not a valid SVG");
  const QSize base = renderer.defaultSize();
  if (base.isEmpty()) return Fail(input + " has no width and height");
  const QSize size(static_cast<int>(std::lround(base.width() * scale)),
                   static_cast<int>(std::lround(base.height() * scale)));
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    renderer.render(&painter, QRectF(0, 0, size.width(), size.height()));
  }
  if (!QDir().mkpath(QFileInfo(output).absolutePath())) return Fail("cannot make the folder of " + output);
  QSaveFile out(output);
  if (!out.open(QIODevice::WriteOnly)) return Fail("cannot write " + output);
  if (!image.convertToFormat(QImage::Format_ARGB32).save(&out, "PNG")) return Fail("cannot encode " + output);
  if (!out.commit()) return Fail("cannot write " + output);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // No display is needed: pictures are drawn into memory.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");  // the toolkit took the desktop's; the files it writes never do
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  if (command == "svg") {
    if (argc != 4 && argc != 6) return Usage();
    double scale = 0;
    if (argc == 6) {
      if (std::strcmp(argv[4], "--scale") != 0) return Usage();
      const char* text = argv[5];
      const char* end = text + std::strlen(text);
      const auto read = std::from_chars(text, end, scale);
      if (read.ec != std::errc() || read.ptr != end || !(scale > 0)) return Fail("--scale needs a positive number");
    }
    return RenderSvg(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), scale);
  }
  if (command == "nuvia" || command == "nuvia-sheet") {
    if (argc != 3) return Usage();
    const std::string error = command == "nuvia" ? nuvia::WriteAll(argv[2]) : nuvia::WriteSheet(argv[2]);
    if (!error.empty()) return Fail(QString::fromStdString(error));
    return 0;
  }
  if (command == "sounds" || command == "sound-report") {
    if (argc != 3) return Usage();
    if (command == "sound-report") {
      std::fputs(sound::Report(argv[2]).c_str(), stdout);
      return 0;
    }
    const std::string error = sound::WriteAll(argv[2]);
    if (!error.empty()) return Fail(QString::fromStdString(error));
    return 0;
  }
  return Usage();
}
