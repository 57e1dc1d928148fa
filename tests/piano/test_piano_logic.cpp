// Window-free logic of the piano: key geometry, the computer-keyboard map, the range
// offsets, the held-note list, the messages and captions, and the settings clamp.
#include <QtTest>
#include <set>

#include "piano/held_notes.h"
#include "piano/key_geometry.h"
#include "piano/keymap.h"
#include "piano/sound_controls.h"
#include "program_state.h"
#include "shared/shared.h"

using namespace zan;
using namespace zan::piano;

// Calls the piano's helper functions directly and compares their results with fixed tables and
// worked values, without creating a widget. The geometry, key map and message functions are
// checked by their return values alone. The held-note, stored-message and clamp tests also read
// and write shared program arrays, so init() resets that state before a test or data row runs.
// Where two tables must agree, such as note keys and control keys, a test walks one and queries
// the other.
class PianoLogicTest : public QObject {
  Q_OBJECT
 private slots:
  // Held notes and channel settings live in global arrays. Without this reset, notes recorded in
  // heldNotes() would still fill part of the list in heldNotesFull().
  void init() { ResetProgramState(); }

  // Positions are in twips. A white key starts at 90 + 240 * (white keys below it): F has three
  // below, so 90 + 720 = 810. A black key starts at 240 * (white keys below it): F sharp has four,
  // so 960.
  void keyGeometry_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("black");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("0 C") << 0 << false << 90 << 255 << 855;
    QTest::newRow("1 C sharp") << 1 << true << 240 << 165 << 585;
    QTest::newRow("2 D") << 2 << false << 330 << 255 << 855;
    QTest::newRow("5 F") << 5 << false << 810 << 255 << 855;
    QTest::newRow("6 F sharp") << 6 << true << 960 << 165 << 585;
    QTest::newRow("10 A sharp") << 10 << true << 1440 << 165 << 585;
    // The first B breaks the formula: six white keys below give 90 + 1440 = 1530, but it sits 6
    // twips further right. The B an octave up, key 23, follows the formula again.
    QTest::newRow("11 first B, shifted") << 11 << false << 1536 << 255 << 855;
    QTest::newRow("12 C") << 12 << false << 1770 << 255 << 855;
    QTest::newRow("23 second B, regular") << 23 << false << 90 + 240 * 13 << 255 << 855;
    QTest::newRow("61 black") << 61 << true << 8640 << 165 << 585;
    QTest::newRow("64 E") << 64 << false << 8970 << 255 << 855;
  }
  void keyGeometry() {
    QFETCH(int, index);
    QFETCH(bool, black);
    QFETCH(int, left);
    QFETCH(int, width);
    QFETCH(int, height);
    QCOMPARE(IsBlackKey(index), black);
    QCOMPARE(KeyLeft(index), left);
    QCOMPARE(KeyWidth(index), width);
    QCOMPARE(KeyHeight(index), height);
    QCOMPARE(KeyColour(index), black ? 0x000000 : 0xFFFFFF);
  }

  // Five full octaves give 35 white and 25 black keys; the last C, D and E add three white and two
  // black, 65 in all. The right edge is 8970 + 255 = 9225.
  void keyCounts() {
    int white = 0, black = 0;
    for (int i = 0; i < KeyCount; ++i) (IsBlackKey(i) ? black : white)++;
    QCOMPARE(white, 38);
    QCOMPARE(black, 27);
    QCOMPARE(KeyLeft(64) + KeyWidth(64), 9225);
    // The count leaves out the key itself: 38 white keys in all, 37 below the last one.
    QCOMPARE(WhiteKeysBelow(64), 37);
  }

  // White keys are 255 wide but stand 240 apart, so neighbours share 15 twips. The points here pin
  // down which key wins in such overlaps and where the edges lie.
  void hitTestBlackWins() {
    // Key 1 (C sharp, 240..405) lies over keys 0 (90..345) and 2 (330..585).
    QCOMPARE(KeyAt(300, 100), 1);
    QCOMPARE(KeyAt(300, 700), 0);  // below the black key
    QCOMPARE(KeyAt(400, 700), 2);
    QCOMPARE(KeyAt(338, 700), 2);    // white overlap: the higher key lies on top
    QCOMPARE(KeyAt(50, 100), -1);    // key bed left of the first key
    QCOMPARE(KeyAt(5000, 960), -1);  // the marker's row
    // The right edge is exclusive: 9224 still hits key 64, and 9225, its left plus its width, hits
    // nothing.
    QCOMPARE(KeyAt(9224, 944), 64);
    QCOMPARE(KeyAt(9225, 500), -1);
  }

  void markerLeft() {
    // Key 40 (E): left 5610, width 255 -> 15 twips left of its centre.
    QCOMPARE(KeyLeft(40), 5610);
    // Half the width is an integer division, 255 / 2 = 127, so the marker lands at 5722. For a
    // black key 165 / 2 gives 82 and the marker for key 1 lands at 307.
    QCOMPARE(MarkerLeft(40), 5610 + 127 - 15);
    QCOMPARE(MarkerLeft(1), 240 + 82 - 15);
  }

  // The octave is note / 12 - 1, so 60 gives 4 and 0 gives -1. The names are German: Cis for C
  // sharp and H for the B natural.
  void noteNames_data() {
    QTest::addColumn<int>("note");
    QTest::addColumn<QString>("name");
    QTest::newRow("60") << 60 << "C 4";
    QTest::newRow("61") << 61 << "Cis 4";
    QTest::newRow("71") << 71 << "H 4";
    QTest::newRow("24") << 24 << "C 1";
    QTest::newRow("0") << 0 << "C -1";
  }
  void noteNames() {
    QFETCH(int, note);
    QFETCH(QString, name);
    QCOMPARE(NoteName(note), name);
  }

  void wholeKeyMap() {
    // The map by key label on the German layout, index by index.
    const std::vector<std::pair<int, int>> expected = {
        {0xE2, 0},  {'A', 1},   {'Y', 2},  {'S', 3},   {'X', 4},   {'C', 5},  {'F', 6},   {'V', 7},
        {'G', 8},   {'B', 9},   {'H', 10}, {'N', 11},  {'M', 12},  {'K', 13}, {0xBC, 14}, {'L', 15},
        {0xBE, 16}, {0xBD, 17}, {'Q', 17}, {'2', 18},  {'W', 19},  {'3', 20}, {'E', 21},  {'4', 22},
        {'R', 23},  {'T', 24},  {'6', 25}, {'Z', 26},  {'7', 27},  {'U', 28}, {'I', 29},  {'9', 30},
        {'O', 31},  {'0', 32},  {'P', 33}, {0xDB, 34}, {0xBA, 35}, {0xBB, 36}};
    // Collects the codes that have an index, so that the loop over all 256 codes can require -1
    // for the rest. Two codes share index 17, so 38 codes cover the 37 indexes 0 to 36.
    std::set<int> mapped;
    for (const auto &[code, index] : expected) {
      QVERIFY2(MapIndexOf(code) == index, qPrintable(QString::number(code)));
      mapped.insert(code);
    }
    // Every other code is silent, in particular 5, 8, D and J where the pattern has a gap.
    for (int code = 0; code < 256; ++code)
      if (!mapped.count(code)) QVERIFY2(MapIndexOf(code) == -1, qPrintable(QString::number(code)));
    QCOMPARE(MapIndexOf('5'), -1);
    QCOMPARE(MapIndexOf('D'), -1);
  }

  // The shift value is a bit mask. Bit 1 changes nothing, bit 2 raises the offset from 24 to 48,
  // and bit 4 gives 0 even when bit 2 is set too, as for 6 and 7.
  void rangeOffsets_data() {
    QTest::addColumn<int>("shift");
    QTest::addColumn<int>("offset");
    const int offsets[8] = {24, 24, 48, 48, 0, 0, 0, 0};
    for (int s = 0; s < 8; ++s) QTest::newRow(qPrintable(QString::number(s))) << s << offsets[s];
  }
  void rangeOffsets() {
    QFETCH(int, shift);
    QFETCH(int, offset);
    QCOMPARE(RangeOffset(shift), offset);
  }

  // Slider, step and entry matter for some kinds only. In the other rows they are fillers, and the
  // loop below does not compare them.
  void controlKeys() {
    struct Row {
      int code;
      ControlKind kind;
      int slider, step, entry;
    };
    const Row rows[] = {
        {27, ControlKind::Unload, -1, 0, -1},
        {104, ControlKind::SliderStep, 0, 1, -1},
        {98, ControlKind::SliderStep, 0, -1, -1},
        {103, ControlKind::SliderStep, 1, 1, -1},
        {97, ControlKind::SliderStep, 1, -1, -1},
        {102, ControlKind::SliderStep, 2, 1, -1},
        {100, ControlKind::SliderStep, 2, -1, -1},
        {105, ControlKind::SliderStep, 3, 1, -1},
        {99, ControlKind::SliderStep, 3, -1, -1},
        {107, ControlKind::NextInstrument, -1, 0, -1},
        {109, ControlKind::PreviousInstrument, -1, 0, -1},
        {112, ControlKind::Help, -1, 0, -1},
        {113, ControlKind::Preset, -1, 0, 0},
        {116, ControlKind::Preset, -1, 0, 33},
        {123, ControlKind::Preset, -1, 0, 110},
        {101, ControlKind::None, -1, 0, -1},
        {96, ControlKind::None, -1, 0, -1},
        {124, ControlKind::None, -1, 0, -1},
    };
    // The failing code is put into the message because the rows share one test function and would
    // otherwise be hard to tell apart.
    for (const Row &r : rows) {
      const ControlAction a = ControlKeyOf(r.code);
      QVERIFY2(a.kind == r.kind, qPrintable(QString::number(r.code)));
      if (r.kind == ControlKind::SliderStep) {
        QCOMPARE(a.slider, r.slider);
        QCOMPARE(a.step, r.step);
      }
      if (r.kind == ControlKind::Preset) QCOMPARE(a.entry, r.entry);
    }
    // No key is both a note key and a control key.
    for (const auto &[code, index] : NoteKeyTable)
      QVERIFY(ControlKeyOf(code).kind == ControlKind::None);
  }

  // A repeat is recognised by comparing with the last recorded note, not by searching the list.
  // After 60 and then 62, note 60 may start again and would get a second entry.
  void heldNotes() {
    QVERIFY(CheckNoteStart(60) == NoteStart::Start);
    RecordHeldNote(60, 3, 36);
    QCOMPARE(HeldCount, std::int16_t(1));
    QCOMPARE(HeldNotes[0].channel, std::int16_t(3));
    QCOMPARE(HeldNotes[0].keyIndex, std::int16_t(36));
    QVERIFY(CheckNoteStart(60) == NoteStart::Repeat);  // the last note played
    QVERIFY(CheckNoteStart(62) == NoteStart::Start);
    RecordHeldNote(62, 3, 38);
    QVERIFY(CheckNoteStart(60) == NoteStart::Start);  // played earlier, not last: plays again
    // The highest MIDI note is 127, so 128 is the first value refused and 127 must still start.
    QVERIFY(CheckNoteStart(128) == NoteStart::OutOfRange);
    QVERIFY(CheckNoteStart(132) == NoteStart::OutOfRange);
    QVERIFY(CheckNoteStart(127) == NoteStart::Start);
  }

  // Two notes alternate because the same note twice running would be reported as Repeat and never
  // fill the list. Even positions hold 41 and odd ones 40, which is why entry 1000 is expected to
  // be 41.
  void heldNotesFull() {
    for (int i = 0; i < HeldNotesSize; ++i) {
      QVERIFY(CheckNoteStart(i % 2 ? 40 : 41) == NoteStart::Start);
      RecordHeldNote(i % 2 ? 40 : 41, 0, 16);
    }
    QCOMPARE(int(HeldCount), HeldNotesSize);
    QVERIFY(CheckNoteStart(50) == NoteStart::ListFull);
    // Recording into a full list must leave it unchanged; a further entry would lie past the end
    // of the array.
    RecordHeldNote(50, 0, 26);
    QCOMPARE(int(HeldCount), HeldNotesSize);
    QCOMPARE(HeldNotes[1000].note, std::int16_t(41));
  }

  void messages() {
    QCOMPARE(NoteOnMessage(0, 72, 100), (MidiMessage{0x90, 72, 100}));
    // The held note is given as note, channel, key index. A note off is sent as a note on with
    // velocity 0, so channel 5 gives status 0x95, and the key index 40 does not enter the message.
    QCOMPARE(NoteOffMessage({64, 5, 40}), (MidiMessage{0x95, 64, 0}));
    QCOMPARE(ProgramChangeMessage(1, 40), (MidiMessage{0xC1, 40, 0}));
    // Pan is controller 10, and the value follows as the second data byte.
    QCOMPARE(PanMessage(3, 0), (MidiMessage{0xB3, 10, 0}));
  }

  // Instruments rise by 3 while pans fall from 127, so a swapped channel or field shows. For
  // channel 5, entry 5 is {0xC5, 15, 0} and entry 21 is {0xB5, 10, 122}.
  void storedChannelMessages() {
    for (int c = 0; c < ChannelCount; ++c) {
      ChannelInstrument[std::size_t(c)] = std::int16_t(c * 3);
      ChannelPan[std::size_t(c)] = std::int16_t(127 - c);
    }
    const auto m = StoredChannelMessages();
    QCOMPARE(m.size(), std::size_t(32));
    // All programs, then all pans, each in channel order.
    for (int c = 0; c < ChannelCount; ++c) {
      QCOMPARE(m[std::size_t(c)], (MidiMessage{0xC0 + c, c * 3, 0}));
      QCOMPARE(m[std::size_t(ChannelCount + c)], (MidiMessage{0xB0 + c, 10, 127 - c}));
    }
  }

  // FormatNumber() keeps a place for the sign: a space for zero and positive numbers, a minus for
  // negative ones. That is where the second space in the volume, channel and octave captions comes
  // from; the instrument caption has a single one.
  void captions() {
    QCOMPARE(FormatNumber(100), QString(" 100"));
    QCOMPARE(FormatNumber(0), QString(" 0"));
    QCOMPARE(FormatNumber(-3), QString("-3"));
    QCOMPARE(InstrumentCaption(0), QString("Instrument Nr. 0"));
    QCOMPARE(InstrumentCaption(33), QString("Instrument Nr. 33"));
    QCOMPARE(VolumeCaption(90), QStringLiteral("Lautstärke  90"));
    // Channels are counted from 0 inside the program and from 1 on screen.
    QCOMPARE(ChannelCaption(0), QString("Midi Kanal  1"));
    QCOMPARE(ChannelCaption(15), QString("Midi Kanal  16"));
    QCOMPARE(OctaveCaption(3), QString("Oktave  3"));
  }

  // Volume, instrument and pan are limited to 0..127. An octave offset must also be a multiple of
  // 12 from 0 to 48: 30 lies halfway between 24 and 36 and goes up to 36, -20 becomes 0 and 100
  // becomes 48.
  void clampChannelSettings() {
    ChannelVolume.fill(100);
    ChannelInstrument.fill(0);
    ChannelPan.fill(64);
    ChannelOctave.fill(24);
    ChannelVolume[0] = 300;
    ChannelInstrument[1] = -5;
    ChannelInstrument[2] = 200;
    ChannelPan[3] = -1;
    ChannelPan[4] = 32767;
    ChannelOctave[5] = 30;
    ChannelOctave[6] = -20;
    ChannelOctave[7] = 100;
    ClampChannelSettings();
    QCOMPARE(ChannelVolume[0], std::int16_t(127));
    QCOMPARE(ChannelInstrument[1], std::int16_t(0));
    QCOMPARE(ChannelInstrument[2], std::int16_t(127));
    QCOMPARE(ChannelPan[3], std::int16_t(0));
    QCOMPARE(ChannelPan[4], std::int16_t(127));
    QCOMPARE(ChannelOctave[5], std::int16_t(36));
    QCOMPARE(ChannelOctave[6], std::int16_t(0));
    QCOMPARE(ChannelOctave[7], std::int16_t(48));
    // In-range values stay as they are.
    QCOMPARE(ChannelVolume[1], std::int16_t(100));
    QCOMPARE(ChannelPan[0], std::int16_t(64));
    QCOMPARE(ChannelOctave[0], std::int16_t(24));
  }
};

// No application object is created, so code tested here must not need widgets or an event loop.
QTEST_APPLESS_MAIN(PianoLogicTest)
#include "test_piano_logic.moc"
