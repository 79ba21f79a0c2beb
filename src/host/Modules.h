#pragma once
// The parts of the host that the first frame does not need live in libraries of their own, loaded
// when they are first used: the web view (libzefra_web.so), whose browser engine is most of the
// app's libraries and a good part of its memory, with the first page; the sound output
// (libzefra_sound.so) with the first sound. Both libraries lie beside libzefra_host.so.
//
// Main thread only. A library that cannot be loaded is logged once and reported as null: no page
// shows, and sounds play on in silence.
#include <QList>
#include <QSslCertificate>
#include <memory>

#include "engine/platform/Platform.h"

class QWidget;

namespace host {

// What libzefra_web.so offers (QtWebView.h has the rules of its views).
struct WebModule {
  // A view laid over `window`, which must outlive it or take its browser widget with it.
  std::unique_ptr<engine::WebView> (*create)(QWidget* window, QList<QSslCertificate> extraAuthorities);
  // Whether the page of any view is starting.
  bool (*pageStarting)();
  // The newest view that shows a page at its loaded origin; null when there is none.
  engine::WebView* (*shown)();
};

// What libzefra_sound.so offers.
struct SoundModule {
  std::unique_ptr<engine::SoundOutput> (*create)();
};

// Loads the library on the first call; its entry points, or null when it cannot be loaded.
const WebModule* LoadWebModule();
const SoundModule* LoadSoundModule();

// The web library's entry points once something loaded it; null before, without loading it.
const WebModule* LoadedWebModule();

// A sound output that loads the sound library when the engine first starts it.
class LazySoundOutput final : public engine::SoundOutput {
 public:
  bool Start(int sampleRate, std::function<void(float* frames, int count)> pull) override;
  void Stop() override;

 private:
  std::unique_ptr<engine::SoundOutput> output_;
};

}  // namespace host
