// Page messages: the input is a run of messages separated by NUL bytes, handed to the web-view
// controllers as a page would send them, one frame between messages. Any text is handled or
// ignored, never logged as an error: only web and mail addresses reach the device browser, and
// every value written into a script stays inside its string.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/frame/cSystem.h"
#include "app/scenes/cWebViewController.h"
#include "engine/core/SceneObject.h"
#include "fuzz/FuzzHost.h"

namespace {

struct PageView : engine::WebView {
  static inline Callbacks callbacks;
  void SetCallbacks(Callbacks c) override { callbacks = std::move(c); }
  void SetUserAgent(const std::string&) override {}
  void SetTransparent(bool) override {}
  void Load(const std::string&) override {}
  void RunScript(const std::string&, std::function<void(const std::string&)>) override {}
  void SetMargins(int, int, int, int) override {}
  void SetVisible(bool visible) override { visible_ = visible; }
  bool Visible() const override { return visible_; }
  bool visible_ = false;
};

bool Openable(const std::string& url) {
  auto starts = [&](std::string_view prefix) {
    if (url.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
    return true;
  };
  return starts("https://") || starts("http://") || starts("mailto:");
}

// The escaped value holds no quote, line break, "<" or line separator that could end its string.
void CheckEscaped(std::string_view value) {
  const std::string escaped = WebViewBridge::EscapeJsString(value);
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    const auto c = static_cast<unsigned char>(escaped[i]);
    if (c == '\\') {
      ++i;
      continue;
    }
    if (c == '\'' || c == '"' || c == '<' || c == '>' || c < 0x20 || c == 0x7F) std::abort();
  }
  if (escaped.find("\xE2\x80\xA8") != std::string::npos || escaped.find("\xE2\x80\xA9") != std::string::npos)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto& host = fuzz::Host();
  host.services().webViews = [] { return std::make_unique<PageView>(); };
  host.services().openedUrls.clear();
  cSystem::m_WebViewEnable = cSystem::m_WebViewOpenOk = cSystem::m_WebViewCloseOk = false;
  cSystem::m_WebViewCloseNext = cSystem::m_WebViewError = 0;
  cSystem::m_OnChangeDate = false;

  std::vector<std::string> messages(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0)
      messages.emplace_back();
    else
      messages.back() += static_cast<char>(data[i]);
  }
  const long long errorsBefore = host.ErrorsSoFar();
  auto page = engine::SceneObject::Create("Page");
  auto controller = page->AddComponent<cWebViewController2>();
  controller->Show("https://localhost/page");
  auto older = engine::SceneObject::Create("OlderPage")->AddComponent<cWebViewController>();
  for (const auto& message : messages) {
    const auto parsed = WebViewBridge::Parse(message);
    if (parsed.kind == WebViewBridge::eMessage::OpenUrl ? !Openable(parsed.url) : !parsed.url.empty()) std::abort();
    CheckEscaped(message);
    cSystem::m_nowtime = message;
    (void)WebViewBridge::OpenViewScript(message, message, message);
    if (PageView::callbacks.message) PageView::callbacks.message(message);
    if (older) older->CallFromJS(message);
    host.Frame();
  }
  for (const auto& url : host.services().openedUrls)
    if (!Openable(url)) std::abort();
  // Handled or ignored: no page text makes the app log an error.
  if (host.ErrorsSoFar() != errorsBefore) std::abort();
  if (page) engine::Object::Destroy(page.get());
  if (older) engine::Object::Destroy(&older->sceneObject());
  host.Frame();
  PageView::callbacks = {};
  return 0;
}
