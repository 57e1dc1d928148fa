#pragma once
// Sending through the program's one MIDI output, as the windows do.
#include <QtTest>

#include "shared/midi_out.h"
#include "shared/shared.h"

inline void Send(int status, int data1, int data2) {
  zan::SendMidiMessage(zan::MidiMessage{status, data1, data2});
}

// Opens device `device` on the program's output; 0 on success, else the error code.
inline int OpenOutput(int device) {
  return zan::SharedMidiOutput().open(static_cast<std::int16_t>(device));
}

namespace zan {
// How QCOMPARE shows a message that differs.
inline char *toString(const MidiMessage &m) {
  return qstrdup(QByteArray("{0x" + QByteArray::number(m.status, 16) + ", " +
                            QByteArray::number(m.data1) + ", " + QByteArray::number(m.data2) + "}")
                     .constData());
}
}  // namespace zan
