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
out vec4 v_Color;
out vec2 v_TexCoord;
void main() {
  v_Color = a_Color;
  v_TexCoord = a_TexCoord;
  gl_Position = u_ViewProjection * vec4(a_Position, 1.0);
}
)";

// Texture times vertex colour times _Color; in coverage mode the texture gives only alpha.
const char* const kInterfaceFragment = R"(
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
  fragColor = c;
}
)";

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

Registry& TheRegistry() {
  static Registry* registry = [] {
    auto* r = new Registry;  // never destroyed: looked up until the process exits
    auto add = [r](std::string name, const char* fragment, BlendMode blend, int queue) {
      auto s = std::make_unique<ShaderSource>();
      s->name = name;
      s->vertex = kInterfaceVertex;
      s->fragment = fragment;
      s->blend = blend;
      s->renderQueue = queue;
      s->revision = ++r->revisions;
      r->shaders[std::move(name)] = std::move(s);
    };
    add("UI/Default", kInterfaceFragment, BlendMode::Alpha, 3000);
    add("UI/Text", kTextFragment, BlendMode::Alpha, 3000);
    add("Sprites/Default", kInterfaceFragment, BlendMode::Alpha, 3000);
    add("Unlit/Texture", kUnlitFragment, BlendMode::Opaque, 2000);
    add("Particles/Additive", kInterfaceFragment, BlendMode::Additive, 3000);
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
