#pragma once
// Easing curves: each maps (start, end, progress t) to the eased value, in single precision. Only
// Linear and Spring clamp t; the others extrapolate outside 0..1.
namespace tvq {

struct Ease {
  static float Linear(float start, float end, float val);
  static float Spring(float start, float end, float val);
  static float InQuad(float start, float end, float val);
  static float OutQuad(float start, float end, float val);
  static float InOutQuad(float start, float end, float val);
  static float InCubic(float start, float end, float val);
  static float OutCubic(float start, float end, float val);
  static float InOutCubic(float start, float end, float val);
  static float InQuart(float start, float end, float val);
  static float OutQuart(float start, float end, float val);
  static float InOutQuart(float start, float end, float val);
  static float InQuint(float start, float end, float val);
  static float OutQuint(float start, float end, float val);
  static float InOutQuint(float start, float end, float val);
  static float InSine(float start, float end, float val);
  static float OutSine(float start, float end, float val);
  static float InOutSine(float start, float end, float val);
  static float InExpo(float start, float end, float val);
  static float OutExpo(float start, float end, float val);
  static float InOutExpo(float start, float end, float val);
  static float InCirc(float start, float end, float val);
  static float OutCirc(float start, float end, float val);
  static float InOutCirc(float start, float end, float val);
  static float OutBounce(float start, float end, float val);
  static float InBounce(float start, float end, float val);
  static float InOutBounce(float start, float end, float val);
  static float InBack(float start, float end, float val);
  static float OutBack(float start, float end, float val);
  static float InOutBack(float start, float end, float val);
  static float InElastic(float start, float end, float val);
  static float OutElastic(float start, float end, float val);
  static float InOutElastic(float start, float end, float val);
};

}  // namespace tvq
