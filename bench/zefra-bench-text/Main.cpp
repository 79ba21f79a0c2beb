// zefra-bench-text: the frames of a talk's text as it types, in the app's own font, drawn on the
// software rasteriser at the window's default size. The cost to look at is the first frame of a line
// whose glyphs were never drawn before; the wall clock of a shared machine says little about it, so
// the program is meant to run under callgrind, which then counts instructions frame by frame. The
// build's debug information is newer than some valgrind releases read: give them copies without it
// (objcopy --strip-debug of the program and of build/release/lib/*.so, found through
// LD_LIBRARY_PATH), which keeps the function names.
//
//   LP_NUM_THREADS=0 valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file=/tmp/text.%p \
//       build/release/bin/zefra-bench-text [--shot FILE]
//
// Each measured frame is a dump of its own, named after the frame (callgrind_annotate reads one;
// the `summary:` line of each is the frame's instructions). Outside valgrind it only prints each
// frame's milliseconds. The talk is the tutorial's: the screen's labels and its first lines, then
// "ここのハートは「親密度」です。", typed as the story types it (speed 3: 0.6 UTF-16 units a frame).
// With --shot, the frame where that line has typed its first eight characters goes to a PNG file.
#include <valgrind/callgrind.h>

#include <QGuiApplication>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GlyphAtlas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextLayout.h"
#include "engine/ui/UiSystem.h"
#include "host/QtGlyphRasterizer.h"
#include "support/HeadlessGl.h"
#include "support/Png.h"
#include "support/TestHost.h"

using namespace engine;

namespace {

constexpr int kWidth = 540, kHeight = 960;

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// The first `units` UTF-16 units of a text, whole characters only (as the story cuts it).
std::string Prefix(const std::u32string& codes, int units) {
  std::string out;
  for (char32_t c : codes) {
    units -= c > 0xFFFF ? 2 : 1;
    if (units < 0) break;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

int Utf16Length(const std::u32string& codes) {
  int n = 0;
  for (char32_t c : codes) n += c > 0xFFFF ? 2 : 1;
  return n;
}

struct Label {
  const char* text;
  int fontSize;
  Vector2 position, size;
};

}  // namespace

int main(int argc, char** argv) {
  std::string shot;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--shot") shot = argv[++i];
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("ZEFRA_ASSETS", ZEFRA_SOURCE_DIR "/assets", 0);
  QGuiApplication qt(argc, argv);
  std::setlocale(LC_NUMERIC, "C");  // as the app does once the toolkit has read the environment
  std::string error;
  if (!host::QtGlyphRasterizer::FontInstalled(error)) {
    std::fprintf(stderr, "zefra-bench-text: %s\n", error.c_str());
    return 1;
  }
  host::QtGlyphRasterizer glyphs;
  test::HeadlessGl gl;
  if (!gl.Available()) {
    std::fprintf(stderr, "zefra-bench-text: no software OpenGL: %s\n", gl.Problem().c_str());
    return 1;
  }
  using FinishFn = void (*)();
  const auto finish = reinterpret_cast<FinishFn>(test::HeadlessGl::GetProcAddress("glFinish"));
  if (!finish) return std::fputs("zefra-bench-text: no glFinish\n", stderr), 1;
  test::TestHost host;
  host.runtime().platform().glyphs = &glyphs;  // before the atlas is made
  host.Start();
  host.runtime().SetScreen(kWidth, kHeight, 96);
  host.runtime().InitGraphics(&test::HeadlessGl::GetProcAddress);

  auto canvasObject = SceneObject::Create("Canvas");
  canvasObject->AddComponent<RectTransform>();
  canvasObject->AddComponent<Canvas>();
  auto scaler = canvasObject->AddComponent<CanvasScaler>();
  scaler->referenceResolution = {1080, 1920};
  scaler->matchWidthOrHeight = 0;
  auto add = [&](const Label& l) {
    auto o = SceneObject::Create("Label", &canvasObject->transform());
    auto rect = o->AddComponent<RectTransform>();
    rect->SetAnchoredPosition(l.position);
    rect->SetSizeDelta(l.size);
    auto text = o->AddComponent<Text>();
    text->fontSize = l.fontSize;
    text->SetText(l.text);
    return text;
  };
  // The home's labels, at their sizes, as the tutorial shows them.
  for (const Label& l : {Label{"2026", 30, {-300, 800}, {200, 60}}, Label{"1/1", 60, {-300, 720}, {200, 80}},
                         Label{"ログイン", 32, {-100, 800}, {200, 60}}, Label{"0", 40, {0, 720}, {100, 60}},
                         Label{"日目", 32, {100, 720}, {100, 60}}, Label{"ファンド", 38, {-400, -800}, {250, 60}},
                         Label{"シミュレーション", 38, {-150, -800}, {300, 60}},
                         Label{"ダービー", 38, {150, -800}, {250, 60}}, Label{"メニュー", 38, {400, -800}, {250, 60}}})
    add(l);
  // The message window's text and caption.
  auto caption = add({"ヌヴィア", 38, {-300, -380}, {360, 84}});
  auto message = add({"", 40, {0, -560}, {904, 260}});
  auto frame = [&] {
    host.Frame();
    host.runtime().Draw(kWidth, kHeight);
  };
  auto type = [&](const std::string& line, bool measured) {
    std::u32string codes;
    DecodeUtf8(line, codes);
    const int length = Utf16Length(codes);
    for (int up = 0, count = 0; count < length;) {
      up += 6;
      count = std::min(length, up / 10);
      const std::string shown = Prefix(codes, count);
      message->SetText(shown);
      const double start = Now();
      frame();
      if (!measured) continue;
      finish();
      const double ms = (Now() - start) * 1000;
      const std::string name = "frame " + std::to_string(up / 6) + " [" + shown + "]";
      CALLGRIND_DUMP_STATS_AT(name.c_str());
      std::printf("%s %.2f ms (atlas %d px, %d glyphs)\n", name.c_str(), ms,
                  UiSystem::Current()->Atlas().texture()->width, UiSystem::Current()->Atlas().RasterisedCount());
      if (!shot.empty() && count == 8) {
        int w = 0, h = 0;
        const auto pixels = host.runtime().ReadPixels(w, h);
        test::WritePng(shot, w, h, pixels);
      }
    }
    for (int i = 0; i < 10; ++i) frame();
  };
  frame();
  caption->SetText("ヌヴィア");
  for (const char* line : {"はじめまして！\nわたしはヌヴィア。ゼフラのファンドのことを\n一緒に学ぶ案内役です。",
                           "まずは、あなたのことを\nなんとお呼びすればいいか、教えてください。",
                           "ゆうきさん、ですね。\nすてきなお名前です。よろしくお願いします！",
                           "それでは、この画面のことを\nかんたんにご案内しますね。"})
    type(line, false);
  finish();
  CALLGRIND_START_INSTRUMENTATION;
  CALLGRIND_ZERO_STATS;
  type("ここのハートは「親密度」です。\nお話しするほど、少しずつたまっていきます。", true);
  CALLGRIND_STOP_INSTRUMENTATION;
  host.runtime().Shutdown();
  return 0;
}
