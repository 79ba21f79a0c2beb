#pragma once
// Shaders by name. A material names its shader ("UI/Default"); the renderer compiles a shader the
// first time an item uses it. Sources are GLSL bodies within ES 3.0: the renderer puts the version
// line (and precision, on ES) in front. Register at start-up, main thread.
//
// What the renderer binds for the interface shaders:
//   attributes  a_Position (vec3, world), a_Color (vec4, 0..1, tint applied), a_TexCoord (vec2)
//   uniforms    u_ViewProjection (mat4), _MainTex (sampler2D, unit 0), _Color (vec4, white when the
//               material has none), u_Coverage (float, 1: texture alpha is coverage, colour from the
//               vertices), u_AlphaClip (float, fragments whose alpha is below it are discarded)
//   and every colour (vec4), float and texture (sampler2D, units from 1) of the material by its name.
//
// What the renderer binds for meshes (a shader with a mesh stage, drawn through Renderer::DrawMeshes):
//   attributes  a_Position (vec3, model space), a_Normal (vec3), a_TexCoord (vec2), a_Color (vec4)
//   uniforms    u_Model, u_ViewProjection, u_NormalMatrix (mat4: the model's inverse transpose),
//               u_LightDirection (vec4, xyz: the way the light travels, world space), u_LightColor,
//               u_Ambient, u_CameraPosition (vec4, world), u_Tint (vec4), u_ViewportSize (vec4, xy:
//               the viewport's size in pixels), _Color, _MainTex, and the material's properties as
//               above, each defaulting to the shader's own defaults.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

enum class BlendMode {
  Alpha,     // straight alpha: source alpha over
  Additive,  // source colour times alpha, added
  Opaque,    // no blending
};

struct ShaderSource {
  std::string name;
  std::string vertex;
  std::string fragment;
  BlendMode blend = BlendMode::Alpha;
  int renderQueue = 3000;  // the default draw order of materials with this shader
  // The mesh stage; an empty meshVertex means the shader cannot draw meshes (the renderer then uses
  // "Unlit/Texture"'s). An empty meshFragment with a meshVertex reuses `fragment`.
  std::string meshVertex;
  std::string meshFragment;
  bool cullBack = true;  // meshes: back faces are not drawn
  // The fragment's alpha is the main texture's times the vertex colour's times _Color's (the
  // interface fragments): where all three are 1 an Alpha shader's item is drawn without blending.
  bool alphaFromInputs = false;
  // Values a material that lacks the property draws with.
  std::map<std::string, float, std::less<>> floatDefaults;
  std::map<std::string, Color, std::less<>> colorDefaults;
  // Set by Register, different for every registration: the renderer recompiles a replaced shader.
  std::uint64_t revision = 0;
};

struct Shaders {
  // Adds or replaces a shader.
  static void Register(ShaderSource source);
  // Null when no shader of that name exists.
  static const ShaderSource* Find(std::string_view name);
  static bool Exists(std::string_view name) { return Find(name) != nullptr; }
  static std::vector<std::string> Names();
};

}  // namespace engine
