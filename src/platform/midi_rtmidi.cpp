/*
 * Offers the system's MIDI output ports as devices, through RtMidi. AppendPortDevices walks the
 * platform's APIs, lists their port names and adds an entry for each, whose factory makes a
 * PortDevice. Such a device keeps only the API and the name; open() looks the port up again, as
 * numbers may have changed since the listing. RtMidi's exceptions are caught here and become
 * false, null or a shorter list.
 */
#include "platform/midi_rtmidi.h"

#include <rtmidi/RtMidi.h>
#include <unistd.h>

#include <cstdint>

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
    auto out = std::make_unique<RtMidiOut>(ToRtMidi(api), "ZAN Midi Piano");
    // RtMidi can fall back to another API when the requested one is not compiled in; its ports
    // would then be listed under the wrong API.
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
  // Program change (0xC0) and channel pressure (0xD0) carry one data byte, the other channel
  // messages two: 0xC3 gives 2, 0x93 gives 3.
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

// out_ is set only while a port is open: a failed open() and close() both reset it, so send() can
// test it alone and close() may be called repeatedly.
class PortDevice final : public Device {
 public:
  PortDevice(PortApi api, std::string portName) : api_(api), portName_(std::move(portName)) {}
  ~PortDevice() override { close(); }

  bool open() override {
    out_ = NewOutput(api_);
    if (!out_) return false;
    try {
      const unsigned int count = out_->getPortCount();
      for (unsigned int i = 0; i < count; ++i) {
        // The first port of exactly this name is taken; if it does not open, a second one of the
        // same name is not tried.
        if (out_->getPortName(i) != portName_) continue;
        out_->openPort(i, "out");
        // The error callback swallows failures of openPort, so the result has to be asked for.
        if (out_->isPortOpen()) return true;
        break;
      }
    } catch (const std::exception &) {
    }
    out_.reset();
    return false;
  }

  bool send(std::uint32_t message) override {
    if (!out_) return false;
    // The lowest byte goes first: 0x643C90 is sent as 90 3C 64, a note on for note 60 at velocity
    // 100.
    const unsigned char bytes[3] = {static_cast<unsigned char>(message & 0xFF),
                                    static_cast<unsigned char>((message >> 8) & 0xFF),
                                    static_cast<unsigned char>((message >> 16) & 0xFF)};
    const std::size_t length = MessageLength(bytes[0]);
    if (length == 0) return false;
    try {
      out_->sendMessage(bytes, length);
      // True means only that no exception came; errors given to the callback go unnoticed.
      return true;
    } catch (const std::exception &) {
      return false;
    }
  }

  void close() override {
    if (!out_) return;
    try {
      out_->closePort();
    } catch (const std::exception &) {
    }
    out_.reset();
  }

 private:
  PortApi api_;
  std::string portName_;
  std::unique_ptr<RtMidiOut> out_;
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
    // Checked before ApiMayStart, so that a full list costs no JACK probe.
    if (out.size() >= limit) return;
    if (!ApiMayStart(api)) continue;
    for (std::string &name : PortNames(api)) {
      if (out.size() >= limit) return;
      // The factory holds its own copies of the API and name, since it may run long after this
      // loop; each call makes a new, unopened device.
      out.push_back({name, [api, name] { return MakePortDevice(api, name); }});
    }
  }
}

}  // namespace zan::midi
