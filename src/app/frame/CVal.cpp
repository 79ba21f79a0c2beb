/*
 * Fills the server endpoints and links from one build-time address and moves the slots in use
 * between environments. UseServer replaces the whole set with another server, while
 * SwitchEnvironment copies one environment's pair into URL and URL_RESOURCE. The slots are
 * separate strings, not references, so a changed base reaches the slots in use only through one of
 * these two calls. The OS lookups at the end share no state with the rest.
 */
#include "app/frame/CVal.h"

#ifndef ZEFRA_DEFAULT_SERVER
#define ZEFRA_DEFAULT_SERVER "https://localhost:8443"
#endif

namespace {
// One server stands for every environment in this build; a deployment sets the CMake variable.
const std::string kServer = ZEFRA_DEFAULT_SERVER;
}  // namespace

// Statics in one file are initialised from top to bottom, so kServer must stay above these lines
// and each source string above its copy.
std::string CVal::URL_BASE_URL_ = kServer;
std::string CVal::URL_DEV = URL_BASE_URL_;
std::string CVal::URL_DEV_RESOURCE = URL_BASE_URL_;
std::string CVal::URL_STG = URL_BASE_URL_;
std::string CVal::URL_STG_RESOURCE = URL_BASE_URL_;
std::string CVal::URL_EXM = kServer;
std::string CVal::URL_EXM_RESOURCE = kServer;
std::string CVal::URL_REL = kServer;
std::string CVal::URL_REL_RESOURCE = kServer;
std::string CVal::URL_RVW = URL_EXM;
std::string CVal::URL_RVW_RESOURCE = URL_EXM_RESOURCE;

std::string CVal::URL = URL_REL;
std::string CVal::URL_RESOURCE = URL_REL_RESOURCE;
std::string CVal::URL_BASE_URL;
std::string CVal::WV_BASE_URL = URL + "/webview/";

std::string CVal::WEB_OFFICIAL = kServer + "/site/";
std::string CVal::WEB_STORE = kServer + "/store/zefra";
std::string CVal::WEB_MORVO = kServer + "/firm/";
std::string CVal::WEB_TORLA = kServer + "/media/?utm_source=app&utm_medium=referral&utm_campaign=zefra_app";

void CVal::UseServer(const std::string& base) {
  if (base.empty()) return;
  URL_BASE_URL_ = URL_DEV = URL_DEV_RESOURCE = URL_STG = URL_STG_RESOURCE = base;
  URL_EXM = URL_EXM_RESOURCE = URL_REL = URL_REL_RESOURCE = base;
  URL_RVW = URL_EXM;
  URL_RVW_RESOURCE = URL_EXM_RESOURCE;
  // The slots in use return to the release pair, which undoes an earlier SwitchEnvironment.
  // URL_BASE_URL is not touched, so a base announced by the server still wins in ResourceDomain.
  URL = URL_REL;
  URL_RESOURCE = URL_REL_RESOURCE;
  WV_BASE_URL = URL + "/webview/";
  WEB_OFFICIAL = base + "/site/";
  WEB_STORE = base + "/store/zefra";
  WEB_MORVO = base + "/firm/";
  WEB_TORLA = base + "/media/?utm_source=app&utm_medium=referral&utm_campaign=zefra_app";
}

void CVal::SwitchEnvironment(eEnvironment environment) {
  switch (environment) {
    case eEnvironment::Development:
      URL = URL_DEV;
      URL_RESOURCE = URL_DEV_RESOURCE;
      break;
    case eEnvironment::Staging:
      URL = URL_STG;
      URL_RESOURCE = URL_STG_RESOURCE;
      break;
    case eEnvironment::Examination:
      URL = URL_EXM;
      URL_RESOURCE = URL_EXM_RESOURCE;
      break;
    case eEnvironment::Release:
      URL = URL_REL;
      URL_RESOURCE = URL_REL_RESOURCE;
      break;
  }
  WV_BASE_URL = URL + "/webview/";
}

// An environment switch does not clear URL_BASE_URL, so once that is set the answer stays the same
// in every environment.
const std::string& CVal::ResourceDomain() { return URL_BASE_URL.empty() ? URL_RESOURCE : URL_BASE_URL; }

AVal::OS ToVal::OS(const char* platformName) {
  // A string_view must not be built from a null pointer, so null is answered before the other
  // overload is called.
  return platformName ? OS(std::string_view(platformName)) : AVal::OS::None;
}

AVal::OS ToVal::OS(std::string_view platformName) {
  if (platformName == APPLICATION::PLATFORM_Android) return AVal::OS::Android;
  if (platformName == APPLICATION::PLATFORM_iOS) return AVal::OS::iOS;
  if (platformName == APPLICATION::PLATFORM_Switch) return AVal::OS::Switch;
  return AVal::OS::None;
}
