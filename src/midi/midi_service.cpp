/*
 * Lists the output devices, resolves a user's text to a device number and opens that number as the
 * one device of a MidiOutput. Each opening lists the devices afresh, so a number counts in the
 * order of that moment. The installed device, the close observer and the handle counter are shared
 * by the whole process, without a lock.
 */
#include "midi/midi_service.h"

#include <algorithm>
#include <cctype>

#include "midi/port_text.h"

namespace zan::midi {
namespace {

// The installed device (InstallDevice); without `make` none is installed.
DeviceEntry installedDevice;
std::function<void(Device &)> closeObserver;

// A new handle on every open: 1, 2, ... and from 1 again after the largest.
std::int16_t NextHandle() {
  static std::int16_t last = 0;
  // INT16_MAX is followed by 1, not 0, because 0 is the handle of a closed output.
  last = static_cast<std::int16_t>(last == INT16_MAX ? 1 : last + 1);
  return last;
}

}  // namespace

void InstallDevice(DeviceEntry entry) { installedDevice = std::move(entry); }

void ObserveDeviceClose(std::function<void(Device &)> observer) {
  closeObserver = std::move(observer);
}

std::vector<DeviceEntry> ListDevices(std::size_t limit) {
  std::vector<DeviceEntry> out;
  if (installedDevice.make) {
    out.push_back(installedDevice);
    return out;
  }
  CollectSystemDevices(out, limit);
  return out;
}

std::vector<std::string> ListDeviceNames() {
  std::vector<std::string> names;
  for (const auto &d : ListDevices()) names.push_back(d.name);
  return names;
}

ErrorCode MidiOutput::open(std::int16_t deviceId) {
  // The old device goes first, so a failed open leaves the output closed.
  close();
  if (deviceId < 0) return ErrBadDeviceId;
  auto devices = ListDevices(static_cast<std::size_t>(deviceId) + 1);
  if (static_cast<std::size_t>(deviceId) >= devices.size()) return ErrBadDeviceId;
  std::unique_ptr<Device> device = devices[static_cast<std::size_t>(deviceId)].make();
  if (!device || !device->open()) return ErrNoDriver;
  handle_ = NextHandle();
  device->opened(handle_);
  device_ = std::move(device);
  return NoError;
}

bool MidiOutput::send(MidiMessage message) { return device_ && device_->send(message); }

void MidiOutput::close() {
  if (!device_) return;
  // Has to come before the device's own close(), so that the observer still gets it open.
  if (closeObserver) closeObserver(*device_);
  device_->close();
  device_.reset();
  handle_ = 0;
}

namespace {
std::optional<std::int16_t> DeviceNumber(const std::string &text) {
  // Five digits fit a long. 40000 passes this test but exceeds INT16_MAX, so it gives nullopt and
  // the callers go on to search it as name text.
  if (text.empty() || text.size() > 5 ||
      !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
    return std::nullopt;
  const long value = std::stol(text);
  if (value > INT16_MAX) return std::nullopt;
  return static_cast<std::int16_t>(value);
}
}  // namespace

std::optional<std::int16_t> ResolveDeviceSelection(const std::string &selection,
                                                   const std::vector<std::string> &names) {
  const std::string wanted = Trimmed(selection);
  // The number is not checked against the names; MidiOutput::open answers ErrBadDeviceId for one
  // past the end.
  if (auto number = DeviceNumber(wanted)) return number;
  if (wanted.empty()) return std::nullopt;
  const std::string needle = Lowered(wanted);
  // The bound on i keeps the cast to int16_t in range.
  for (std::size_t i = 0; i < names.size() && i <= INT16_MAX; ++i)
    if (Lowered(names[i]).find(needle) != std::string::npos) return static_cast<std::int16_t>(i);
  return std::nullopt;
}

std::optional<std::int16_t> ResolveDeviceSelection(const std::string &selection) {
  if (auto number = DeviceNumber(Trimmed(selection))) return number;
  return ResolveDeviceSelection(selection, ListDeviceNames());
}

}  // namespace zan::midi
