#pragma once
#include <string>
// The one page at /webview/: a sample of every view the app opens, speaking the app's page bridge.
// The news view lists the server's news (GetNewsInfo) and marks them read (putReadNewsUpdate); the
// points view shows the user's balance (getInfo). Both find the server at ../api/ beside the page.
// Not ready: the page never reports itself ready (a page the app gives up on).
std::string WebViewPage(bool ready = true);
