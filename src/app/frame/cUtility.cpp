/*
 * Hashes bytes with a key from the settings asset, searches the object tree upward and downward,
 * rescales positions to an aspect, and offers small colour, material and random-text helpers. The
 * recursive downward walks sit in the unnamed namespace; the public functions test for an empty
 * reference and then call them. The key is shared between threads: LoadHashKey stores it under
 * g_keyMutex and GetHashSHA256 copies it out under the same mutex. LoadHashKey has to succeed on
 * the main thread before a job hashes, since the first-use fallback reads the asset on the calling
 * thread.
 */
#include "app/frame/cUtility.h"

#include <atomic>
#include <cmath>
#include <mutex>
#include <random>
#include <stdexcept>

#include "app/frame/cSystem.h"
#include "app/frame/detail/SettingsFile.h"
#include "base/Hmac.h"
#include "engine/core/Application.h"
#include "engine/core/Asset.h"
#include "engine/core/Reflect.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"

namespace Library::Common {
namespace {

// The hash key, once read; written on the main thread, read by jobs.
std::mutex g_keyMutex;
std::string g_key;
// Set after g_key under the same lock, so true means that a non-empty key is stored.
bool g_keyLoaded = false;

// An empty list accepts every object, which turns the callers' searches into searches by name
// alone, or by position for the ByScript forms.
bool HasKinds(const engine::SceneObject& o, const std::vector<std::string>& kinds) {
  for (const auto& k : kinds)
    if (!o.GetComponent(std::string_view(k))) return false;
  return true;
}

// Null at the root, which is what ends the upward loops below.
engine::SceneObject* ParentObject(const engine::SceneObject& o) {
  engine::Transform* p = o.transform().Parent();
  return p ? &p->sceneObject() : nullptr;
}

// Each level drops one leading segment until one is left, and that one is then tried on every
// deeper level. For "A/B/C" the object and its children are not compared, and "C" is tried from
// the grandchildren down. A path without a slash can match the object itself. The walk is depth
// first: a child's whole subtree is searched before the next child.
engine::Ref<engine::SceneObject> FindChild(engine::SceneObject& o, std::string_view path) {
  const auto slash = path.find('/');
  if (slash == std::string_view::npos && o.name == path) return engine::Ref<engine::SceneObject>(&o);
  const std::string_view rest = slash == std::string_view::npos ? path : path.substr(slash + 1);
  for (engine::Transform* child : o.transform().Children())
    if (child && child->IsAlive())
      if (auto hit = FindChild(child->sceneObject(), rest)) return hit;
  return {};
}

// A match does not stop the descent, so matching objects nested inside one another are all
// collected, the outer one first.
void CollectChildren(engine::SceneObject& o, std::string_view name, const std::vector<std::string>& kinds,
                     std::vector<engine::Ref<engine::SceneObject>>& out) {
  if (o.name == name && HasKinds(o, kinds)) out.emplace_back(&o);
  for (engine::Transform* child : o.transform().Children())
    if (child && child->IsAlive()) CollectChildren(child->sceneObject(), name, kinds, out);
}

void CollectMaterials(engine::SceneObject& o, std::string_view shader,
                      std::vector<std::shared_ptr<engine::Material>>& out) {
  // The object's renderer's own materials (copies made on first use, as changing them must not
  // change every renderer that shares them), then interface graphics' materials.
  if (auto renderer = o.GetComponent<engine::RendererComponent>())
    for (const auto& m : renderer->Materials())
      if (m && m->shader == shader) out.push_back(m);
  // Nothing removes duplicates here: a material shared by two graphics is listed twice.
  for (auto& g : o.GetComponents<engine::Graphic>())
    if (g->material && g->material->shader == shader) out.push_back(g->material);
  for (engine::Transform* child : o.transform().Children())
    if (child && child->IsAlive()) CollectMaterials(child->sceneObject(), shader, out);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Searching from the start after each erase also removes a match formed by the join: "00xx"
// becomes "0x", then "". `what` must not be empty, or the loop would never end.
void RemoveAll(std::string& s, std::string_view what) {
  for (auto p = s.find(what); p != std::string::npos; p = s.find(what)) s.erase(p, what.size());
}

}  // namespace

// The asset is read before the lock is taken, so hashing jobs do not wait on loading. A failed
// read leaves a key stored earlier in place.
bool cUtility::LoadHashKey() {
  auto key = frame_detail::ReadSettingValue("Settings/GlobalSetting", SHA256_KEY_SETTING);
  std::lock_guard lock(g_keyMutex);
  if (!key || key->empty()) return false;
  g_key = *key;
  g_keyLoaded = true;
  return true;
}

std::string cUtility::GetHashSHA256(std::span<const std::uint8_t> bytes) {
  bool loaded;
  {
    // The lock covers just the flag read, because LoadHashKey below takes the same non-recursive
    // mutex and would deadlock if it were still held.
    std::lock_guard lock(g_keyMutex);
    loaded = g_keyLoaded;
  }
  if (!loaded && !LoadHashKey())
    throw std::runtime_error("the integrity key SHA256_KEY is missing from Settings/GlobalSetting");
  std::string key;
  {
    // A private copy lets the hash run outside the lock, and `k` below points into that copy.
    std::lock_guard lock(g_keyMutex);
    key = g_key;
  }
  const auto* k = reinterpret_cast<const std::uint8_t*>(key.data());
  return base::HmacSha256Hex(std::span<const std::uint8_t>(k, key.size()), bytes);
}

std::string cUtility::GetHierarchyName(const engine::Ref<engine::SceneObject>& obj) {
  if (!obj) return "";
  std::string path = obj->name;
  // Built from the leaf upward: "C", then "B/C", then "A/B/C".
  for (engine::SceneObject* p = ParentObject(*obj); p; p = ParentObject(*p)) path = p->name + "/" + path;
  return path;
}

std::string cUtility::GetHierarchyName(const engine::Ref<engine::Component>& component) {
  if (!component) return "";
  return GetHierarchyName(engine::Ref<engine::SceneObject>(&component->sceneObject()));
}

engine::Ref<engine::SceneObject> cUtility::GetChild(const engine::Ref<engine::SceneObject>& obj,
                                                    std::string_view path) {
  if (!obj) return {};
  return FindChild(*obj, path);
}

std::vector<engine::Ref<engine::SceneObject>> cUtility::GetChildren(const engine::Ref<engine::SceneObject>& obj,
                                                                    std::string_view name,
                                                                    const std::vector<std::string>& kinds) {
  std::vector<engine::Ref<engine::SceneObject>> out;
  if (obj) CollectChildren(*obj, name, kinds, out);
  return out;
}

engine::Ref<engine::SceneObject> cUtility::GetParent(const engine::Ref<engine::SceneObject>& obj, std::string_view name,
                                                     const std::vector<std::string>& kinds) {
  if (!obj) return {};
  for (engine::SceneObject* p = ParentObject(*obj); p; p = ParentObject(*p))
    if (p->name == name && HasKinds(*p, kinds)) return engine::Ref<engine::SceneObject>(p);
  return {};
}

// With an empty kind list this is simply the direct parent.
engine::Ref<engine::SceneObject> cUtility::GetParentByScript(const engine::Ref<engine::SceneObject>& obj,
                                                             const std::vector<std::string>& kinds) {
  if (!obj) return {};
  for (engine::SceneObject* p = ParentObject(*obj); p; p = ParentObject(*p))
    if (HasKinds(*p, kinds)) return engine::Ref<engine::SceneObject>(p);
  return {};
}

std::vector<engine::Ref<engine::SceneObject>> cUtility::GetParentsByScript(const engine::Ref<engine::SceneObject>& obj,
                                                                           const std::vector<std::string>& kinds) {
  std::vector<engine::Ref<engine::SceneObject>> out;
  if (!obj) return out;
  for (engine::SceneObject* p = ParentObject(*obj); p; p = ParentObject(*p))
    if (HasKinds(*p, kinds)) out.emplace_back(p);
  return out;
}

std::vector<std::shared_ptr<engine::Material>> cUtility::GetMaterialByShaderNameInChildren(
    const engine::Ref<engine::SceneObject>& obj, std::string_view shaderName) {
  std::vector<std::shared_ptr<engine::Material>> out;
  if (obj) CollectMaterials(*obj, shaderName, out);
  return out;
}

const engine::TypeInfo* cUtility::GetTypeFromName(std::string_view name) { return engine::TypeInfo::Find(name); }

engine::Vector3 cUtility::LerpVector3(engine::Vector3 a, engine::Vector3 b, float amount) {
  return engine::Vector3::Lerp(a, b, amount);
}

// A quarter sine wave from full speed to rest: t = 0 gives sin 90° = 1, t = 15 gives sin 135°,
// about 0.71, and t = 30 gives sin 180°, about 0.
engine::Vector3 cUtility::GetScrollMove(engine::Vector3 baseSpeed, int t) {
  if (t < 0 || t > SCROLL_BASE_FRAME) return {};
  const float degrees = 90.0f + 90.0f * static_cast<float>(t) / SCROLL_BASE_FRAME;
  return baseSpeed * std::sin(degrees * engine::kDegToRad);
}

// With height 10, aspect 16:9 and reference 1920 × 1080, the position (960, 540) gives x = 1 × (5
// / 9 × 16), about 8.89, and y = 5. The guard also keeps every divisor below from being zero; z
// passes through unchanged.
engine::Vector3 cUtility::ConvertAspectFromHeight(engine::Vector3 position, float height, Size aspect, Size reference) {
  if (aspect.IsEmpty() || aspect.h() == 0 || reference.w() == 0 || reference.h() == 0) return {};
  const float half = height / 2;
  const float w = static_cast<float>(aspect.w()), h = static_cast<float>(aspect.h());
  const float W = static_cast<float>(reference.w()), H = static_cast<float>(reference.h());
  return {position.x / (W / 2) * (half / h * w), half * position.y / (H / 2), position.z};
}

// Divides by the full screen size, not half of it as the height form does: with width 16, aspect
// 16:9 and screen 1920 × 1080, (960, 540) gives (8, 4.5).
engine::Vector3 cUtility::ConvertAspectFromWidth(engine::Vector3 position, float width, Size aspect, Size screen) {
  if (aspect.IsEmpty() || aspect.w() == 0 || screen.w() == 0 || screen.h() == 0) return {};
  const float w = static_cast<float>(aspect.w()), h = static_cast<float>(aspect.h());
  const float SW = static_cast<float>(screen.w()), SH = static_cast<float>(screen.h());
  return {position.x / SW * width, h * (position.y / SH * width / w), position.z};
}

engine::Vector3 cUtility::ConvertAspectFromHeight(engine::Vector3 position, float height) {
  return ConvertAspectFromHeight(position, height, cSystem::GetAspect(), cSystem::GetScreenSize());
}

engine::Vector3 cUtility::ConvertAspectFromWidth(engine::Vector3 position, float width) {
  return ConvertAspectFromWidth(position, width, cSystem::GetAspect(),
                                Size{engine::Screen::Width(), engine::Screen::Height()});
}

void cUtility::SetGrayscale(const engine::Ref<engine::Image>& image, bool flag) {
  if (!image) return;
  image->material =
      flag ? engine::Resources::Load<engine::Material>("Material/2D/Grayscale/2D_Grayscale_Transparent") : nullptr;
  // The material is assigned directly, so the image is marked dirty afterwards.
  image->SetDirty();
}

engine::Color cUtility::HexToColor(std::string_view text) {
  std::string s(text);
  RemoveAll(s, "0x");
  RemoveAll(s, "#");
  if (s.size() < 6) throw std::invalid_argument("a colour needs at least 6 hexadecimal digits: " + std::string(text));
  // Checking every digit here means `pair` never meets HexDigit's -1. The prefix removal is
  // case-sensitive, so "0X" ends up here and throws.
  for (char c : s)
    if (HexDigit(c) < 0) throw std::invalid_argument("not a hexadecimal colour: " + std::string(text));
  // "#FF8000" gives 255 / 255 = 1, 128 / 255, about 0.5, and 0. Alpha is read only when exactly
  // eight digits remain.
  auto pair = [&](std::size_t at) { return static_cast<float>(HexDigit(s[at]) * 16 + HexDigit(s[at + 1])) / 255.0f; };
  return {pair(0), pair(2), pair(4), s.size() == 8 ? pair(6) : 1.0f};
}

std::string cUtility::RandomString(int length) {
  static constexpr std::string_view kChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  // Seeded once and shared by all calls without a lock, so calls must not overlap on different
  // threads.
  static std::mt19937 generator{std::random_device{}()};
  // Both bounds are inclusive, hence the minus one: 62 characters give indices 0 to 61. A length
  // of zero or less yields "".
  std::uniform_int_distribution<std::size_t> pick(0, kChars.size() - 1);
  std::string out;
  for (int i = 0; i < length; ++i) out += kChars[pick(generator)];
  return out;
}

}  // namespace Library::Common
