#pragma once
// Sound output through QAudioSink. The sink lives on a thread of its own and pulls interleaved stereo
// float frames from the engine's mixer there, so a busy main thread does not starve the device.
#include <QThread>
#include <functional>
#include <memory>

#include "engine/platform/Platform.h"

class QAudioSink;

namespace host {

class QtSoundOutput final : public engine::SoundOutput {
 public:
  QtSoundOutput();
  ~QtSoundOutput() override;
  bool Start(int sampleRate, std::function<void(float* frames, int count)> pull) override;
  void Stop() override;

 private:
  class PullDevice;
  QThread thread_;
  QObject context_;               // moved to thread_: what work for the sink thread is queued on
  QAudioSink* sink_ = nullptr;    // lives on thread_
  PullDevice* device_ = nullptr;  // lives on thread_
};

}  // namespace host
