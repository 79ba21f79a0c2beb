#pragma once
// The app's own version and dotted-version comparison. Parts are compared as integers (a part
// that is not a 32-bit integer counts 0), up to the shorter version. Stateless.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class cVersionCheck {
 public:
  static constexpr int VERSION_NEW = 1;   // the checked version is newer
  static constexpr int VERSION_NOW = 0;   // equal, or not comparable
  static constexpr int VERSION_OLD = -1;  // the checked version is older

  static std::string GetAppShortVersion();  // "1.0.0"
  static std::string GetAppVersion();       // the build number as text
  // Nothing for an absent or empty version; else the parts split at every "." (empty parts kept).
  static std::optional<std::vector<std::string>> ConvertCompareInteger(const std::optional<std::string>& version);
  // The part as a 32-bit integer; 0 when it is not one (never overflows).
  static int PartValue(std::string_view part);
  static int CheckVersion(const std::optional<std::string>& checked);
  static int CheckVersionTarget(const std::optional<std::string>& target, const std::optional<std::string>& checked);
  static bool CheckLatestVersion(const std::optional<std::string>& checked) {
    return CheckVersion(checked) == VERSION_NEW;
  }
};

// A wrapper of an outside video-sharing service that this app does not use: every operation does
// nothing.
class cLobiManagerManager {
 public:
  class cLobiRecord {
   public:
    explicit cLobiRecord(std::string name) : m_Name(std::move(name)) {}
    bool IsCaptuaring() const { return false; }
    bool CanRecording() const { return false; }
    void StartCapturing() {}
    void StopCapturing() {}
    void Share(const std::string&, const std::string&) {}
    void ShowHome() {}
    void OnDismissingPostVideoView(const std::string&) {}

   private:
    std::string m_Name;
  };
};
