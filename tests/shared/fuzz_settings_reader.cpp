// libFuzzer target for the settings reader (optional, clang only; see CMakeLists.txt).
// Any input must read without a crash or undefined behaviour, and whatever it reads into the
// arrays must survive a write and a second read unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "shared/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  zan::ChannelSettings settings = zan::DefaultChannelSettings();
  zan::ParseSettings(QByteArrayView(data, static_cast<qsizetype>(size)), settings);
  zan::ChannelSettings again{};
  zan::ParseSettings(zan::SerializeSettings(settings), again);
  if (!(again == settings)) std::abort();
  return 0;
}
