#include "platform/midi_service.h"

namespace zan::midi {
// Backends are registered here as they are built.
void CollectSystemDevices(std::vector<DeviceEntry> &) {}
}  // namespace zan::midi
