#include "audio/realtime_kit.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <thread>

#ifdef ZAN_HAVE_SDBUS
#include <systemd/sd-bus.h>
#endif

namespace zan::audio {

#ifdef ZAN_HAVE_SDBUS
namespace {

constexpr const char *kService = "org.freedesktop.RealtimeKit1";
constexpr const char *kPath = "/org/freedesktop/RealtimeKit1";
constexpr const char *kInterface = "org.freedesktop.RealtimeKit1";

// A property of the service; false when it does not answer.
template <typename T>
bool Property(sd_bus *bus, const char *name, char type, T *value) {
  sd_bus_error error = SD_BUS_ERROR_NULL;
  const int r =
      sd_bus_get_property_trivial(bus, kService, kPath, kInterface, name, &error, type, value);
  sd_bus_error_free(&error);
  return r >= 0;
}

// A process that may run real-time without ever blocking could take the machine: the service
// promotes only processes whose RLIMIT_RTTIME is set, to at most its own limit.
bool LimitRealtimeRuntime(std::int64_t maxUsec) {
  if (maxUsec <= 0) return false;
  rlimit limit{};
  if (getrlimit(RLIMIT_RTTIME, &limit) != 0) return false;
  const auto max = static_cast<rlim_t>(maxUsec);
  if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max <= max && limit.rlim_cur <= max)
    return true;
  limit.rlim_cur = limit.rlim_max =
      limit.rlim_max == RLIM_INFINITY ? max : std::min(limit.rlim_max, max);
  return setrlimit(RLIMIT_RTTIME, &limit) == 0;
}

// A method of the service; false when it refuses or does not answer.
template <typename... Args>
bool Call(sd_bus *bus, const char *method, const char *signature, Args... args) {
  sd_bus_error error = SD_BUS_ERROR_NULL;
  const int r = sd_bus_call_method(bus, kService, kPath, kInterface, method, &error, nullptr,
                                   signature, args...);
  sd_bus_error_free(&error);
  return r >= 0;
}

}  // namespace

RealtimeKitGrant AskRealtimeKit(pid_t tid, int priority, int nice, int timeoutMs) {
  sd_bus *bus = nullptr;
  // The system bus, or the one DBUS_SYSTEM_BUS_ADDRESS names.
  if (sd_bus_open_system(&bus) < 0) return RealtimeKitGrant::none;
  sd_bus_set_method_call_timeout(bus, static_cast<std::uint64_t>(timeoutMs) * 1000);
  RealtimeKitGrant grant = RealtimeKitGrant::none;
  std::int32_t maxPriority = 0, minNice = 0;
  std::int64_t maxRuntime = 0;
  // A bus without the service answers the first question at once.
  if (Property(bus, "MaxRealtimePriority", 'i', &maxPriority)) {
    Property(bus, "MinNiceLevel", 'i', &minNice);
    Property(bus, "RTTimeUSecMax", 'x', &maxRuntime);
    const auto id = static_cast<std::uint64_t>(tid);
    if (maxPriority > 0 && LimitRealtimeRuntime(maxRuntime) &&
        Call(bus, "MakeThreadRealtime", "tu", id,
             static_cast<std::uint32_t>(std::min(priority, maxPriority))))
      grant = RealtimeKitGrant::realtime;
    else if (Call(bus, "MakeThreadHighPriority", "ti", id,
                  static_cast<std::int32_t>(std::max(nice, minNice))))
      grant = RealtimeKitGrant::highPriority;
  }
  sd_bus_flush_close_unref(bus);
  return grant;
}

#else

RealtimeKitGrant AskRealtimeKit(pid_t, int, int, int) { return RealtimeKitGrant::none; }

#endif

void AskRealtimeKitLater(pid_t tid, int priority, int nice) {
  std::thread([=] { AskRealtimeKit(tid, priority, nice); }).detach();
}

}  // namespace zan::audio
