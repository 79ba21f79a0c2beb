/*
 * Finds transforms by path, lists descendants, sets layers, destroys held objects and writes
 * numbers into text labels. The scene object lookups turn their receiver into a transform and pass
 * it to TransformExt, and a null receiver stays null all the way through. Descendant lists come
 * from one recursive walk that gathers raw pointers, which the public methods wrap in Ref before
 * returning. For labels, Text calls Format, which leaves the rounding to FixedHalfAway.
 */
#include "app/frame/SceneObjectExt.h"

#include <charconv>
#include <cmath>

#include "app/frame/detail/SettingsFile.h"
#include "base/NumberFormat.h"
#include "engine/core/Log.h"
#include "engine/ui/Text.h"

using engine::Ref;

namespace {
// Adds each parent before its own children and leaves out t itself. Without includeInactive, an
// inactive child is skipped with everything below it, even descendants that are active themselves.
// The state of t is not looked at.
void CollectTransforms(engine::Transform& t, bool includeInactive, std::vector<engine::Transform*>& out) {
  for (engine::Transform* child : t.Children()) {
    if (!child || !child->IsAlive()) continue;
    if (!includeInactive && !child->sceneObject().ActiveSelf()) continue;
    out.push_back(child);
    CollectTransforms(*child, includeInactive, out);
  }
}

// A relative path proper: each name a direct child of the one before; among children of the same
// name the first that leads on wins. (The engine's own Find also searches below each name.)
engine::Transform* FindPath(const engine::Transform& from, std::string_view path) {
  const std::size_t slash = path.find('/');
  const std::string_view head = path.substr(0, slash);
  const std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  // Empty names are skipped, so "/a//b" works like "a/b"; a path with no name at all gives null. A
  // trailing slash does no harm either: "a/" returns the child a.
  if (head.empty()) return rest.empty() ? nullptr : FindPath(from, rest);
  for (engine::Transform* child : from.Children()) {
    if (!child || !child->IsAlive() || child->sceneObject().name != head) continue;
    if (rest.empty()) return child;
    // A dead end goes on to the next child of the same name: with two children "a" of which only
    // the second holds "b", "a/b" still finds it.
    if (engine::Transform* hit = FindPath(*child, rest)) return hit;
  }
  return nullptr;
}

// `value` (not negative) with exactly `decimals` decimals, rounded half away from zero on the
// value's shortest decimal form, as number formats show it: 2.5 gives "3" and 1.005 "1.01" (a
// correctly rounded binary value would give "2" and "1.00").
std::string FixedHalfAway(double value, int decimals) {
  // Large enough for any finite double in fixed notation: at most 309 digits before the point, or
  // somewhat over 320 after it.
  char buffer[400];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  std::string text(buffer, r.ptr);
  const std::size_t dot = text.find('.');
  std::string digits = text.substr(0, dot);
  std::string fraction = dot == std::string::npos ? std::string() : text.substr(dot + 1);
  // The first dropped digit alone decides. For 1.005 with 2 decimals the fraction "005" has '5' at
  // index 2, so "100" is raised to "101" and shown as "1.01".
  const bool up = static_cast<int>(fraction.size()) > decimals && fraction[static_cast<std::size_t>(decimals)] >= '5';
  fraction.resize(static_cast<std::size_t>(decimals), '0');
  digits += fraction;
  if (up) {
    // The carry runs through the nines across the decimal point: 9.995 with 2 decimals gives
    // "999", then "000", then "1000", shown as "10.00".
    std::size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    if (i == 0)
      digits.insert(0, "1");
    else
      ++digits[i - 1];
  }
  // Counted from the end, because a carry may have added a digit in front.
  const std::size_t whole = digits.size() - static_cast<std::size_t>(decimals);
  return decimals > 0 ? digits.substr(0, whole) + "." + digits.substr(whole) : digits;
}

// Recurses through all living children, active or not.
void SetLayers(engine::SceneObject& o, int layer) {
  o.layer = layer;
  for (engine::Transform* child : o.transform().Children())
    if (child && child->IsAlive()) SetLayers(child->sceneObject(), layer);
}
}  // namespace

// ---- TransformExt ----

Ref<engine::Transform> TransformExt::Child(const Ref<engine::Transform>& ths, std::string_view key) {
  // The whole key is tried again from every transform visited, so "a/b" may begin at any depth.
  // One child's entire subtree is searched before the next child, so a deep match in an earlier
  // child wins over a shallow one in a later child.
  if (!ths) return {};
  if (engine::Transform* hit = FindPath(*ths, key)) return Ref<engine::Transform>(hit);
  for (engine::Transform* child : ths->Children())
    if (child && child->IsAlive())
      if (auto hit = Child(Ref<engine::Transform>(child), key)) return hit;
  return {};
}

Ref<engine::Component> TransformExt::GetComponentInChild(const Ref<engine::Transform>& ths, std::string_view pth,
                                                         const engine::TypeInfo& type) {
  auto child = Child(ths, pth);
  return child ? child->sceneObject().GetComponent(type) : Ref<engine::Component>();
}

// The position is read and written back whole, so the other two axes keep their values; the Y and
// Z versions work the same way.
void TransformExt::SetLocalPositionX(const Ref<engine::Transform>& ths, float x) {
  if (!ths) return;
  auto p = ths->LocalPosition();
  p.x = x;
  ths->SetLocalPosition(p);
}
void TransformExt::SetLocalPositionY(const Ref<engine::Transform>& ths, float y) {
  if (!ths) return;
  auto p = ths->LocalPosition();
  p.y = y;
  ths->SetLocalPosition(p);
}
void TransformExt::SetLocalPositionZ(const Ref<engine::Transform>& ths, float z) {
  if (!ths) return;
  auto p = ths->LocalPosition();
  p.z = z;
  ths->SetLocalPosition(p);
}

// ---- SceneObjectExt ----

Ref<engine::SceneObject> SceneObjectExt::Child(const Ref<engine::SceneObject>& ths, std::string_view key) {
  auto t = TransformExt::Child(TransformOf(ths), key);
  return t ? Ref<engine::SceneObject>(&t->sceneObject()) : Ref<engine::SceneObject>();
}

Ref<engine::Component> SceneObjectExt::GetComponentInChild(const Ref<engine::SceneObject>& ths, std::string_view pth,
                                                           const engine::TypeInfo& type) {
  return TransformExt::GetComponentInChild(TransformOf(ths), pth, type);
}

// Objects below an inactive child are left out, but ths may itself be inactive and its active
// children are still listed.
std::vector<Ref<engine::SceneObject>> SceneObjectExt::AllChildren(const Ref<engine::SceneObject>& ths) {
  std::vector<Ref<engine::SceneObject>> out;
  if (!ths) return out;
  std::vector<engine::Transform*> all;
  CollectTransforms(ths->transform(), false, all);
  for (auto* t : all) out.emplace_back(&t->sceneObject());
  return out;
}

void SceneObjectExt::ChangeLayers(const Ref<engine::SceneObject>& ths, int layer) {
  if (ths) SetLayers(*ths, layer);
}

void SceneObjectExt::ChangeLayers(const Ref<engine::SceneObject>& ths, std::string_view name) {
  if (!ths) return;
  // A missing entry, a value that is not an integer and one outside 0 to 31 all end in the same
  // warning, before any layer is touched.
  auto number = frame_detail::ReadSettingValue("Settings/Layers", name);
  auto layer = number ? base::ParseInteger<int>(*number) : std::nullopt;
  if (!layer || *layer < 0 || *layer > 31) {
    engine::Log::Warning("[WARNING] unknown layer name: " + std::string(name));
    return;
  }
  SetLayers(*ths, *layer);
}

// ---- ComponentExtensions ----

std::vector<Ref<engine::SceneObject>> ComponentExtensions::GetChildren(const Ref<engine::Component>& self,
                                                                       bool includeInactive) {
  // Covers all depths, not just direct children, in the order of GetDeepChildren.
  std::vector<Ref<engine::SceneObject>> out;
  for (auto& t : GetDeepChildren(self, includeInactive)) out.emplace_back(&t->sceneObject());
  return out;
}

std::vector<Ref<engine::Transform>> ComponentExtensions::GetDeepChildren(const Ref<engine::Component>& ths,
                                                                         bool includeInactive) {
  std::vector<Ref<engine::Transform>> out;
  if (!ths) return out;
  std::vector<engine::Transform*> all;
  CollectTransforms(ths->transform(), includeInactive, all);
  for (auto* t : all) out.emplace_back(t);
  return out;
}

Ref<engine::SceneObject> ComponentExtensions::Go(const Ref<engine::Component>& ths) {
  return ths ? Ref<engine::SceneObject>(&ths->sceneObject()) : Ref<engine::SceneObject>();
}

// ---- SCENEOBJECT ----

void SCENEOBJECT::Destroy(Ref<engine::SceneObject>& go) {
  // Takes the caller's own Ref so that it can be cleared; a second call on the same field then
  // does nothing.
  if (!go) return;
  engine::Object::Destroy(go);
  go = nullptr;
}

// The entries become null but stay in the list, so its size does not change.
void SCENEOBJECT::Destroy(std::vector<Ref<engine::SceneObject>>& gos) {
  for (auto& go : gos) Destroy(go);
}

// ---- TextExt ----

std::string TextExt::Format(double val, std::string_view fmt) {
  // Everything from the first to the last '0' or '#' is the number pattern; the text around it is
  // copied as it stands. A format without either is returned unchanged, without the number.
  const auto first = fmt.find_first_of("0#");
  if (first == std::string_view::npos) return std::string(fmt);
  const auto last = fmt.find_last_of("0#");
  const std::string_view prefix = fmt.substr(0, first), suffix = fmt.substr(last + 1);
  const std::string_view body = fmt.substr(first, last - first + 1);
  // A '%' anywhere scales the value: 0.25 with "0%" gives "25%".
  if (fmt.find('%') != std::string_view::npos) val *= 100;
  const auto dot = body.find('.');
  const std::string_view intPart = body.substr(0, dot);
  const std::string_view fracPart = dot == std::string_view::npos ? std::string_view() : body.substr(dot + 1);
  // '0' marks a digit that must appear, '#' one that may. "#,##0.0#" gives minInt 1, minFrac 1 and
  // maxFrac 2, so 1234.5 is first written "1234.50", loses one zero and becomes "1,234.5".
  int minInt = 0, minFrac = 0, maxFrac = 0;
  for (char c : intPart) minInt += c == '0';
  for (char c : fracPart) {
    minFrac += c == '0';
    maxFrac += c == '0' || c == '#';
  }
  const bool grouped = intPart.find(',') != std::string_view::npos;
  // Infinity and NaN have no digits to round or group, so they must leave before FixedHalfAway.
  if (!std::isfinite(val)) return std::string(prefix) + base::FormatShortest(val) + std::string(suffix);

  std::string digits = FixedHalfAway(std::fabs(val), maxFrac);
  std::string intDigits = digits.substr(0, digits.find('.'));
  std::string frac = maxFrac > 0 ? digits.substr(digits.find('.') + 1) : "";
  while (static_cast<int>(frac.size()) > minFrac && frac.back() == '0') frac.pop_back();
  // Without a '0' before the point a lone zero is dropped: 0.5 with "#.##" gives ".5".
  if (intDigits == "0" && minInt == 0) intDigits.clear();
  while (static_cast<int>(intDigits.size()) < minInt) intDigits.insert(0, "0");
  // Works from the right, after the padding, so filled-in zeros are grouped too: 5 with "0,000"
  // gives "0,005".
  if (grouped)
    for (int i = static_cast<int>(intDigits.size()) - 3; i > 0; i -= 3)
      intDigits.insert(static_cast<std::size_t>(i), ",");
  // Decided on the rounded digits, so -0.001 with "0.00" gives "0.00" without a minus sign.
  const bool negative = val < 0 && (intDigits.find_first_not_of("0,") != std::string::npos ||
                                    frac.find_first_not_of('0') != std::string::npos);
  std::string out = std::string(prefix) + (negative ? "-" : "") + intDigits;
  if (!frac.empty()) out += "." + frac;
  // A format of '#' alone leaves nothing for zero; one "0" is shown instead.
  if (out.empty() || out == std::string(prefix)) out += "0";
  return out + std::string(suffix);
}

void TextExt::Text(const Ref<engine::Text>& ths, float val, const std::optional<std::string>& fmt) {
  if (!ths) return;
  if (!fmt) {
    ths->SetText(base::FormatShortest(val));
    return;
  }
  // The float as written (1.005f is 1.00499999... in binary), so that its halves round as it reads.
  ths->SetText(Format(base::ParseDouble(base::FormatShortest(val)).value_or(val), *fmt));
}
