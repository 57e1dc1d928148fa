#pragma once
// The MIDI output service: numbered output devices that can be opened, sent short
// messages and closed. Device 0 is the built-in synthesizer; the system's MIDI output
// ports follow. Handles are small nonzero numbers; every call answers with an error
// code, 0 meaning success.
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
  // Sends one short message: status in byte 0, data bytes in bytes 1 and 2.
  virtual bool send(std::uint32_t message) = 0;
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

// midiOutOpen writes the new handle into *handle only on success.
std::uint16_t midiOutOpen(std::int16_t *handle, std::int16_t deviceId, std::uint32_t callback,
                          std::uint32_t callbackInstance, std::uint32_t flags);
std::uint16_t midiOutShortMsg(std::int16_t handle, std::uint32_t message);
std::uint16_t MidiOutClose(std::int16_t handle);

// The device behind an open handle, nullptr if the handle is not open. Lets tests reach
// a backend's own interface (for example to render the synthesizer's audio).
Device *OpenDevice(std::int16_t handle);

// Provided by the backends: appends the built-in synthesizer and the system's ports, and
// stops once `out` holds `limit` entries.
void CollectSystemDevices(std::vector<DeviceEntry> &out,
                          std::size_t limit = std::numeric_limits<std::size_t>::max());

// Test seam: while a recorder is installed it is the only device (device 0), and
// every open, message and close is recorded with its handle.
struct RecordedEvent {
  enum Kind { Open, Message, Close } kind;
  std::int16_t handle;
  std::uint32_t message;  // 0 for Open and Close
};
struct Recorder {
  std::vector<RecordedEvent> events;
  bool failOpen = false;  // makes every open fail, as a missing device would
  // The messages only, in order.
  std::vector<std::uint32_t> messages() const;
  void clear() { events.clear(); }
};
void InstallRecorder(Recorder *recorder);  // nullptr removes it

}  // namespace zan::midi
