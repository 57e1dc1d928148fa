#pragma once
// Sends one short message the way the windows do: fill the mailbox, then send.
#include "shared/shared.h"

inline void Send(int status, int data1, int data2) {
  zan::MidiStatus = status;
  zan::MidiData1 = data1;
  zan::MidiData2 = data2;
  zan::SendMidiMessage();
}
