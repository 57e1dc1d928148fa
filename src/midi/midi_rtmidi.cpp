#include "midi/midi_rtmidi.h"

#include <rtmidi/RtMidi.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace zan::midi {
namespace {

RtMidi::Api ToRtMidi(PortApi api) {
  switch (api) {
    case PortApi::Alsa:
      return RtMidi::LINUX_ALSA;
    case PortApi::Jack:
      return RtMidi::UNIX_JACK;
    case PortApi::WindowsMM:
      return RtMidi::WINDOWS_MM;
    case PortApi::CoreMidi:
      return RtMidi::MACOSX_CORE;
  }
  return RtMidi::UNSPECIFIED;
}

// Errors after construction reach this instead of being thrown or printed.
void IgnoreError(RtMidiError::Type, const std::string &, void *) {}

// Constructs an output for one API; nullptr when that API cannot start here.
std::unique_ptr<RtMidiOut> NewOutput(PortApi api) {
  QuietJack();
  try {
    auto out = std::make_unique<RtMidiOut>(ToRtMidi(api), OutputClientName);
    if (out->getCurrentApi() != ToRtMidi(api)) return nullptr;
    out->setErrorCallback(IgnoreError);
    return out;
  } catch (const RtMidiError &) {
    return nullptr;
  } catch (const std::exception &) {
    return nullptr;
  }
}

// Whether asking RtMidi about this API is worth it (and quiet).
bool ApiMayStart(PortApi api) {
  switch (api) {
    case PortApi::Alsa:
      return access("/dev/snd/seq", R_OK | W_OK) == 0;
    case PortApi::Jack:
      return JackServerRunning();
    default:
      return true;
  }
}

// Number of bytes of a short message with this status byte; 0 for a data byte.
std::size_t MessageLength(std::uint8_t status) {
  if (status < 0x80) return 0;
  if (status < 0xF0) return (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 2 : 3;
  switch (status) {
    case 0xF1:
    case 0xF3:
      return 2;
    case 0xF2:
      return 3;
    default:
      return 1;
  }
}

// RtMidi's JACK output crashes when it is destroyed after its server ended (it unregisters
// its port through the ended client); such an output is set aside for the rest of the run.
void KeepForever(std::unique_ptr<RtMidiOut> out) {
  static auto *kept = new std::vector<std::unique_ptr<RtMidiOut>>;
  kept->push_back(std::move(out));
}

// Opens the port of this name on a new output; nullptr when it is not there.
std::unique_ptr<RtMidiOut> OpenPortByName(PortApi api, const std::string &portName) {
  auto out = NewOutput(api);
  if (!out) return nullptr;
  try {
    const unsigned int count = out->getPortCount();
    for (unsigned int i = 0; i < count; ++i) {
      if (out->getPortName(i) != portName) continue;
      out->openPort(i, "out");
      if (out->isPortOpen()) return out;
      break;
    }
  } catch (const std::exception &) {
  }
  return nullptr;
}

class PortDevice final : public Device {
 public:
  PortDevice(PortApi api, std::string portName) : api_(api), portName_(std::move(portName)) {}
  ~PortDevice() override { close(); }

  bool open() override {
    close();
    // A JACK port is watched from before it opens, so no end of its server goes unnoticed.
    std::unique_ptr<JackWatch> watch;
    if (api_ == PortApi::Jack) {
      watch = std::make_unique<JackWatch>();
      if (!watch->start([this] { signalGone(); })) watch.reset();
    }
    auto out = OpenPortByName(api_, portName_);
    if (!out) return false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      out_ = std::move(out);
    }
    if (api_ == PortApi::Jack) {
      // Without a watch (the server did not answer it in time) the port plays on, but is
      // never closed through a client whose server may have ended.
      unwatched_ = !watch;
      watch_ = std::move(watch);
      watchJack();
    }
    return true;
  }

  bool send(MidiMessage message) override {
    if (!message.wellFormed()) return false;
    const unsigned char bytes[3] = {static_cast<unsigned char>(message.status),
                                    static_cast<unsigned char>(message.data1),
                                    static_cast<unsigned char>(message.data2)};
    const std::size_t length = MessageLength(bytes[0]);
    if (length == 0) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!out_) return false;
    try {
      out_->sendMessage(bytes, length);
      return true;
    } catch (const std::exception &) {
      return false;
    }
  }

  void close() override {
    if (watcher_.joinable()) {
      {
        std::lock_guard<std::mutex> lock(stopMutex_);
        stopping_ = true;
      }
      stopSignal_.notify_all();
      watcher_.join();
      stopping_ = false;
      gone_ = false;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (out_ && (unwatched_ || (watch_ && watch_->serverGone()))) KeepForever(std::move(out_));
      if (out_) {
        try {
          out_->closePort();
        } catch (const std::exception &) {
        }
        out_.reset();
      }
    }
    watch_.reset();  // a watch of an ended server keeps its client
    unwatched_ = false;
  }

 private:
  // libjack's thread: the server of the watched port has ended.
  void signalGone() {
    {
      std::lock_guard<std::mutex> lock(stopMutex_);
      gone_ = true;
    }
    stopSignal_.notify_all();
  }

  // A JACK server that ended and started again takes the output port with it: the port is
  // opened again, by its name, once the server and the port are back; the new server is
  // watched before the port opens on it. While the port is gone this looks five times a
  // second, and a watch of the new server is kept while its port is not there yet.
  void watchJack() {
    watcher_ = std::thread([this] {
      std::unique_ptr<JackWatch> next;
      std::unique_lock<std::mutex> stop(stopMutex_);
      while (!stopping_) {
        const auto pause =
            isOpen() && !gone_ ? std::chrono::milliseconds(500) : std::chrono::milliseconds(200);
        stopSignal_.wait_for(stop, pause, [this] { return stopping_ || gone_; });
        if (stopping_) break;
        const bool gone = gone_;
        if (isOpen() && !gone) continue;
        stop.unlock();
        if (gone) {
          {
            std::lock_guard<std::mutex> lock(mutex_);
            if (out_) KeepForever(std::move(out_));
          }
          watch_.reset();
          next.reset();  // a watch of an ended server keeps its client
          unwatched_ = false;
          std::lock_guard<std::mutex> lock(stopMutex_);
          gone_ = false;
        }
        if (next && next->serverGone()) next.reset();
        if (!next) {
          // Connecting the watch is also the question whether a server runs (bounded).
          next = std::make_unique<JackWatch>();
          if (!next->start([this] { signalGone(); })) next.reset();
        }
        if (next) {
          if (auto fresh = OpenPortByName(api_, portName_)) {
            watch_.reset(next.release());
            std::lock_guard<std::mutex> lock(mutex_);
            out_ = std::move(fresh);
          }
        }
        stop.lock();
      }
    });
  }

  bool isOpen() {
    std::lock_guard<std::mutex> lock(mutex_);
    return out_ != nullptr;
  }

  PortApi api_;
  std::string portName_;
  std::mutex mutex_;  // guards out_
  std::unique_ptr<RtMidiOut> out_;
  std::thread watcher_;
  std::mutex stopMutex_;
  std::condition_variable stopSignal_;
  bool stopping_ = false;
  bool gone_ = false;  // the JACK server of the open port has ended
  // The watch of the open JACK port's server; the watcher thread's while it runs.
  std::unique_ptr<JackWatch> watch_;
  bool unwatched_ = false;  // the JACK port opened without a watch
};

}  // namespace

std::vector<PortApi> PortApis() {
#if defined(_WIN32)
  return {PortApi::WindowsMM};
#elif defined(__APPLE__)
  return {PortApi::CoreMidi, PortApi::Jack};
#else
  return {PortApi::Alsa, PortApi::Jack};
#endif
}

std::vector<std::string> PortNames(PortApi api) {
  std::vector<std::string> names;
  auto out = NewOutput(api);
  if (!out) return names;
  try {
    const unsigned int count = out->getPortCount();
    for (unsigned int i = 0; i < count; ++i) {
      std::string name = out->getPortName(i);
      if (!name.empty()) names.push_back(std::move(name));
    }
  } catch (const std::exception &) {
  }
  return names;
}

std::unique_ptr<Device> MakePortDevice(PortApi api, std::string portName) {
  return std::make_unique<PortDevice>(api, std::move(portName));
}

void AppendPortDevices(std::vector<DeviceEntry> &out, std::size_t limit) {
  for (PortApi api : PortApis()) {
    if (out.size() >= limit) return;
    if (!ApiMayStart(api)) continue;
    for (std::string &name : PortNames(api)) {
      if (out.size() >= limit) return;
      out.push_back({name, [api, name] { return MakePortDevice(api, name); }});
    }
  }
}

}  // namespace zan::midi
