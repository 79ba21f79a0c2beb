// libzefra_sound.so's entry point (host/Modules.h).
#include "host/Modules.h"
#include "host/QtSoundOutput.h"

// The static table is built on the first call, so the returned address stays good for later calls.
extern "C" __attribute__((visibility("default"))) const host::SoundModule* zefra_sound_module() {
  static const host::SoundModule module{
      []() -> std::unique_ptr<engine::SoundOutput> { return std::make_unique<host::QtSoundOutput>(); },
  };
  return &module;
}
