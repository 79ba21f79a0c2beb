/*
 * Lists the OpenGL entry points once, as rows of return type, name and parameters, and builds a
 * table of function pointers from that list. The list is a macro that takes another macro, so the
 * same rows can be expanded again for a different purpose and the expansions cannot drift apart.
 * The table starts out with null pointers and is filled by Load, which has to succeed before
 * anything is called through it. The names leave out the gl prefix that the standard gives them,
 * and the namespace stands in for it.
 */
#pragma once
// The OpenGL entry points the renderer uses, loaded through the host's getProcAddress. The engine has
// no link-time GL dependency; this header is private to src/engine/render.
#include <GL/glcorearb.h>

#include <string>

namespace engine::gl {

// X(return type, name, parameters)
#define ZEFRA_GL_FUNCTIONS(X)                                                                                      \
  X(const GLubyte*, GetString, (GLenum name))                                                                      \
  X(void, GetIntegerv, (GLenum pname, GLint * data))                                                               \
  X(GLenum, GetError, ())                                                                                          \
  X(void, Viewport, (GLint x, GLint y, GLsizei width, GLsizei height))                                             \
  X(void, Scissor, (GLint x, GLint y, GLsizei width, GLsizei height))                                              \
  X(void, Enable, (GLenum cap))                                                                                    \
  X(void, Disable, (GLenum cap))                                                                                   \
  X(void, ClearColor, (GLfloat r, GLfloat g, GLfloat b, GLfloat a))                                                \
  X(void, ClearStencil, (GLint s))                                                                                 \
  X(void, Clear, (GLbitfield mask))                                                                                \
  X(void, BlendFuncSeparate, (GLenum srcRgb, GLenum dstRgb, GLenum srcAlpha, GLenum dstAlpha))                     \
  X(void, BlendEquation, (GLenum mode))                                                                            \
  X(void, StencilFunc, (GLenum func, GLint ref, GLuint mask))                                                      \
  X(void, StencilOp, (GLenum fail, GLenum zfail, GLenum zpass))                                                    \
  X(void, StencilMask, (GLuint mask))                                                                              \
  X(void, ColorMask, (GLboolean r, GLboolean g, GLboolean b, GLboolean a))                                         \
  X(void, DepthMask, (GLboolean flag))                                                                             \
  X(void, DepthFunc, (GLenum func))                                                                                \
  X(GLuint, CreateShader, (GLenum type))                                                                           \
  X(void, ShaderSource, (GLuint shader, GLsizei count, const GLchar* const* string, const GLint* length))          \
  X(void, CompileShader, (GLuint shader))                                                                          \
  X(void, GetShaderiv, (GLuint shader, GLenum pname, GLint * params))                                              \
  X(void, GetShaderInfoLog, (GLuint shader, GLsizei size, GLsizei * length, GLchar * log))                         \
  X(void, DeleteShader, (GLuint shader))                                                                           \
  X(GLuint, CreateProgram, ())                                                                                     \
  X(void, AttachShader, (GLuint program, GLuint shader))                                                           \
  X(void, BindAttribLocation, (GLuint program, GLuint index, const GLchar* name))                                  \
  X(void, LinkProgram, (GLuint program))                                                                           \
  X(void, GetProgramiv, (GLuint program, GLenum pname, GLint * params))                                            \
  X(void, GetProgramInfoLog, (GLuint program, GLsizei size, GLsizei * length, GLchar * log))                       \
  X(void, DeleteProgram, (GLuint program))                                                                         \
  X(void, UseProgram, (GLuint program))                                                                            \
  X(GLint, GetUniformLocation, (GLuint program, const GLchar* name))                                               \
  X(void, Uniform1i, (GLint location, GLint v))                                                                    \
  X(void, Uniform4i, (GLint location, GLint x, GLint y, GLint z, GLint w))                                         \
  X(void, Uniform1f, (GLint location, GLfloat v))                                                                  \
  X(void, Uniform4fv, (GLint location, GLsizei count, const GLfloat* v))                                           \
  X(void, UniformMatrix4fv, (GLint location, GLsizei count, GLboolean transpose, const GLfloat* v))                \
  X(void, GenVertexArrays, (GLsizei n, GLuint * arrays))                                                           \
  X(void, BindVertexArray, (GLuint array))                                                                         \
  X(void, DeleteVertexArrays, (GLsizei n, const GLuint* arrays))                                                   \
  X(void, GenBuffers, (GLsizei n, GLuint * buffers))                                                               \
  X(void, BindBuffer, (GLenum target, GLuint buffer))                                                              \
  X(void, BufferData, (GLenum target, GLsizeiptr size, const void* data, GLenum usage))                            \
  X(void, DeleteBuffers, (GLsizei n, const GLuint* buffers))                                                       \
  X(void, VertexAttribPointer,                                                                                     \
    (GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride, const void* pointer))            \
  X(void, EnableVertexAttribArray, (GLuint index))                                                                 \
  X(void, GenTextures, (GLsizei n, GLuint * textures))                                                             \
  X(void, BindTexture, (GLenum target, GLuint texture))                                                            \
  X(void, ActiveTexture, (GLenum texture))                                                                         \
  X(void, TexImage2D,                                                                                              \
    (GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height, GLint border, GLenum format, \
     GLenum type, const void* pixels))                                                                             \
  X(void, TexSubImage2D,                                                                                           \
    (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height, GLenum format,       \
     GLenum type, const void* pixels))                                                                             \
  X(void, TexParameteri, (GLenum target, GLenum pname, GLint param))                                               \
  X(void, GenerateMipmap, (GLenum target))                                                                         \
  X(void, DeleteTextures, (GLsizei n, const GLuint* textures))                                                     \
  X(void, PixelStorei, (GLenum pname, GLint param))                                                                \
  X(void, DrawElements, (GLenum mode, GLsizei count, GLenum type, const void* indices))                            \
  X(void, ReadPixels, (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels)) \
  X(void, GenFramebuffers, (GLsizei n, GLuint * framebuffers))                                                     \
  X(void, BindFramebuffer, (GLenum target, GLuint framebuffer))                                                    \
  X(void, DeleteFramebuffers, (GLsizei n, const GLuint* framebuffers))                                             \
  X(GLenum, CheckFramebufferStatus, (GLenum target))                                                               \
  X(void, FramebufferRenderbuffer, (GLenum target, GLenum attachment, GLenum rbTarget, GLuint rb))                 \
  X(void, GenRenderbuffers, (GLsizei n, GLuint * renderbuffers))                                                   \
  X(void, BindRenderbuffer, (GLenum target, GLuint renderbuffer))                                                  \
  X(void, DeleteRenderbuffers, (GLsizei n, const GLuint* renderbuffers))                                           \
  X(void, RenderbufferStorageMultisample,                                                                          \
    (GLenum target, GLsizei samples, GLenum internalformat, GLsizei width, GLsizei height))                        \
  X(void, BlitFramebuffer,                                                                                         \
    (GLint srcX0, GLint srcY0, GLint srcX1, GLint srcY1, GLint dstX0, GLint dstY0, GLint dstX1, GLint dstY1,       \
     GLbitfield mask, GLenum filter))                                                                              \
  X(void, CullFace, (GLenum mode))                                                                                 \
  X(void, FrontFace, (GLenum mode))                                                                                \
  X(void, Uniform2f, (GLint location, GLfloat x, GLfloat y))                                                       \
  X(void, DrawArrays, (GLenum mode, GLint first, GLsizei count))                                                   \
  X(void, FramebufferTexture2D, (GLenum target, GLenum attachment, GLenum texTarget, GLuint texture, GLint level)) \
  X(void, Finish, ())                                                                                              \
  X(void, Flush, ())

// Holds one function pointer per row of the list, plus the flag that tells the two kinds of
// context apart. Before Load has filled it, a call such as api.Clear(mask) goes through a null
// pointer, which is undefined behaviour. The pointers carry no context of their own: OpenGL
// applies a call to whatever context is current on the calling thread, so a second Api value does
// not give a second set of GL state. On some platforms the addresses belong to the context that
// was current when they were fetched, so a new context calls for a new Load.
struct Api {
// Turns a row into a member declaration: the Viewport row becomes void (APIENTRYP Viewport)(GLint
// x, GLint y, GLsizei width, GLsizei height) = nullptr. The parameter list brings its own
// parentheses, which keeps its commas from being read as separators between macro arguments, so a
// row without parameters still has to write (). APIENTRYP adds the platform's calling convention
// to the pointer; on 32-bit Windows a pointer without it would leave the stack unbalanced after a
// call.
#define ZEFRA_GL_MEMBER(ret, name, params) ret(APIENTRYP name) params = nullptr;
  // Adding a row to the list is enough to add a member here, in the same position as in the list.
  // The host hands out plain void pointers, so the compiler cannot check a row against the real
  // function: a wrong parameter type or count still compiles and fails only when the call is made.
  // The helper macro is undefined straight after use so that it does not reach the files that
  // include this header, while the list itself stays defined for further expansions.
  ZEFRA_GL_FUNCTIONS(ZEFRA_GL_MEMBER)
#undef ZEFRA_GL_MEMBER

  bool es = false;  // an OpenGL ES 3.0 context rather than desktop core

  // Loads every entry point; on failure returns false and names the first missing one in `missing`.
  bool Load(void* (*getProcAddress)(const char*), std::string& missing);
};

}  // namespace engine::gl
