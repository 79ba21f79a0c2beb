/*
 * Loads the web and sound libraries on first use and hands out their function tables. Each is
 * tried once and the outcome, null included, is kept in a global without a lock, so calls belong
 * on one thread.
 */
#include "host/Modules.h"

#include <dlfcn.h>

#include <string>

#include "engine/core/Log.h"

namespace host {
namespace {

// The folder of this library, where the module libraries are built and installed beside it.
std::string OwnFolder() {
  // Finds the library by the address of one of its own functions. The result ends in "/"; when it
  // is empty, dlopen gets a bare file name and uses its own search path.
  Dl_info info{};
  if (!dladdr(reinterpret_cast<const void*>(&OwnFolder), &info) || !info.dli_fname) return {};
  const std::string path = info.dli_fname;
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The module's entry point `symbol` (a function returning its table), null after logging why.
template <class Table>
const Table* Load(const char* file, const char* symbol) {
  const std::string path = OwnFolder() + file;
  // RTLD_NOW makes an unresolved symbol fail here, where it is logged, rather than in a later
  // call.
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);  // kept loaded for the process's life
  if (!library) {
    engine::Log::Error(std::string("cannot load ") + file + ": " + dlerror());
    return nullptr;
  }
  auto entry = reinterpret_cast<const Table* (*)()>(dlsym(library, symbol));
  if (!entry) {
    engine::Log::Error(std::string(file) + " has no " + symbol);
    return nullptr;
  }
  return entry();
}

// `tried` tells a failed load from one not yet attempted, as both have a null table.
struct Loaded {
  bool tried = false;
  const void* table = nullptr;
};
Loaded gWeb, gSound;

}  // namespace

const WebModule* LoadWebModule() {
  if (!gWeb.tried) {
    gWeb.tried = true;
    gWeb.table = Load<WebModule>("libzefra_web.so", "zefra_web_module");
  }
  return static_cast<const WebModule*>(gWeb.table);
}

const WebModule* LoadedWebModule() { return static_cast<const WebModule*>(gWeb.table); }

const SoundModule* LoadSoundModule() {
  if (!gSound.tried) {
    gSound.tried = true;
    gSound.table = Load<SoundModule>("libzefra_sound.so", "zefra_sound_module");
  }
  return static_cast<const SoundModule*>(gSound.table);
}

bool LazySoundOutput::Start(int sampleRate, std::function<void(float* frames, int count)> pull) {
  // The output survives Stop, so a restart reuses it.
  if (!output_) {
    const SoundModule* module = LoadSoundModule();
    if (!module) return false;
    output_ = module->create();
  }
  return output_->Start(sampleRate, std::move(pull));
}

void LazySoundOutput::Stop() {
  if (output_) output_->Stop();
}

}  // namespace host
