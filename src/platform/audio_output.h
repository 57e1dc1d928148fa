#pragma once
// What a sound server stream of the synthesizer's own needs from the synthesizer, and what
// the synthesizer needs from such a stream. The stream calls fill() on its audio thread for
// every buffer; when fill() answers that the synthesizer has gone idle, the stream pauses
// itself (corks) so that nothing is rendered and the server can rest, and wake() from any
// thread starts it again.
#include <cstdint>
#include <string>

namespace zan::audio {

class Source {
 public:
  virtual ~Source() = default;
  // Audio thread: renders `frames` interleaved stereo frames into `out`. True when the
  // stream should pause now: nothing sounds and nothing waits to be played.
  virtual bool fill(float *out, int frames) = 0;
  // Whether the source still wants the stream paused (a pause requested by fill() is
  // carried out later on another thread, and a note may have come in between).
  virtual bool idle() const = 0;
};

class Stream {
 public:
  virtual ~Stream() = default;
  // Connects to the sound server; false when none answers. Never starts a server.
  virtual bool connect() = 0;
  // The sample rate the stream should be rendered at, known after connect().
  virtual std::uint32_t rate() const = 0;
  // Starts playing from the source at that rate, with a buffer of about targetMs.
  virtual bool start(Source *source, double targetMs) = 0;
  // Stops the audio thread; the source is not called again afterwards.
  virtual void stop() = 0;
  // Any thread: starts a paused stream again.
  virtual void wake() = 0;
  // Whether the stream is paused for idleness.
  virtual bool paused() const = 0;
  // The buffering the stream is configured with, in milliseconds.
  virtual double latencyMs() const = 0;
  // Buffers the stream could not fill in time since start.
  virtual int underruns() const = 0;
  // The stream's name in SynthDevice::output().
  virtual std::string name() const = 0;
};

// The name under which desktops' volume controls show the program's sound.
inline constexpr const char *kApplicationName = "ZAN Quintenzirkel";

}  // namespace zan::audio
