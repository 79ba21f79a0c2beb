#pragma once
// The app's shared page flags (a page shows, is ready, has closed, the hand-off, the date change,
// the page host and kind) back at their start values, for tests of pages and of popups over them.
#include "app/frame/cSystem.h"

namespace test {

inline void ResetPageFlags() {
  cSystem::m_WebViewEnable = cSystem::m_WebViewOpenOk = cSystem::m_WebViewCloseOk = false;
  cSystem::m_WebViewCloseNext = cSystem::m_WebViewError = 0;
  cSystem::m_OnChangeDate = false;
  cSystem::m_WavViewObj = nullptr;
  cSystem::m_WebViewType = cSystem::eWebViewlType::news;
}

}  // namespace test
