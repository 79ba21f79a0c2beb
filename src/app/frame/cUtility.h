#pragma once
// General helpers: the save data's integrity hash, hierarchy searches, vector and aspect conversions
// and small conveniences. Main thread, except GetHashSHA256 (any thread once the key is loaded).
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/frame/Geometry.h"
#include "engine/core/Math.h"
#include "engine/core/SceneObject.h"

namespace engine {
class Image;
class Material;
class TypeInfo;
class Renderer;
class Graphic;
}  // namespace engine

class cBehaviourEx;
class cFade;

namespace Library::Common {

struct cUtility {
  // Frames of the scroll deceleration curve.
  static constexpr int SCROLL_BASE_FRAME = 30;

  // ---- Shared connection-error popups (defined with the scenes, in scenes/cUtility_Connect.cpp) ----
  // UniqueKey of the expired-session and the update-required popups, each shown once at a time.
  static constexpr std::string_view POPUP_SESSION_ERROR_KEY = "POPUP_SESSION_ERROR";
  static constexpr std::string_view POPUP_UPGRADE_ERROR_KEY = "POPUP_UPGRADE_ERROR";
  // UniqueKey of the content retry popup. One retry retries every failed load, so one popup stands
  // for all the failures that come while it shows (a full disk fails each transfer still running).
  static constexpr std::string_view POPUP_CONTENT_ERROR_KEY = "POPUP_CONTENT_ERROR";
  // Called inside an observer callback with the notifying subject; they read its queued messages
  // and keep no state of their own. The popups come from the current scene's general-purpose
  // factory; buttons: retry re-sends (API client or package manager) and resumes the transfer queue,
  // title clears the requests, resumes the queue and sends "TO_TITLE" / "SERVER_ERROR" to the current
  // scene's machine, OK sends "BACK", quit quits.
  //
  // The package check, then the API check. False when the package check opened its retry popup:
  // the caller stops handling the notification.
  static bool CheckNotifyConnectError(const engine::Ref<cBehaviourEx>& subject, const engine::Ref<cFade>& fade_object,
                                      bool is_maintenance);
  // For a content-package manager's notification: the first network or time-out failure opens the
  // content retry popup (none while one is open: its retry covers this failure too) and answers
  // false; anything else answers true.
  static bool CheckNotifyContentPackageConnectError(const engine::Ref<cBehaviourEx>& subject);
  // For the API client's notification: every failure message opens its popup (network, time-out,
  // system error, server error; the session and update popups only when not already showing); the
  // maintenance code fades the scene out (navy, 0.1 s) and loads "Maintenance", unless this is the
  // maintenance scene. Always true.
  static bool CheckNotifyServerConnectError(const engine::Ref<cBehaviourEx>& subject,
                                            const engine::Ref<cFade>& fade_object, bool is_maintenance);
  // The content retry popup for a load that failed outside the package manager (the home's character
  // model): its retry (and its close mark, as on every popup with a left button) calls `retry`, its
  // title button leads to the title as the package popup's does. Nothing when a content retry popup
  // shows already.
  static void OpenContentErrorPopup(std::function<void()> retry);

  // ---- Integrity hash ----
  // Key of the hash in "Settings/GlobalSetting".
  static constexpr std::string_view SHA256_KEY_SETTING = "SHA256_KEY";
  // Reads the key from the settings asset on the main thread; the root object calls it at start-up so
  // that jobs can hash. False when the asset or the key is missing.
  static bool LoadHashKey();
  // HMAC-SHA256 of the bytes under the key, as 64 upper-case hexadecimal digits. Loads the key on
  // first use when LoadHashKey has not run; throws std::runtime_error when there is no key (a save
  // must never be written with a hash nobody can check).
  static std::string GetHashSHA256(std::span<const std::uint8_t> bytes);

  // ---- Hierarchy searches; component kinds are type names ----
  // "A/B/C" from the root down; "" for nothing.
  static std::string GetHierarchyName(const engine::Ref<engine::SceneObject>& obj);
  static std::string GetHierarchyName(const engine::Ref<engine::Component>& component);
  // Only the path's last segment is compared; the earlier ones count levels.
  static engine::Ref<engine::SceneObject> GetChild(const engine::Ref<engine::SceneObject>& obj, std::string_view path);
  // Every object of the subtree (the object first, then each child's subtree) named `name` with
  // every listed kind.
  static std::vector<engine::Ref<engine::SceneObject>> GetChildren(const engine::Ref<engine::SceneObject>& obj,
                                                                   std::string_view name,
                                                                   const std::vector<std::string>& kinds);
  // The nearest ancestor (not the object) named `name` with every listed kind.
  static engine::Ref<engine::SceneObject> GetParent(const engine::Ref<engine::SceneObject>& obj, std::string_view name,
                                                    const std::vector<std::string>& kinds);
  static engine::Ref<engine::SceneObject> GetParentByScript(const engine::Ref<engine::SceneObject>& obj,
                                                            const std::vector<std::string>& kinds);
  // Nearest first.
  static std::vector<engine::Ref<engine::SceneObject>> GetParentsByScript(const engine::Ref<engine::SceneObject>& obj,
                                                                          const std::vector<std::string>& kinds);
  // The materials of the object's graphics whose shader is named `shaderName`, then those of each
  // child's subtree.
  static std::vector<std::shared_ptr<engine::Material>> GetMaterialByShaderNameInChildren(
      const engine::Ref<engine::SceneObject>& obj, std::string_view shaderName);
  // A registered type by its exact name; null when none.
  static const engine::TypeInfo* GetTypeFromName(std::string_view name);

  // ---- Vectors and screen ----
  // Component-wise, amount clamped to 0..1.
  static engine::Vector3 LerpVector3(engine::Vector3 a, engine::Vector3 b, float amount);
  // baseSpeed × sin(90° + 90° × t / 30) for 0 <= t <= 30, else zero.
  static engine::Vector3 GetScrollMove(engine::Vector3 baseSpeed, int t);
  // From the reference aspect (w : h) and reference size (W × H): x' = x / (W/2) × (height/2 / h × w),
  // y' = height/2 × y / (H/2). Zero when the aspect is empty.
  static engine::Vector3 ConvertAspectFromHeight(engine::Vector3 position, float height, Size aspect, Size reference);
  // With the actual screen size (SW × SH): x' = x / SW × width, y' = h × (y / SH × width / w).
  static engine::Vector3 ConvertAspectFromWidth(engine::Vector3 position, float width, Size aspect, Size screen);
  // The same with the root object's reference aspect and size, and the actual screen.
  static engine::Vector3 ConvertAspectFromHeight(engine::Vector3 position, float height);
  static engine::Vector3 ConvertAspectFromWidth(engine::Vector3 position, float width);

  // ---- Other ----
  // Calls `registering` once for each present callback, in order.
  template <class Callback>
  static void SetEventAction(const std::function<void(const Callback&)>& registering,
                             const std::vector<Callback>& callbacks) {
    if (!registering) return;
    for (const auto& c : callbacks)
      if (c) registering(c);
  }
  // true: the built-in grayscale material; false: the default material again.
  static void SetGrayscale(const engine::Ref<engine::Image>& image, bool flag);
  // "#RRGGBB", "0xRRGGBBAA", "RRGGBB"... (alpha 255 without digits 7-8). Throws std::invalid_argument
  // for fewer than 6 digits or a non-hexadecimal digit.
  static engine::Color HexToColor(std::string_view text);
  // `length` characters of A-Z, a-z, 0-9 drawn uniformly.
  static std::string RandomString(int length);
  // Resizes to `length`, keeping the elements that fit (a missing array is an empty one).
  template <class T>
  static void FixedArray(std::vector<T>& array, std::size_t length) {
    if (array.size() != length) array.resize(length);
  }
  // Kept for callers; shaders are never re-attached on this platform.
  static void ReattachRendererShader(const engine::Ref<engine::SceneObject>&, bool, bool) {}
  static void ReattachRendererShader(const engine::Ref<engine::Component>&, bool, bool) {}
  static void ReattachGraphicShader(const engine::Ref<engine::SceneObject>&, bool, bool) {}
  static void ReattachGraphicShader(const engine::Ref<engine::Component>&, bool, bool) {}
  static void ReattachRendererShader_Sub(const std::vector<engine::Ref<engine::Component>>&, bool, bool) {}
  static void ReattachGraphicShader_Sub(const std::vector<engine::Ref<engine::Graphic>>&, bool, bool) {}
};

}  // namespace Library::Common
