#pragma once
// Animation clips: curves that move properties of an object tree over time, and events that call
// operations by name. A clip is an asset read from "<path>.anim.yaml":
//
//   length: 1.5            # seconds; default: the time of the last key of any curve (or event)
//   loop: true             # default false: the clip holds its last values
//   curves:
//     - path: Body/Head    # an object below the animator's, as Transform::Find takes it; "" or "." is itself
//       type: Transform    # a component type (a base type matches derived ones), or SceneObject
//       property: localPosition.y
//       keys: [[0, 0], [0.75, 0.1], [1.5, 0]]   # or {interpolation: linear, keys: [...]}, see AnimationCurve.h
//   events:
//     - {time: 0.5, call: OnStep, arg: 1}       # every enabled behaviour of the animator's object that has it
//
// Properties:
//   Transform (and RectTransform)   localPosition.x|y|z, localEulerAngles.x|y|z (degrees), localScale.x|y|z
//   RectTransform                   anchoredPosition.x|y, sizeDelta.x|y (any reflected vector field)
//   Graphic (Image, Text, ...)      color.r|g|b|a
//   CanvasGroup                     alpha
//   Image                           fillAmount
//   SceneObject                     active (on while the value is above 0.5)
//   blendShape.NAME                 a blend-shape weight (0..100) on a component that is a BlendShapeTarget
//   any other reflected field       a float, int or bool field by name, or a component of a vector or
//                                   colour field (.x .y .z, .r .g .b .a)
// An unknown type, property or key is an error naming the file and line.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimationCurve.h"
#include "engine/core/Asset.h"
#include "engine/core/Value.h"
#include "engine/render/BlendShapeTarget.h"

namespace engine {

struct AnimationCurveBinding {
  std::string path;                // relative to the animator's object; empty for itself
  const TypeInfo* type = nullptr;  // the component type, or SceneObject's
  std::string property;            // as written: "localPosition.x", "blendShape.Smile"
  AnimationCurve curve;
  SourceLocation where;  // for messages about binding it
};

struct AnimationEvent {
  float time = 0;
  std::string operation;
  Value argument;  // None: the operation is called without one
};

class AnimationClip : public Asset {
  ZEFRA_OBJECT(AnimationClip)
  float length = 0;  // seconds; above 0 for a clip that has keys
  bool loop = false;
  std::vector<AnimationCurveBinding> curves;
  std::vector<AnimationEvent> events;  // in time order

  // Reads a clip; a DataError names the file and line. `fileName` is used in messages.
  static std::shared_ptr<AnimationClip> Parse(std::string_view yamlText, const std::string& fileName);
  static std::shared_ptr<AnimationClip> FromData(const DataNode& root);
};

}  // namespace engine
