// libzefra_web.so's entry point (host/Modules.h).
#include "host/Modules.h"
#include "host/QtWebView.h"

extern "C" __attribute__((visibility("default"))) const host::WebModule* zefra_web_module() {
  // Built once, on the first call, and every call returns the same table, so its address can be
  // kept for as long as the library stays loaded.
  static const host::WebModule module{
      [](QWidget* window, QList<QSslCertificate> extraAuthorities) -> std::unique_ptr<engine::WebView> {
        return std::make_unique<host::QtWebView>(window, std::move(extraAuthorities));
      },
      &host::QtWebView::PageStarting,
      []() -> engine::WebView* { return host::QtWebView::Shown(); },
  };
  return &module;
}
