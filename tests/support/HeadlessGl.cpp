/*
 * Brings up EGL without a window and makes a context current, one step at a time in the
 * constructor. The first step that fails leaves its reason in problem_ and returns, so context_ is
 * set only after everything worked. Failures up to eglInitialize also set deviceMissing_, which
 * lets ZEFRA_REQUIRE_GL skip a test there and fail it for later ones.
 */
#include "support/HeadlessGl.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace test {

namespace {
// eglGetError reports on the latest EGL call and resets the code, so this must run before any
// other EGL call.
std::string ErrorText(const char* what) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(eglGetError()));
  return std::string(what) + " failed (EGL error " + code + ")";
}
}  // namespace

HeadlessGl::HeadlessGl() {
  // Mesa's software rasteriser on every machine, so that pictures compare across machines too.
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
  const char* extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (extensions == nullptr || std::strstr(extensions, "EGL_MESA_platform_surfaceless") == nullptr) {
    problem_ = "EGL has no surfaceless platform (EGL_MESA_platform_surfaceless)";
    deviceMissing_ = true;
    return;
  }
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (getPlatformDisplay == nullptr) {
    problem_ = "eglGetPlatformDisplayEXT is missing";
    deviceMissing_ = true;
    return;
  }
  EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  EGLint major = 0, minor = 0;
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
    problem_ = ErrorText("eglInitialize");
    deviceMissing_ = true;
    return;
  }
  // Stored as soon as it is initialised, so the destructor has a display to work on even if a
  // later step fails.
  display_ = display;
  if (!eglBindAPI(EGL_OPENGL_API)) {
    problem_ = ErrorText("eglBindAPI");
    return;
  }
  const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  eglChooseConfig(display, configAttributes, &config, 1, &count);
  const EGLint contextAttributes[] = {
      EGL_CONTEXT_MAJOR_VERSION,           3,       EGL_CONTEXT_MINOR_VERSION, 3, EGL_CONTEXT_OPENGL_PROFILE_MASK,
      EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
  // With no matching config the context is made without one, which is enough here because no
  // surface is ever bound to it.
  EGLContext context =
      eglCreateContext(display, count > 0 ? config : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, contextAttributes);
  if (context == EGL_NO_CONTEXT) {
    problem_ = ErrorText("eglCreateContext");
    return;
  }
  if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
    // The text is taken before eglDestroyContext, which would replace the error code.
    problem_ = ErrorText("eglMakeCurrent");
    eglDestroyContext(display, context);
    return;
  }
  context_ = context;
}

HeadlessGl::~HeadlessGl() {
  if (display_ == nullptr) return;
  // Unbinding comes first: EGL puts off destroying a context that is still current.
  eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (context_) eglDestroyContext(display_, context_);
  // The display is left initialised: Mesa's surfaceless display is shared by every context of the
  // process, and terminating it under a later test would cost a full driver start.
}

void* HeadlessGl::GetProcAddress(const char* name) { return reinterpret_cast<void*>(eglGetProcAddress(name)); }

}  // namespace test
