#pragma once
#include <string>
// The one page at /webview/: a sample of every view the app opens, speaking the app's page bridge.
// Not ready: the page never reports itself ready (a page the app gives up on).
std::string WebViewPage(bool ready = true);
