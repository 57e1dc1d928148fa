#pragma once
// Where the built-in synthesizer's audio goes. A sink owns an audio thread (or a sound
// server's callback) and asks its render function for exactly the frames it is about to
// play; the synthesizer knows nothing of the sound system behind it.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace zan::audio {

// Fills `frames` stereo frames: sample i of the left channel at left[i * step], of the right
// channel at right[i * step] (step 2 with left + 1 == right for interleaved buffers, 1 for
// separate ones). Called on the sink's audio thread. Returns true when the sink may pause
// now: nothing sounds and nothing waits to be played.
using RenderFunction = std::function<bool(float *left, float *right, int frames, int step)>;
// Whether the synthesizer still wants the sink paused: a pause asked for by the render
// function may be carried out a moment later, and a note may have come in between.
using IdleFunction = std::function<bool()>;
// Told on the sink's own thread when the sound system went away under the started output.
using LossFunction = std::function<void()>;

// The name under which desktops' volume controls show the program's sound.
inline constexpr const char *kApplicationName = "ZAN Quintenzirkel";

class AudioSink {
 public:
  virtual ~AudioSink() = default;
  // Reaches the sound system, bounded in time, and learns its sample rate; false when it
  // does not answer.
  virtual bool connect() = 0;
  // The rate the output plays without resampling; known after connect().
  virtual std::uint32_t sampleRate() const = 0;
  // Starts playing what `render` produces at `rate`; false when the output does not start.
  virtual bool start(RenderFunction render, std::uint32_t rate) = 0;
  // Stops the audio thread; render is not called after stop() returns.
  virtual void stop() = 0;
  // The output's name as SynthDevice::output() reports it.
  virtual std::string name() const = 0;
  // The audio buffering the output was configured with, in milliseconds.
  virtual double configuredLatencyMs() const = 0;
  // After a failed connect() or start(): whether the server accepted the connection but did
  // not answer in time (rather than refusing it), so other clients of the same server would
  // wait too.
  virtual bool serverHung() const { return false; }
  // Buffer underruns since start.
  virtual int underruns() const { return 0; }
  // The present latency as the sound server reports it; -1 when unknown.
  virtual double streamLatencyMs() const { return -1; }
  // True once the sound system went away under a started output (a server that ended or
  // crashed); the owner replaces the sink with a new one when the server is back.
  virtual bool lost() const { return false; }
  // Any thread, at any time: who is told of the loss, so its owner need not poll lost().
  // A loss before the function was set is seen in lost() only.
  void setLossFunction(LossFunction loss) {
    std::lock_guard<std::mutex> lock(lossMutex_);
    loss_ = std::move(loss);
  }

  // Sinks that pause while idle. The pause (when render asked for it and idle() still
  // holds) and wake() are taken under the sink's own lock, so a note sent just as the sink
  // pauses wakes it again. Sinks that cannot pause ignore both.
  void setIdleFunction(IdleFunction idle) { idle_ = std::move(idle); }
  // Any thread: a paused sink plays again.
  virtual void wake() {}
  virtual bool paused() const { return false; }

 protected:
  bool stillIdle() const { return idle_ && idle_(); }
  // The sink's thread, after lost() became true.
  void reportLoss() {
    std::lock_guard<std::mutex> lock(lossMutex_);
    if (loss_) loss_();
  }

 private:
  IdleFunction idle_;
  std::mutex lossMutex_;
  LossFunction loss_;
};

}  // namespace zan::audio
