#include "engine/render/Shader.h"

#include <map>
#include <memory>

namespace engine {

namespace {

struct Registry {
  std::map<std::string, std::unique_ptr<ShaderSource>, std::less<>> shaders;
  std::uint64_t revisions = 0;
};

const char* const kInterfaceVertex = R"(
in vec3 a_Position;
in vec4 a_Color;
in vec2 a_TexCoord;
uniform mat4 u_ViewProjection;
uniform vec4 _MainTex_ST;
out vec4 v_Color;
out vec2 v_TexCoord;
void main() {
  v_Color = a_Color;
  v_TexCoord = a_TexCoord * _MainTex_ST.xy + _MainTex_ST.zw;
  gl_Position = u_ViewProjection * vec4(a_Position, 1.0);
}
)";

// Texture times vertex colour times _Color into `c`; in coverage mode the texture gives only alpha.
// A macro, so that the fragments below that finish it stay single string literals.
#define ZEFRA_INTERFACE_COLOUR \
  R"(
in vec4 v_Color;
in vec2 v_TexCoord;
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform float u_Coverage;
uniform float u_AlphaClip;
out vec4 fragColor;
void main() {
  vec4 t = texture(_MainTex, v_TexCoord);
  vec4 c = mix(t * v_Color, vec4(v_Color.rgb, v_Color.a * t.a), u_Coverage) * _Color;
  if (c.a < u_AlphaClip) discard;
)"

const char* const kInterfaceFragment = ZEFRA_INTERFACE_COLOUR R"(
  fragColor = c;
}
)";

// As the interface fragment, then turned to its luminance (Rec. 601 weights); alpha is kept, so a
// see-through picture stays see-through where it was.
const char* const kGrayscaleFragment = ZEFRA_INTERFACE_COLOUR R"(
  fragColor = vec4(vec3(dot(c.rgb, vec3(0.299, 0.587, 0.114))), c.a);
}
)";

#undef ZEFRA_INTERFACE_COLOUR

const char* const kTextFragment = R"(
in vec4 v_Color;
in vec2 v_TexCoord;
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform float u_AlphaClip;
out vec4 fragColor;
void main() {
  vec4 c = vec4(v_Color.rgb, v_Color.a * texture(_MainTex, v_TexCoord).a) * _Color;
  if (c.a < u_AlphaClip) discard;
  fragColor = c;
}
)";

// Opaque texture; vertex colour and alpha are ignored.
const char* const kUnlitFragment = R"(
in vec4 v_Color;
in vec2 v_TexCoord;
uniform sampler2D _MainTex;
out vec4 fragColor;
void main() {
  fragColor = vec4(texture(_MainTex, v_TexCoord).rgb, 1.0);
}
)";

// Meshes: model space in, world space out for lighting.
const char* const kMeshVertex = R"(
in vec3 a_Position;
in vec3 a_Normal;
in vec2 a_TexCoord;
in vec4 a_Color;
uniform mat4 u_Model;
uniform mat4 u_ViewProjection;
uniform mat4 u_NormalMatrix;
uniform vec4 u_Tint;
uniform vec4 _MainTex_ST;
out vec3 v_Normal;
out vec2 v_TexCoord;
out vec4 v_Color;
out vec3 v_WorldPosition;
void main() {
  vec4 world = u_Model * vec4(a_Position, 1.0);
  v_WorldPosition = world.xyz;
  v_Normal = (u_NormalMatrix * vec4(a_Normal, 0.0)).xyz;
  v_TexCoord = a_TexCoord * _MainTex_ST.xy + _MainTex_ST.zw;
  v_Color = a_Color * u_Tint;
  gl_Position = u_ViewProjection * world;
}
)";

// Two tones: the lit colour and a warm shade of it, split on a half-Lambert threshold with a narrow
// soft edge; an optional rim light. No specular: the look is flat and soft.
const char* const kToonFragment = R"(
in vec3 v_Normal;
in vec2 v_TexCoord;
in vec4 v_Color;
in vec3 v_WorldPosition;
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform vec4 _ShadeColor;
uniform float _ShadeThreshold;
uniform float _ShadeSoftness;
uniform vec4 _RimColor;
uniform float _RimPower;
uniform vec4 u_LightDirection;
uniform vec4 u_LightColor;
uniform vec4 u_Ambient;
uniform vec4 u_CameraPosition;
out vec4 fragColor;
void main() {
  vec4 base = texture(_MainTex, v_TexCoord) * v_Color * _Color;
  vec3 n = normalize(v_Normal);
  if (!gl_FrontFacing) n = -n;
  float halfLambert = dot(n, -normalize(u_LightDirection.xyz)) * 0.5 + 0.5;
  float lit = smoothstep(_ShadeThreshold - _ShadeSoftness, _ShadeThreshold + _ShadeSoftness, halfLambert);
  vec3 shaded = base.rgb * _ShadeColor.rgb;
  vec3 c = mix(shaded, base.rgb, lit) * u_LightColor.rgb + base.rgb * u_Ambient.rgb;
  vec3 toCamera = normalize(u_CameraPosition.xyz - v_WorldPosition);
  float rim = pow(1.0 - clamp(dot(n, toCamera), 0.0, 1.0), max(_RimPower, 0.01)) * _RimColor.a * lit;
  fragColor = vec4(c + _RimColor.rgb * rim, base.a);
}
)";

// The inverted hull: the mesh pushed out along its normals, front faces culled, one flat colour.
// The push is made on screen: along the normal's direction there, by the width the outline would
// have seen square on (_OutlineWidth, world units, foreshortened by distance only), and never by
// less than _OutlineMinPixels. A normal that leans toward the eye, as along the thin edge of a lock,
// would otherwise draw a line of a fraction of a pixel, broken into dots. The hull's depth is that
// of its point moved _OutlineDepthOffset (world units) farther from the eye, so that a part lying
// close over another (one lock on the next) shows no line against it, only against what lies
// farther behind.
const char* const kOutlineVertex = R"(
in vec3 a_Position;
in vec3 a_Normal;
in vec2 a_TexCoord;
in vec4 a_Color;
uniform mat4 u_Model;
uniform mat4 u_ViewProjection;
uniform mat4 u_NormalMatrix;
uniform vec4 u_CameraPosition;
uniform vec4 u_ViewportSize;
uniform float _OutlineWidth;
uniform float _OutlineMinPixels;
uniform float _OutlineDepthOffset;
out vec2 v_TexCoord;
out vec4 v_Color;
void main() {
  vec4 world = u_Model * vec4(a_Position, 1.0);
  vec3 n = (u_NormalMatrix * vec4(a_Normal, 0.0)).xyz;
  float len = length(n);
  vec4 clip = u_ViewProjection * world;
  vec3 toEye = u_CameraPosition.xyz - world.xyz;
  vec3 view = toEye / max(length(toEye), 1e-6);
  if (len > 0.0 && clip.w > 0.0) {
    n /= len;
    vec2 halfSize = max(u_ViewportSize.xy, vec2(1.0)) * 0.5;
    vec2 ndc = clip.xy / clip.w;
    vec4 d = u_ViewProjection * vec4(n, 0.0);
    vec2 direction = (d.xy - ndc * d.w) * halfSize;  // the normal on screen, times the distance
    vec3 across = n - view * dot(n, view);
    float acrossLength = length(across);
    if (length(direction) > 1e-6 && acrossLength > 1e-3) {
      vec4 s = u_ViewProjection * vec4(across / acrossLength * _OutlineWidth, 0.0);
      float pixels = length((s.xy - ndc * s.w) * halfSize) / clip.w;
      clip.xy += normalize(direction) * max(pixels, _OutlineMinPixels) / halfSize * clip.w;
    } else {
      clip = u_ViewProjection * vec4(world.xyz + n * _OutlineWidth, 1.0);
    }
  }
  vec4 behind = u_ViewProjection * vec4(world.xyz - view * _OutlineDepthOffset, 1.0);
  v_TexCoord = a_TexCoord;
  v_Color = a_Color;
  gl_Position = vec4(clip.xy, behind.z / behind.w * clip.w, clip.w);
}
)";

const char* const kOutlineFragment = R"(
in vec2 v_TexCoord;
in vec4 v_Color;
uniform vec4 _OutlineColor;
uniform vec4 u_Tint;
out vec4 fragColor;
void main() {
  fragColor = vec4(_OutlineColor.rgb, _OutlineColor.a * u_Tint.a);
}
)";

Registry& TheRegistry() {
  static Registry* registry = [] {
    auto* r = new Registry;  // never destroyed: looked up until the process exits
    auto add = [r](std::string name, const char* fragment, BlendMode blend, int queue) -> ShaderSource& {
      auto s = std::make_unique<ShaderSource>();
      s->name = name;
      s->vertex = kInterfaceVertex;
      s->fragment = fragment;
      s->blend = blend;
      s->renderQueue = queue;
      s->revision = ++r->revisions;
      return *(r->shaders[std::move(name)] = std::move(s));
    };
    add("UI/Default", kInterfaceFragment, BlendMode::Alpha, 3000).alphaFromInputs = true;
    add("UI/Text", kTextFragment, BlendMode::Alpha, 3000).alphaFromInputs = true;
    add("UI/Grayscale", kGrayscaleFragment, BlendMode::Alpha, 3000).alphaFromInputs = true;
    ShaderSource& sprites = add("Sprites/Default", kInterfaceFragment, BlendMode::Alpha, 3000);
    sprites.alphaFromInputs = true;
    sprites.meshVertex = kMeshVertex;
    sprites.cullBack = false;
    add("Unlit/Texture", kUnlitFragment, BlendMode::Opaque, 2000).meshVertex = kMeshVertex;
    ShaderSource& particles = add("Particles/Additive", kInterfaceFragment, BlendMode::Additive, 3000);
    particles.meshVertex = kMeshVertex;
    particles.cullBack = false;
    // Toon: lit colour and a warm shade, with a thin dark outline unless _OutlineWidth is 0.
    ShaderSource& toon = add("Toon/Lit", kInterfaceFragment, BlendMode::Opaque, 2000);
    toon.meshVertex = kMeshVertex;
    toon.meshFragment = kToonFragment;
    toon.colorDefaults = {{"_ShadeColor", {0.86f, 0.68f, 0.66f, 1}},
                          {"_RimColor", {1, 1, 1, 0}},
                          {"_OutlineColor", {0.16f, 0.12f, 0.17f, 1}}};
    toon.floatDefaults = {{"_ShadeThreshold", 0.5f}, {"_ShadeSoftness", 0.04f},   {"_RimPower", 3.0f},
                          {"_OutlineWidth", 0.004f}, {"_OutlineMinPixels", 1.0f}, {"_OutlineDepthOffset", 0.006f}};
    // The outline pass of toon meshes; drawn by the renderer, not named by materials.
    ShaderSource& outline = add("Hidden/Outline", kInterfaceFragment, BlendMode::Alpha, 2000);
    outline.meshVertex = kOutlineVertex;
    outline.meshFragment = kOutlineFragment;
    outline.colorDefaults = toon.colorDefaults;
    outline.floatDefaults = toon.floatDefaults;
    return r;
  }();
  return *registry;
}

}  // namespace

void Shaders::Register(ShaderSource source) {
  auto& registry = TheRegistry();
  source.revision = ++registry.revisions;
  auto name = source.name;
  registry.shaders[std::move(name)] = std::make_unique<ShaderSource>(std::move(source));
}

const ShaderSource* Shaders::Find(std::string_view name) {
  auto& shaders = TheRegistry().shaders;
  auto it = shaders.find(name);
  return it == shaders.end() ? nullptr : it->second.get();
}

std::vector<std::string> Shaders::Names() {
  std::vector<std::string> out;
  for (auto& [name, s] : TheRegistry().shaders) out.push_back(name);
  return out;
}

}  // namespace engine
