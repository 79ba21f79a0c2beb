// Shader programs: built when an item first names their shader, again when it is replaced.
#include "engine/render/Material.h"
#include "engine/render/RendererImpl.h"

namespace engine {

using namespace render;

GLuint Renderer::Impl::Compile(GLenum kind, const std::string& body, const std::string& name) {
  const std::string header = gl.es ? "#version 300 es\nprecision highp float;\n" : "#version 330 core\n";
  const std::string text = header + body;
  const GLchar* source = text.c_str();
  GLuint shader = gl.CreateShader(kind);
  gl.ShaderSource(shader, 1, &source, nullptr);
  gl.CompileShader(shader);
  GLint ok = 0;
  gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    gl.GetShaderInfoLog(shader, sizeof log, nullptr, log);
    gl.DeleteShader(shader);
    ReportOnce("shader " + name + " does not compile: " + log);
    return 0;
  }
  return shader;
}

// The program of a shader by name; the default interface shader when that one is unknown or broken.
Program* Renderer::Impl::ProgramFor(const std::string& name) {
  const ShaderSource* source = Shaders::Find(name);
  if (source == nullptr) {
    ReportOnce("unknown shader '" + name + "'; drawing with UI/Default");
    // The name test ends the recursion: when UI/Default itself cannot be had, the caller gets
    // null.
    return name == "UI/Default" ? nullptr : ProgramFor("UI/Default");
  }
  auto it = programs.find(name);
  // The program holds its own copy of the revision, because Shaders::Register destroys the
  // ShaderSource it replaces and the old pointer can no longer be read.
  if (it != programs.end() && it->second.revision == source->revision) {
    // A failed build stays cached with id 0, so a broken shader is not compiled again for each
    // item, only after a new revision is registered.
    if (it->second.id == 0) return name == "UI/Default" ? nullptr : ProgramFor("UI/Default");
    return &it->second;
  }
  Program& program = programs[name];
  if (program.id) gl.DeleteProgram(program.id);
  // Starting afresh also drops the locations cached by Location, which belong to the deleted
  // program.
  program = Program{};
  program.revision = source->revision;
  program.blend = source->blend;
  program.source = source;
  program.id = Link(source->vertex, source->fragment, name);
  if (program.id == 0) return name == "UI/Default" ? nullptr : ProgramFor("UI/Default");
  FindUniforms(program);  // the mesh uniforms are absent (-1) in interface programs
  return &program;
}

// Misses are cached as -1 too, so a property the shader lacks costs one query per linked program.
GLint Renderer::Impl::Location(Program& program, const std::string& name) {
  auto it = program.locations.find(name);
  if (it != program.locations.end()) return it->second;
  GLint location = gl.GetUniformLocation(program.id, name.c_str());
  program.locations.emplace(name, location);
  return location;
}

GLuint Renderer::Impl::Link(const std::string& vertex, const std::string& fragment, const std::string& name) {
  GLuint vs = Compile(GL_VERTEX_SHADER, vertex, name);
  GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment, name);
  GLuint id = 0;
  if (vs && fs) {
    id = gl.CreateProgram();
    gl.AttachShader(id, vs);
    gl.AttachShader(id, fs);
    // Attribute slots take effect at the link, so they must be bound before it. All programs
    // linked here share the same slots, whatever order their sources declare the attributes in.
    gl.BindAttribLocation(id, kPositionAttribute, "a_Position");
    gl.BindAttribLocation(id, kColorAttribute, "a_Color");
    gl.BindAttribLocation(id, kTexCoordAttribute, "a_TexCoord");
    gl.BindAttribLocation(id, kNormalAttribute, "a_Normal");
    gl.LinkProgram(id);
    GLint ok = 0;
    gl.GetProgramiv(id, GL_LINK_STATUS, &ok);
    if (!ok) {
      char log[1024] = {};
      gl.GetProgramInfoLog(id, sizeof log, nullptr, log);
      gl.DeleteProgram(id);
      ReportOnce("shader " + name + " does not link: " + log);
      id = 0;
    }
  }
  // GL keeps an attached shader alive until its program is deleted, so both can go now. This also
  // frees the stage that compiled when the other did not.
  if (vs) gl.DeleteShader(vs);
  if (fs) gl.DeleteShader(fs);
  return id;
}

// Has to run after each link, since locations belong to one linked program. A name the shader
// lacks or does not use gives -1.
void Renderer::Impl::FindUniforms(Program& program) {
  const GLuint id = program.id;
  program.viewProjection = gl.GetUniformLocation(id, "u_ViewProjection");
  program.mainTex = gl.GetUniformLocation(id, "_MainTex");
  program.mainTexST = gl.GetUniformLocation(id, "_MainTex_ST");
  program.color = gl.GetUniformLocation(id, "_Color");
  program.coverage = gl.GetUniformLocation(id, "u_Coverage");
  program.alphaClip = gl.GetUniformLocation(id, "u_AlphaClip");
  program.model = gl.GetUniformLocation(id, "u_Model");
  program.normalMatrix = gl.GetUniformLocation(id, "u_NormalMatrix");
  program.lightDirection = gl.GetUniformLocation(id, "u_LightDirection");
  program.lightColor = gl.GetUniformLocation(id, "u_LightColor");
  program.ambient = gl.GetUniformLocation(id, "u_Ambient");
  program.cameraPosition = gl.GetUniformLocation(id, "u_CameraPosition");
  program.tint = gl.GetUniformLocation(id, "u_Tint");
  program.viewportSize = gl.GetUniformLocation(id, "u_ViewportSize");
}

// The mesh stage of a shader by name; "Unlit/Texture"'s when it has none, is unknown or broken.
Program* Renderer::Impl::MeshProgramFor(const std::string& name) {
  const ShaderSource* source = Shaders::Find(name);
  const bool fallback = name == "Unlit/Texture";
  if (source == nullptr || source->meshVertex.empty()) {
    ReportOnce(source == nullptr ? "unknown shader '" + name + "'; drawing the mesh with Unlit/Texture"
                                 : "shader '" + name + "' cannot draw meshes; drawing with Unlit/Texture");
    return fallback ? nullptr : MeshProgramFor("Unlit/Texture");
  }
  // A cache apart from `programs`, as one name, such as Sprites/Default, can have both an
  // interface and a mesh program.
  auto it = meshPrograms.find(name);
  if (it != meshPrograms.end() && it->second.revision == source->revision) {
    if (it->second.id == 0) return fallback ? nullptr : MeshProgramFor("Unlit/Texture");
    return &it->second;
  }
  Program& program = meshPrograms[name];
  if (program.id) gl.DeleteProgram(program.id);
  program = Program{};
  program.revision = source->revision;
  program.blend = source->blend;
  program.source = source;
  // Sprites/Default has no meshFragment, so its interface fragment is linked here; that works
  // because the mesh vertex stage also writes v_Color and v_TexCoord. Toon/Lit brings its own.
  program.id = Link(source->meshVertex, source->meshFragment.empty() ? source->fragment : source->meshFragment, name);
  if (program.id == 0) return fallback ? nullptr : MeshProgramFor("Unlit/Texture");
  FindUniforms(program);
  return &program;
}

// glUniform calls write to the program in use, so `program` must be the current one here and in
// the two setters below.
void Renderer::Impl::SetColorUniform(Program& program, const std::string& name, Color c) {
  if (GLint l = Location(program, name); l >= 0) {
    const float v[4] = {c.r, c.g, c.b, c.a};
    gl.Uniform4fv(l, 1, v);
  }
}

void Renderer::Impl::SetMaterialFloatsAndTextures(Program& program, const Material& material) {
  for (const auto& [name, f] : material.floats)
    if (GLint l = Location(program, name); l >= 0) gl.Uniform1f(l, f);
  // Unit 0 is left to _MainTex; the others get 1 to 7. A texture the shader lacks takes no unit:
  // if the second of three is unknown to it, the first gets 1 and the third 2.
  int unit = 1;
  for (const auto& [name, t] : material.textures) {
    if (name == "_MainTex") continue;
    GLint l = Location(program, name);
    if (l < 0 || unit >= 8) continue;
    gl.ActiveTexture(GL_TEXTURE0 + unit);
    BindTexture(t.get());
    gl.Uniform1i(l, unit++);
  }
}

// The main texture's scale (x, y) and offset (z, w) from the material's "_MainTex_ST"; identity
// without a material or without the property.
void Renderer::Impl::SetMainTextureTransform(Program& program, const Material* material) {
  // Where the uniform exists, even the identity is written, because a uniform keeps its last value
  // and could still hold another material's. A value of (0.5, 0.5, 0.25, 0) maps u from 0..1 to
  // 0.25..0.75.
  if (program.mainTexST < 0) return;
  const Color st =
      material && material->colors.contains("_MainTex_ST") ? material->GetColor("_MainTex_ST") : Color{1, 1, 0, 0};
  const float v[4] = {st.r, st.g, st.b, st.a};
  gl.Uniform4fv(program.mainTexST, 1, v);
}

}  // namespace engine
