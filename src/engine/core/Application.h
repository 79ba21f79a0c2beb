#pragma once
// The app as the host sees it, and device information.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class Reachability { None = 0, CarrierData = 1, LocalArea = 2 };

struct Application {
  static bool IsDevelopmentBuild();
  static std::string Version();             // the app's version, "1.0.0"
  static std::string PersistentDataPath();  // ends without "/"
  static std::string TemporaryCachePath();
  static std::string SystemLanguage();  // "Japanese", "English", ...
  static std::string Platform();        // the host's platform name
  static Reachability InternetReachability();
  // Screen sleep: -1 never sleep, -2 the system setting.
  static int SleepTimeout();
  static void SetSleepTimeout(int value);
  static void Quit();
  static bool IsQuitting();
  static void OpenURL(std::string_view url);  // external browser or mail program
  static void CollectGarbage();               // frees dead objects' memory and unreferenced assets now
  static long long CollectionCount();         // CollectGarbage calls since the process started
  static void RunOnUiThread(std::function<void()> work);
  // A call to the phone platform (platform_call in engine/platform/Platform.h); nothing when the host
  // has no services or does not know the call.
  static std::optional<std::string> PlatformCall(std::string_view target, std::string_view method,
                                                 const std::vector<std::string>& args = {});
};

struct Screen {
  static int Width();  // pixels of the drawing surface
  static int Height();
  static float Dpi();
};

struct DeviceInfo {
  static std::string Model();
  static std::string OperatingSystem();
  static std::string UniqueIdentifier();
  static long long SystemMemoryMegabytes();
  static long long UsedMemoryBytes();  // this process, for the debug tools
};

}  // namespace engine
