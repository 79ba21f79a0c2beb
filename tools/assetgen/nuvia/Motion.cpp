// Nuvia's motions: the idle loops, the long idle animations, the one-shot gestures and the talking
// motions, as eased key poses; hair and skirt follow the body a little late.
#include <algorithm>

#include "Nuvia.h"

namespace nuvia {

namespace {

// ---- Pose helpers (glTF-space degrees; positive x bends forward, positive z raises the left arm) ----
struct P {
  Pose pose;
  // Adds to the bone's rotation instead of replacing it, and a bone not yet in the pose starts
  // from zero. This is why helpers can be chained, and why calling one twice stacks the angles.
  P& Set(const std::string& bone, V3 r) {
    pose.rot[bone] = pose.rot[bone] + r;
    return *this;
  }
  // An arm: raise (out to the side), forward, twist, elbow bend, wrist bend.
  P& Arm(int side, double raise, double forward, double twist = 0, double elbow = 0, double wrist = 0) {
    const std::string x = side > 0 ? "_L" : "_R";
    // `side` is 1 for left and -1 for right, and mirrors twist and raise. The forward angle is
    // negated because a positive x turn that tips the upright spine forward would swing a hanging
    // arm back.
    Set("UpperArm" + x, {-forward, side * twist, side * raise});
    Set("LowerArm" + x, {-elbow, 0, 0});
    Set("Hand" + x, {-wrist, 0, 0});
    return *this;
  }
  P& Shrug(double deg) {
    Set("Shoulder_L", {0, 0, deg});
    Set("Shoulder_R", {0, 0, -deg});
    return *this;
  }
  P& Body(double bend, double turn = 0, double lean = 0) {
    // The shares for each axis add up to 1 over spine and chest, so a turn of 10 is split into 4
    // and 6 and the back curves instead of hinging at one joint.
    Set("Spine", {bend * 0.45, turn * 0.4, lean * 0.5});
    Set("Chest", {bend * 0.55, turn * 0.6, lean * 0.5});
    return *this;
  }
  P& Head(double nod, double turn = 0, double tilt = 0) {
    Set("Neck", {nod * 0.35, turn * 0.4, tilt * 0.3});
    Set("Head", {nod * 0.65, turn * 0.6, tilt * 0.7});
    return *this;
  }
  P& Hips(double dy, double dz = 0, double sway = 0) {
    // The offset moves the root bone and with it the whole figure; PoseBones applies it to bones
    // without a parent.
    pose.hips = pose.hips + V3{0, dy, dz};
    Set("Hips", {0, 0, sway});
    // Keep the feet planted: the legs turn back against the hips' sway.
    Set("UpperLeg_L", {0, 0, -sway});
    Set("UpperLeg_R", {0, 0, -sway});
    return *this;
  }
  P& Knees(double deg) {
    // A dip: thighs forward, shins back, feet level.
    Set("UpperLeg_L", {-deg, 0, 0});
    Set("UpperLeg_R", {-deg, 0, 0});
    Set("LowerLeg_L", {2 * deg, 0, 0});
    Set("LowerLeg_R", {2 * deg, 0, 0});
    Set("Foot_L", {-deg, 0, 0});
    Set("Foot_R", {-deg, 0, 0});
    return *this;
  }
  // Lets a finished chain be used directly as a key or passed to Mix and Add.
  operator Pose() const { return pose; }
};

// The relaxed stance every motion starts and ends in.
P Rest() {
  P p;
  // Elbows soft and a little forward, the head tipped a touch: attentive, not at attention.
  p.Arm(1, -2, 7, 0, 15).Arm(-1, -2, 7, 0, 15);
  // Gestures copy this stance and add to it, so their numbers are offsets: a nod of 10 ends at
  // 11.5. They also begin and end on it, which lets one follow another without a jump.
  p.Head(1.5, 0, 2.5);
  return p;
}

Pose Mix(const Pose& a, const Pose& b, double t) {
  Pose out;
  // A bone that only one pose mentions counts as unrotated in the other. This loop covers the
  // bones of `a`, the next one those found only in `b`, so both fade instead of snapping.
  for (const auto& [k, v] : a.rot) out.rot[k] = Lerp(v, b.rot.contains(k) ? b.rot.at(k) : V3{}, t);
  for (const auto& [k, v] : b.rot)
    if (!a.rot.contains(k)) out.rot[k] = v * t;
  out.hips = Lerp(a.hips, b.hips, t);
  return out;
}

Pose Add(const Pose& a, const Pose& b) {
  Pose out = a;
  // Angles are summed per axis, which suits small offsets laid over a pose; a bone missing from
  // `a` starts at zero.
  for (const auto& [k, v] : b.rot) out.rot[k] = out.rot[k] + v;
  out.hips = out.hips + b.hips;
  return out;
}

using Keys = std::vector<std::pair<double, Pose>>;

// Breathing and a slow sway, the life under every pose; `amount` scales it.
Pose Life(double t, double amount, double period = 4.0) {
  const double w = 2 * M_PI / period;
  // There are two breaths to each sway, so at the default period a breath takes 2 s and a sway 4
  // s.
  const double breath = std::sin(w * 2 * t), sway = std::sin(w * t);
  P p;
  p.Set("Chest", {-1.2 * breath * amount, 0, -1.0 * sway * amount});
  p.Set("Spine", {0, 0, -0.6 * sway * amount});
  p.Shrug(0.9 * breath * amount);
  p.Hips(0.0015 * breath * amount, 0, 1.6 * sway * amount);
  // The head's turn runs at half the sway's rate, yet it is back at zero after one full period, so
  // a loop of that length closes without a jump.
  p.Head(0.8 * std::sin(w * t + 1.1) * amount, 1.5 * std::sin(w * t * 0.5) * amount, 1.8 * sway * amount);
  p.Arm(1, 1.2 * breath * amount, 1.0 * sway * amount, 0, 1.5 * breath * amount);
  p.Arm(-1, 1.2 * breath * amount, -1.0 * sway * amount, 0, 1.5 * breath * amount);
  return p;
}

// ---- The gestures ----------------------------------------------------------------------------------
Keys Wave(int side, bool both) {
  const P rest = Rest();
  auto up = [&](double swing) {
    P p = rest;
    // Zero marks the absent second arm and is skipped below.
    for (int s : {side, both ? -side : 0}) {
      if (s == 0) continue;
      p.Arm(s, 118, 22, 0, 48, 0);
      p.Set(s > 0 ? "LowerArm_L" : "LowerArm_R", {0, 0, s * swing});
    }
    p.Body(-2, side * 4, side * -3).Head(-4, side * 6, side * 7);
    return p;
  };
  Keys k{{0, rest}, {0.38, up(0)}};
  double t = 0.38;
  // Starting from 0.38, the swings land at 0.60, 0.82, 1.04 and 1.26, alternating between 22 and
  // -14 degrees. The arm then steadies at 1.46 and is down at 1.91.
  for (int i = 0; i < 4; ++i) {
    t += 0.22;
    k.push_back({t, up(i % 2 == 0 ? 22 : -14)});
  }
  k.push_back({t + 0.2, up(0)});
  k.push_back({t + 0.65, rest});
  return k;
}

Keys Bow(double depth) {
  const P rest = Rest();
  P down = rest;
  down.Body(depth, 0, 0).Head(10, 0, 0).Arm(1, -12, 22, 0, 28).Arm(-1, -12, 22, 0, 28).Hips(0, -0.012);
  // A deeper bow is held longer and rises later: depth 28 holds until 1.05 s and ends near 1.72 s,
  // depth 42 holds until about 1.23 s and ends at 1.95 s. The hips shift back a little to balance
  // the bend.
  return {{0, rest}, {0.45, down}, {0.45 + 0.25 + depth / 80, down}, {1.25 + depth / 60, rest}};
}

Keys Nod(int times, double speed) {
  const P rest = Rest();
  Keys k{{0, rest}};
  double t = 0;
  for (int i = 0; i < times; ++i) {
    P d = rest;
    d.Head(16, 0, 3).Body(3);
    // `speed` shortens the strokes but not the closing pause: two nods at 1.4 take about 0.63 s,
    // plus 0.3 s at rest.
    t += 0.22 / speed;
    k.push_back({t, d});
    t += 0.22 / speed;
    k.push_back({t, rest});
  }
  k.push_back({t + 0.3, rest});
  return k;
}

Keys Think(int side) {
  const P rest = Rest();
  P p = rest;
  // The hand comes to the chin; the other arm rests across the waist under it.
  p.Arm(side, 6, 38, 0, 118, -18).Arm(-side, -4, 34, 0, 62, 0).Head(-6, side * -8, side * 12).Body(0, 0, side * 2);
  P q = p;
  // Added on top of `p`, so the head drifts further the same way while the arms stay put.
  q.Head(-8, side * -12, side * 15);
  return {{0, rest}, {0.5, p}, {1.3, q}, {2.1, p}, {2.7, rest}};
}

Keys Cheer(bool jump) {
  const P rest = Rest();
  P crouch = rest;
  crouch.Knees(10).Hips(-0.012).Arm(1, 10, 30, 0, 70).Arm(-1, 10, 30, 0, 70).Head(6);
  P up = rest;
  up.Arm(1, 130, 14, 0, 22).Arm(-1, 130, 14, 0, 22).Body(-5).Head(-8).Hips(jump ? 0.045 : 0.01);
  P up2 = up;
  // These are changes to `up`, not a new pose: with a jump the hips go from 0.045 down to 0.015, a
  // bounce that stays above the ground until the final key.
  up2.Arm(1, -8, 0, 0, 10).Arm(-1, -8, 0, 0, 10).Hips(jump ? -0.03 : -0.005);
  return {{0, rest}, {0.25, crouch}, {0.5, up}, {0.75, up2}, {1.0, up}, {1.3, up2}, {1.75, rest}};
}

Keys Point(bool upward) {
  const P rest = Rest();
  P p = rest;
  if (upward)
    p.Arm(-1, 40, 110, 0, 20).Head(-10, 0, -6).Body(-3).Arm(1, -2, 18, 0, 40);
  else
    p.Arm(-1, 24, 72, 0, 8).Body(2, -8, 0).Head(2, -6, -4).Arm(1, -2, 10, 0, 20);
  P q = p;
  // The arm goes 6 degrees further just after arriving, then holds from 0.55 to 1.5 s, which gives
  // the point a small accent.
  q.Arm(-1, 0, 6, 0, 0);
  return {{0, rest}, {0.35, p}, {0.55, q}, {1.5, q}, {2.0, rest}};
}

Keys Shrug() {
  const P rest = Rest();
  P p = rest;
  // The member Shrug lifts the shoulders; this free function of the same name builds the whole
  // gesture around it.
  p.Shrug(14).Arm(1, 22, 22, -40, 78).Arm(-1, 22, 22, -40, 78).Head(-3, 0, 12).Body(0, 0, 0);
  return {{0, rest}, {0.4, p}, {1.1, p}, {1.6, rest}};
}

Keys Stretch() {
  const P rest = Rest();
  P p = rest;
  p.Arm(1, 132, 6, 0, 24).Arm(-1, 132, 6, 0, 24).Body(-7).Head(-12).Hips(0.012);
  P q = p;
  // `q` and `r` both build on the raised pose and lean to opposite sides, so the arms stay up
  // throughout the stretch.
  q.Body(-4, 0, 8).Head(-10, 0, 6);
  P r = p;
  r.Body(-4, 0, -8).Head(-10, 0, -6);
  return {{0, rest}, {0.7, p}, {1.3, q}, {1.9, r}, {2.4, p}, {3.1, rest}};
}

Keys Clap() {
  const P rest = Rest();
  P open = rest;
  open.Arm(1, 4, 52, 0, 58).Arm(-1, 4, 52, 0, 58).Head(-4);
  P shut = rest;
  // Only the raise differs noticeably from `open`, by 10 degrees, which brings the hands together;
  // the claps fall at 0.5, 0.8 and 1.1 s.
  shut.Arm(1, -6, 52, 0, 58).Arm(-1, -6, 52, 0, 58).Head(-2);
  return {{0, rest}, {0.35, open}, {0.5, shut}, {0.65, open}, {0.8, shut}, {0.95, open}, {1.1, shut}, {1.6, rest}};
}

Keys Tilt() {
  const P rest = Rest();
  P p = rest;
  p.Head(0, 6, -16).Body(0, 0, -3).Arm(1, -2, 10, 0, 20);
  return {{0, rest}, {0.45, p}, {1.4, p}, {1.9, rest}};
}

Keys Surprise() {
  const P rest = Rest();
  P p = rest;
  p.Arm(1, 38, 30, 0, 80).Arm(-1, 38, 30, 0, 80).Body(-8).Head(-8).Hips(0.025, -0.02).Shrug(8);
  P q = p;
  // Takes back the 0.025 hop but leaves the 0.02 step backwards, so the figure lands slightly
  // behind where it stood.
  q.Hips(-0.025, 0);
  return {{0, rest}, {0.15, p}, {0.35, q}, {1.2, q}, {1.7, rest}};
}

Keys FistPump(int side) {
  const P rest = Rest();
  P a = rest;
  a.Arm(side, 30, 40, 0, 105).Knees(6).Hips(-0.006).Head(6);
  P b = rest;
  b.Arm(side, 8, 28, 0, 125).Body(4).Head(8, 0, side * 4);
  return {{0, rest}, {0.3, a}, {0.5, b}, {0.7, a}, {0.9, b}, {1.5, rest}};
}

Keys Shy() {
  const P rest = Rest();
  P p = rest;
  p.Arm(1, -10, 30, 0, 42).Arm(-1, -10, 30, 0, 42).Head(12, 8, 10).Body(3, 0, 3);
  P q = p;
  q.Body(3, -6, -4).Head(12, -4, 12).Hips(0, 0, -2);
  return {{0, rest}, {0.5, p}, {1.2, q}, {1.9, p}, {2.5, rest}};
}

Keys Droop() {
  const P rest = Rest();
  P p = rest;
  p.Shrug(-6).Arm(1, -4, 6, 0, 6).Arm(-1, -4, 6, 0, 6).Head(22, 0, 4).Body(8);
  return {{0, rest}, {0.6, p}, {1.6, p}, {2.2, rest}};
}

Keys Angry() {
  const P rest = Rest();
  P p = rest;
  p.Arm(1, 6, -14, 0, 10, -20).Arm(-1, 6, -14, 0, 10, -20).Body(10).Head(4).Shrug(6);
  P q = p;
  // Dipping the hips along with the knees, twice in a row, makes the stamp.
  q.Hips(-0.008).Knees(6);
  return {{0, rest}, {0.3, p}, {0.5, q}, {0.7, p}, {0.9, q}, {1.6, rest}};
}

Keys Giggle() {
  const P rest = Rest();
  P p = rest;
  p.Arm(-1, 4, 44, 0, 122, -10).Head(-4, -6, -10).Arm(1, -4, 14, 0, 30);
  P q = p;
  // Lifting just the shoulders and head between keys 0.15 s apart reads as laughter while the hand
  // stays up.
  q.Shrug(5).Head(-2, -6, -6);
  return {{0, rest}, {0.4, p}, {0.55, q}, {0.7, p}, {0.85, q}, {1.0, p}, {1.6, rest}};
}

Keys Present(int side) {
  const P rest = Rest();
  P p = rest;
  p.Arm(side, 44, 40, -50, 28).Body(0, side * 8, 0).Head(-2, side * 12, side * 4);
  return {{0, rest}, {0.45, p}, {1.5, p}, {2.0, rest}};
}

Keys Salute() {
  const P rest = Rest();
  P p = rest;
  p.Arm(-1, 70, 36, 0, 128, 0).Head(-6, 0, -8).Body(-3);
  return {{0, rest}, {0.35, p}, {1.3, p}, {1.8, rest}};
}

Keys LookAround() {
  const P rest = Rest();
  P l = rest, r = rest;
  // Head and body turns add up to 44 degrees to each side, and the sweep goes from left to right
  // without stopping at rest.
  l.Head(-3, 34, 6).Body(0, 10, 0);
  r.Head(-3, -34, -6).Body(0, -10, 0);
  return {{0, rest}, {0.7, l}, {1.8, l}, {2.6, r}, {3.7, r}, {4.4, rest}};
}

Keys Hum() {
  const P rest = Rest();
  Keys k{{0, rest}};
  for (int i = 0; i < 4; ++i) {
    P p = rest;
    const double s = i % 2 == 0 ? 1 : -1;
    // The spine leans 5 degrees against a hip sway of 4, so the chest stays nearly upright while
    // the hips swing from side to side.
    p.Arm(1, -10, 32, 0, 46).Arm(-1, -10, 32, 0, 46).Hips(0, 0, s * 4).Body(0, 0, -s * 5).Head(-2, s * 6, s * 12);
    k.push_back({0.5 + i * 0.8, p});
  }
  k.push_back({3.6, rest});
  return k;
}

// Talking: small gestures in the mood of the expression.
Keys Talk(int face) {
  const P rest = Rest();
  P a = rest, b = rest;
  // Face 6, the last one BuildClips asks for, is handled by the default case.
  switch (face) {
    case 1:
      a.Arm(-1, 6, 34, -30, 70).Head(4, -4, -5);
      b.Arm(-1, 10, 40, -36, 64).Head(-2, 4, 4);
      break;
    case 2:
      a.Arm(1, -6, 40, 0, 80).Arm(-1, -6, 40, 0, 80).Head(-6, 0, 8).Hips(0.006);
      b.Arm(1, -6, 40, 0, 88).Arm(-1, -6, 40, 0, 88).Head(-4, 0, -8).Hips(-0.004);
      break;
    case 3:
      a.Arm(1, -8, 22, 0, 40).Arm(-1, -8, 22, 0, 40).Head(14, -4, 6).Body(5).Shrug(-4);
      b.Arm(1, -8, 24, 0, 44).Arm(-1, -8, 24, 0, 44).Head(16, 4, 8).Body(5).Shrug(-4);
      break;
    case 4:
      a.Arm(1, 8, 30, 0, 96).Arm(-1, 8, 30, 0, 96).Body(8).Head(6, 0, 0);
      b.Arm(1, 8, 26, 0, 104).Arm(-1, 8, 26, 0, 104).Body(6).Head(2, 0, 4);
      break;
    case 5:
      a.Arm(1, 30, 30, 0, 70).Arm(-1, 30, 30, 0, 70).Body(-6).Head(-8).Shrug(6);
      b.Arm(1, 26, 34, 0, 76).Arm(-1, 26, 34, 0, 76).Body(-4).Head(-6, 0, 5).Shrug(4);
      break;
    default:
      a.Arm(1, -10, 30, 0, 42).Arm(-1, 4, 42, 0, 122, -10).Head(10, 8, 10);
      b.Arm(1, -10, 32, 0, 44).Arm(-1, 4, 42, 0, 124, -10).Head(12, 2, 14).Body(0, 0, 3);
      break;
  }
  return {{0, rest}, {0.4, a}, {0.9, b}, {1.4, a}, {1.9, b}, {2.5, rest}};
}

}  // namespace

Pose Clip::Body(double t) const {
  // A body function takes precedence over the keys, which must be in ascending time. Times outside
  // the keys hold the first or last pose, and a clip with neither function nor keys stands at
  // rest.
  if (body) return body(t);
  if (keys.empty()) return Rest();
  if (t <= keys.front().first) return keys.front().second;
  for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
    const double t0 = keys[i].first, t1 = keys[i + 1].first;
    if (t <= t1) {
      const double s = (t - t0) / (t1 - t0);
      // Smoothstep easing: a quarter of the way in time is only about 0.16 of the way in pose.
      // Speed drops to zero at each key, so held poses start and stop softly.
      return Mix(keys[i].second, keys[i + 1].second, s * s * (3 - 2 * s));
    }
  }
  return keys.back().second;
}

// Hair and skirt trail the body: each takes the body's recent motion, a fraction of a second late.
Pose EvaluateClip(const Clip& clip, double t) {
  constexpr double lag = 0.16;
  auto at = [&](double time) {
    if (clip.loop) {
      time = std::fmod(time, clip.length);
      // fmod keeps the sign of its first argument, and the lagged samples can fall before zero: at
      // t = 0.05 in a 4 s loop, -0.11 becomes 3.89, the end of the previous round.
      if (time < 0) time += clip.length;
    } else {
      // Before a one-shot begins, the lagged samples all sit at its first pose, so the hair starts
      // without a kick.
      time = std::clamp(time, 0.0, clip.length);
    }
    // The looping clips already include Life in their body functions, so adding it here would
    // double it; one-shots get a reduced amount.
    return Add(clip.Body(time), Life(time, clip.loop ? 0.0 : 0.35));
  };
  Pose now = at(t);
  const Pose before = at(t - lag), before2 = at(t - 2 * lag);
  // Summed angles stand in for the bone chain's total rotation, a fair approximation that avoids
  // composing quaternions.
  auto sum = [](const Pose& p, std::initializer_list<const char*> bones) {
    V3 s;
    for (const char* b : bones)
      if (p.rot.contains(b)) s += p.rot.at(b);
    return s;
  };
  const auto headChain = {"Hips", "Spine", "Chest", "Neck", "Head"};
  const V3 headNow = sum(now, headChain), headThen = sum(before, headChain), headThen2 = sum(before2, headChain);
  // Past minus present, so the hair turns against the movement: a bend of 10 degrees within one
  // lag after stillness gives -8, and a motionless body gives 0. The older interval adds a weaker
  // echo.
  const V3 swing = (headThen - headNow) * 0.8 + (headThen2 - headThen) * 0.25;
  const double rise = (now.hips.y - before.hips.y) / lag;  // m/s upward
  auto add = [&](const char* bone, V3 r) { now.rot[bone] = now.rot[bone] + r; };
  // The sums were taken beforehand and don't include hair, so these additions can't feed back into
  // the swing. The factors set how loose each part is, with the top the liveliest and the front
  // the stiffest.
  add("Hair_Back", {swing.x - rise * 25, 0, swing.z});
  add("Hair_Side_L", {swing.x * 0.8 - rise * 18, 0, swing.z * 0.9});
  add("Hair_Side_R", {swing.x * 0.8 - rise * 18, 0, swing.z * 0.9});
  add("Hair_Front", {swing.x * 0.4 - rise * 6, 0, swing.z * 0.3});
  add("Hair_Top", {swing.x * 1.5 - rise * 40, 0, swing.z * 1.5});
  const V3 hipsNow = sum(now, {"Hips"}), hipsThen = sum(before, {"Hips"});
  const V3 hs = (hipsThen - hipsNow) * 1.2;
  const double fl = -rise * 30;  // rising lifts the hem outwards a touch, falling tucks it
  // Front and back take `fl` with opposite signs, as do left and right, so the panels open or
  // close together, while the hip swing carries them all the same way.
  add("Skirt_F", {hs.x - fl, 0, hs.z * 0.5});
  add("Skirt_B", {hs.x + fl, 0, hs.z * 0.5});
  add("Skirt_L", {hs.x * 0.5, 0, hs.z + fl});
  add("Skirt_R", {hs.x * 0.5, 0, hs.z - fl});
  return now;
}

std::vector<Clip> BuildClips() {
  std::vector<Clip> clips;
  auto keyed = [&](const std::string& name, Keys k) {
    Clip c;
    c.name = name;
    c.keys = std::move(k);
    // Read from the clip, since `k` has been moved from; the list must therefore hold at least one
    // key.
    c.length = c.keys.back().first;
    clips.push_back(std::move(c));
  };
  // Base idle, and its talking variant for the talk blend: both loop over 4 s.
  {
    Clip idle;
    idle.name = "ACTION001";
    idle.loop = true;
    idle.length = 4;
    // Having no keys, this clip is computed afresh for each time asked, and its 4 s length matches
    // Life's default period.
    idle.body = [](double t) { return Add(Rest(), Life(t, 1)); };
    clips.push_back(idle);
    Clip talk = idle;
    talk.name = "ACTION001_Talk";
    talk.body = [](double t) {
      P p;
      // Each sine completes a whole number of cycles in 4 s, so the talking variant loops cleanly
      // as well. It adds to the same idle motion, which keeps the two in step when blended.
      const double w = 2 * M_PI / 4;
      p.Head(3 * std::sin(w * 4 * t), 2 * std::sin(w * t), 3 * std::sin(w * 2 * t + 0.5));
      p.Arm(-1, 3 + 2 * std::sin(w * 2 * t), 10 + 6 * std::sin(w * 2 * t), 0, 16 + 10 * std::sin(w * 2 * t));
      p.Arm(1, 1, 4, 0, 6 + 4 * std::sin(w * 2 * t + 1));
      return Add(Add(Rest(), Life(t, 1)), p);
    };
    clips.push_back(talk);
  }
  // Long idle animations: a short lead-in state (reached by the trigger) and the body that follows.
  const std::pair<int, Keys> longs[] = {
      {2, Stretch()}, {3, Think(-1)}, {4, LookAround()}, {5, Wave(-1, false)}, {6, Hum()}};
  for (const auto& [n, k] : longs) {
    const double split = 0.4;
    Clip lead;
    lead.name = "ACTION00" + std::to_string(n);
    Clip main;
    // Lead-ins 2 to 6 pair with bodies 7 to 11; the branch keeps three digits, as in ACTION007 and
    // ACTION010.
    main.name = n + 5 < 10 ? "ACTION00" + std::to_string(n + 5) : "ACTION0" + std::to_string(n + 5);
    Clip whole;
    whole.keys = k;
    whole.length = k.back().first;
    lead.length = split;
    main.length = whole.length - split;
    lead.body = [whole](double t) { return whole.Body(t); };
    main.body = [whole, split](double t) { return whole.Body(t + split); };
    // Keys for the writer: the lead-in ends on the pose at the split.
    lead.keys.push_back({0, whole.Body(0)});
    // The strict comparisons leave out keys at zero or at the split, which are added separately.
    // For the wave, the key at 0.38 falls in the lead-in, and the one at 0.60 becomes 0.20 in the
    // body.
    for (const auto& [t, p] : k)
      if (t > 0 && t < split) lead.keys.push_back({t, p});
    lead.keys.push_back({split, whole.Body(split)});
    // The same sampled pose ends the lead-in and opens the body, so the two join without a jump.
    main.keys.push_back({0, whole.Body(split)});
    for (const auto& [t, p] : k)
      if (t > split) main.keys.push_back({t - split, p});
    // With the functions cleared, Clip::Body plays each part from its own keys, easing to a stop
    // at the split.
    lead.body = nullptr;
    main.body = nullptr;
    clips.push_back(lead);
    clips.push_back(main);
  }
  // One-shot motions, numbered from 23.
  const std::vector<std::pair<const char*, Keys>> shots = {
      {"wave", Wave(-1, false)}, {"wave both", Wave(-1, true)}, {"bow", Bow(28)},        {"deep bow", Bow(42)},
      {"nod", Nod(1, 1)},        {"nod twice", Nod(2, 1.4)},    {"think", Think(-1)},    {"think left", Think(1)},
      {"cheer", Cheer(false)},   {"cheer jump", Cheer(true)},   {"point", Point(false)}, {"idea", Point(true)},
      {"shrug", Shrug()},        {"stretch", Stretch()},        {"clap", Clap()},        {"tilt", Tilt()},
      {"surprise", Surprise()},  {"fist pump", FistPump(-1)},   {"shy", Shy()},          {"droop", Droop()},
      {"angry", Angry()},        {"giggle", Giggle()},          {"present", Present(1)}, {"salute", Salute()}};
  // The position in the list decides the name: the 24 entries become ACTION023 to ACTION046, so
  // inserting one in the middle renames all that follow. The text labels are not used.
  for (std::size_t i = 0; i < shots.size(); ++i) keyed("ACTION0" + std::to_string(23 + i), shots[i].second);
  for (int f = 1; f <= 6; ++f) keyed("ACTION" + std::to_string(f) + "TALK", Talk(f));
  return clips;
}

std::vector<BoneTransform> PoseBones(const Model& model, const Pose& pose) {
  std::vector<BoneTransform> out(model.bones.size());
  for (std::size_t i = 0; i < model.bones.size(); ++i) {
    const Bone& b = model.bones[i];
    const auto it = pose.rot.find(b.name);
    const Quat local = it == pose.rot.end() ? Quat{} : Quat::Euler(it->second);
    // Bones are stored by their unposed head positions in model space, so the offset from the
    // parent is a plain difference.
    V3 offset = b.head - (b.parent >= 0 ? model.bones[static_cast<std::size_t>(b.parent)].head : V3{});
    if (b.parent < 0) offset = offset + pose.hips;
    if (b.parent < 0) {
      out[i] = {local, offset};
    } else {
      // Reads the parent's finished result, so a model must list every parent before its children.
      const BoneTransform& p = out[static_cast<std::size_t>(b.parent)];
      // The child's own rotation applies first and the parent's after it, while the offset is
      // turned by the parent alone: bending a bone moves what hangs from it, not its own head.
      out[i] = {p.q * local, p.t + p.q.Rotate(offset)};
    }
  }
  return out;
}

void Deform(const Model& model, const std::vector<BoneTransform>& bones, const Primitive& prim,
            const std::vector<double>& weights, std::vector<V3>& positions, std::vector<V3>& normals) {
  positions.resize(prim.vertices.size());
  normals.resize(prim.vertices.size());
  for (std::size_t i = 0; i < prim.vertices.size(); ++i) {
    const Vertex& v = prim.vertices[i];
    V3 p = v.p;
    // Morph weights are percentages, so 50 moves a vertex half its offset. Morphs act on the
    // unposed shape, before the bones carry it, and morphs without a given weight are left out.
    for (std::size_t t = 0; t < prim.morphs.size() && t < weights.size(); ++t)
      if (weights[t] != 0) p = p + prim.morphs[t][i] * (weights[t] / 100);
    V3 q, n;
    for (int k = 0; k < 4; ++k) {
      if (v.weights[static_cast<std::size_t>(k)] <= 0) continue;
      const auto j = static_cast<std::size_t>(v.joints[static_cast<std::size_t>(k)]);
      const BoneTransform& b = bones[j];
      // Measured from the bone's unposed head, then placed at its posed one. With no rotation and
      // no hip offset the two cancel, and a vertex whose weights sum to 1 stays where it was.
      const V3 local = p - model.bones[j].head;
      q = q + (b.t + b.q.Rotate(local)) * v.weights[static_cast<std::size_t>(k)];
      n = n + b.q.Rotate(v.n) * v.weights[static_cast<std::size_t>(k)];
    }
    positions[i] = q;
    // Averaging normals turned by different bones shortens them, so the length is restored at the
    // end.
    normals[i] = Norm(n);
  }
}

}  // namespace nuvia
