#pragma once
// The key tracker fed straight from the X events of the program's connection, in the order
// the X server made them, before Qt turns them into key events and before anything can hold
// those back (Qt's accessibility bridge, while a screen reader listens, delivers each key
// event only after the accessibility bus has answered, as a copy posted later). What is
// down at a focus change comes in the same stream: the X server sends the keyboard's state
// right after each focus-in (KeymapNotify), which the feed asks for on every window of the
// program as it is mapped.
#include <cstdint>

namespace zan::keyboard {

// Starts the feed on X11 (once; later calls do nothing). Returns whether it runs; false on
// other platforms and where X11 support is not built in.
bool StartX11KeyFeed();
bool X11KeyFeedRunning();

// For a key event delivered to a widget: true when it stands for an X event the feed has
// already put into the tracker (each X event is taken once); false for an event the program
// made itself, which the tracker learns from its delivery.
bool TakeX11Press(std::uint32_t x11KeyCode);
bool TakeX11Release(std::uint32_t x11KeyCode);

}  // namespace zan::keyboard
