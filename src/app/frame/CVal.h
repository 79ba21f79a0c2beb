#pragma once
// Compiled-in server endpoints and links, the environment switch, and the platform names.
//
// Every base is a secure origin without a trailing slash. The hosts come from the build (CMake's
// ZEFRA_DEFAULT_SERVER): every environment points at that server unless the build says otherwise.
// URL, URL_RESOURCE, URL_BASE_URL and WV_BASE_URL change at run time (main thread only); the rest
// change only through UseServer, once at start-up before the first scene.
#include <string>
#include <string_view>

struct CVal {
  static std::string URL_BASE_URL_;  // the development server; development and staging use it
  static std::string URL_DEV;
  static std::string URL_DEV_RESOURCE;
  static std::string URL_STG;
  static std::string URL_STG_RESOURCE;
  static std::string URL_EXM;
  static std::string URL_EXM_RESOURCE;
  static std::string URL_REL;
  static std::string URL_REL_RESOURCE;
  static std::string URL_RVW;  // review: selected only by the app-version reply
  static std::string URL_RVW_RESOURCE;

  static std::string URL;           // the API base in use; URL_REL at start
  static std::string URL_RESOURCE;  // the resource base in use; URL_REL_RESOURCE at start
  // Resource base announced by the server; when not empty it replaces URL_RESOURCE for resources
  // and content packages.
  static std::string URL_BASE_URL;
  static std::string WV_BASE_URL;  // URL + "/webview/", recomputed at each environment switch

  static std::string WEB_OFFICIAL;
  static std::string WEB_STORE;
  static std::string WEB_MORVO;
  static std::string WEB_TORLA;  // with the campaign query

  // Points every environment's pair, the review pair, the links and the slots in use at one server
  // (the --server option); an empty base changes nothing.
  static void UseServer(const std::string& base);

  enum class eEnvironment { Development, Staging, Examination, Release };
  // The logo scene's environment buttons: URL and URL_RESOURCE become the environment's pair and
  // WV_BASE_URL is recomputed. (The review pair is not one of these.)
  static void SwitchEnvironment(eEnvironment environment);
  // The resource domain the API client's domain set-up uses: URL_BASE_URL when set, else URL_RESOURCE.
  static const std::string& ResourceDomain();
};

// Platform names; the content packages' platform folder and the dependency manifest are named by
// `platform`, which is "Android" in this build whatever the host.
struct APPLICATION {
  static constexpr std::string_view PLATFORM_Android = "Android";
  static constexpr std::string_view PLATFORM_iOS = "iOS";
  static constexpr std::string_view PLATFORM_Standalone = "Standalone";
  static constexpr std::string_view PLATFORM_None = "None";
  static constexpr std::string_view PLATFORM_Switch = "Switch";
  static std::string_view platform() { return PLATFORM_Android; }
};

struct AVal {
  enum class OS : int { None = 0, Android = 1, iOS = 2, Switch = 3, Max = 4 };
};

struct ToVal {
  // Exact, case-sensitive: "Android" 1, "iOS" 2, "Switch" 3; anything else (and null) 0.
  static AVal::OS OS(const char* platformName);
  static AVal::OS OS(std::string_view platformName);
};
