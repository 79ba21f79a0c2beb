#pragma once
#include <string>
// The one page at /webview/: a sample of every view the app opens, speaking the app's page bridge.
std::string WebViewPage();
