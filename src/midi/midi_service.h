#pragma once
// The MIDI output service: numbered output devices, opened into a MidiOutput that sends
// them short messages and closes them when it goes. Device 0 is the built-in synthesizer;
// the system's MIDI output ports follow.
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "midi/midi_message.h"

namespace zan::midi {

enum ErrorCode : std::uint16_t {
  NoError = 0,
  ErrUnspecified = 1,
  ErrBadDeviceId = 2,
  ErrInvalidHandle = 5,
  ErrNoDriver = 6,
};

// One output device as the service sees it.
class Device {
 public:
  virtual ~Device() = default;
  virtual bool open() = 0;
  // Told once open() has succeeded: the handle that names this open (MidiOutput::handle()).
  virtual void opened(std::int16_t /*handle*/) {}
  // Plays one short message; false when the device cannot take it.
  virtual bool send(MidiMessage message) = 0;
  virtual void close() = 0;
};

struct DeviceEntry {
  std::string name;
  std::function<std::unique_ptr<Device>()> make;
};

// The devices offered now, in device-number order. `limit` lets a caller that needs only
// the first devices skip asking slow backends about their ports.
std::vector<DeviceEntry> ListDevices(std::size_t limit = std::numeric_limits<std::size_t>::max());
std::vector<std::string> ListDeviceNames();

// Which device a user's selection names: a device number as digits, or else part of a device
// name (case-insensitive, the first match wins). nullopt when no device name matches.
std::optional<std::int16_t> ResolveDeviceSelection(const std::string &selection,
                                                   const std::vector<std::string> &names);
// The same against the devices offered now; asks the backends only for a name.
std::optional<std::int16_t> ResolveDeviceSelection(const std::string &selection);

// One open output device, closed when the output is closed, reopened or destroyed.
class MidiOutput {
 public:
  MidiOutput() = default;
  ~MidiOutput() { close(); }
  MidiOutput(const MidiOutput &) = delete;
  MidiOutput &operator=(const MidiOutput &) = delete;

  // Opens device `deviceId` in place of what was open; NoError, or why nothing opened.
  ErrorCode open(std::int16_t deviceId);
  bool isOpen() const { return device_ != nullptr; }
  // Plays one message; false when nothing is open or the device refuses the message.
  bool send(MidiMessage message);
  void close();

  // A small nonzero number, new on every open, that names this open; 0 while closed.
  std::int16_t handle() const { return handle_; }
  // The open device, nullptr while closed. Lets tests reach a backend's own interface (for
  // example to render the synthesizer's audio).
  Device *device() const { return device_.get(); }

 private:
  std::unique_ptr<Device> device_;
  std::int16_t handle_ = 0;
};

// Provided by the backends: appends the built-in synthesizer and the system's ports, and
// stops once `out` holds `limit` entries.
void CollectSystemDevices(std::vector<DeviceEntry> &out,
                          std::size_t limit = std::numeric_limits<std::size_t>::max());

// Test seam: told with the open device just before an output closes it (tests render the
// built-in synthesizer's last sound this way). An empty function removes the observer.
void ObserveDeviceClose(std::function<void(Device &)> observer);

// The seam: while a device is installed it is the only device (device 0), in place of the
// synthesizer and the system's ports. Tests install a recording device this way
// (tests/common/midi_recorder.h). An entry without `make` removes it.
void InstallDevice(DeviceEntry entry);

}  // namespace zan::midi
