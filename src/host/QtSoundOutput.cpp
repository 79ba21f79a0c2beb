#include "host/QtSoundOutput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <algorithm>
#include <cstring>

namespace host {

// A read-only device whose bytes are the mixer's output, produced on demand.
class QtSoundOutput::PullDevice final : public QIODevice {
 public:
  // The buffer is sized once for the largest read, so the sound thread never allocates.
  explicit PullDevice(std::function<void(float*, int)> pull) : pull_(std::move(pull)) {
    buffer_.resize(static_cast<std::size_t>(kMaxFrames) * 2);
  }
  bool isSequential() const override { return true; }
  qint64 bytesAvailable() const override { return 1 << 16; }

 protected:
  qint64 readData(char* data, qint64 maxSize) override {
    constexpr qint64 frameBytes = 2 * sizeof(float);
    const int frames = static_cast<int>(std::min<qint64>(maxSize / frameBytes, kMaxFrames));
    if (frames <= 0) return 0;
    // The engine's callback writes aligned floats; QAudioSink's buffer need not be aligned.
    std::fill_n(buffer_.begin(), static_cast<std::size_t>(frames) * 2, 0.0f);
    pull_(buffer_.data(), frames);
    std::memcpy(data, buffer_.data(), static_cast<std::size_t>(frames) * frameBytes);
    return frames * frameBytes;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  static constexpr int kMaxFrames = 1 << 14;
  std::function<void(float*, int)> pull_;
  std::vector<float> buffer_;
};

QtSoundOutput::QtSoundOutput() {
  thread_.setObjectName("zefra-sound");
  context_.moveToThread(&thread_);
}

QtSoundOutput::~QtSoundOutput() { Stop(); }

bool QtSoundOutput::Start(int sampleRate, std::function<void(float* frames, int count)> pull) {
  Stop();
  QAudioDevice output = QMediaDevices::defaultAudioOutput();
  if (output.isNull()) return false;
  QAudioFormat format;
  format.setSampleRate(sampleRate);
  format.setChannelCount(2);
  format.setSampleFormat(QAudioFormat::Float);
  if (!output.isFormatSupported(format)) return false;

  thread_.start();
  bool started = false;
  // The sink is created, started and later destroyed on its own thread, where it pulls.
  QMetaObject::invokeMethod(
      &context_,
      [&] {
        device_ = new PullDevice(std::move(pull));
        device_->open(QIODevice::ReadOnly);
        sink_ = new QAudioSink(output, format);
        sink_->setBufferSize(sampleRate / 20 * 2 * static_cast<int>(sizeof(float)));  // 50 ms
        sink_->start(device_);
        started = sink_->error() == QAudio::NoError;
      },
      Qt::BlockingQueuedConnection);
  if (!started) Stop();
  return started;
}

void QtSoundOutput::Stop() {
  if (!thread_.isRunning()) return;
  QMetaObject::invokeMethod(
      &context_,
      [this] {
        if (sink_) sink_->stop();
        delete sink_;
        delete device_;
        sink_ = nullptr;
        device_ = nullptr;
      },
      Qt::BlockingQueuedConnection);
  thread_.quit();
  thread_.wait();
}

}  // namespace host
