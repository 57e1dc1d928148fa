#include "keyboard/key_tracker.h"

#include <algorithm>

#include "keyboard/keycodes.h"

namespace zan::keyboard {

bool KeyTracker::Press(Key key) { return down_.insert_or_assign(key.physical, key).second; }

bool KeyTracker::Release(std::uint32_t physical) { return down_.erase(physical) != 0; }

void KeyTracker::Replace(const std::vector<Key> &down) {
  std::erase_if(down_, [](const auto &entry) { return entry.second.fromPlatform; });
  for (const Key &k : down) down_[k.physical] = k;
}

bool KeyTracker::AnyWithCode(std::initializer_list<int> codes) const {
  return std::any_of(down_.begin(), down_.end(), [&](const auto &entry) {
    return std::find(codes.begin(), codes.end(), entry.second.keyCode) != codes.end();
  });
}

bool KeyTracker::ShiftDown() const { return AnyWithCode({Shift}); }
bool KeyTracker::CtrlDown() const { return AnyWithCode({Control, AltGr}); }
bool KeyTracker::AltDown() const { return AnyWithCode({Menu, AltGr}); }

int KeyTracker::ShiftState() const {
  return (ShiftDown() ? 1 : 0) | (CtrlDown() ? 2 : 0) | (AltDown() ? 4 : 0);
}

KeyTracker &ProgramKeys() {
  static KeyTracker tracker;
  return tracker;
}

}  // namespace zan::keyboard
