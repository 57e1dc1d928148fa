#pragma once
// The piano window "ZAN Midi PianoWindow": the settings strip (instrument selector and four
// sliders in captioned frames), the key bed with 65 keys and the playing marker, and the
// four small buttons. It is the only window that produces MIDI data.
//
// The window is created and loaded by ShowPianoWindow (shared/forms.h) and discarded by its
// unload sequence. Controls are public so that tests can drive the window as a user would.
#include <QSet>
#include <QTimer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "keyboard/keycodes.h"
#include "piano/key_face.h"
#include "piano/key_geometry.h"
#include "piano/keyboard_focus.h"
#include "piano/port_choice.h"
#include "shared/forms.h"
#include "shared/view_choices.h"
#include "threed/threed.h"

class QAction;
class QActionGroup;
class QComboBox;
class QTimer;
class QGroupBox;
class QMenu;
class QScrollBar;
class QProxyStyle;

namespace zan::midi {
class MidiInput;
struct InputEvent;
}  // namespace zan::midi
namespace zan::piano {
struct InputAction;
enum class NoteOwner : std::uint8_t;
}  // namespace zan::piano

namespace zan {

class PianoWindow;

// The key bed: follows the mouse from a press on a key until the button is released,
// whichever widget the pointer is over meanwhile (the implicit pointer grab of the press).
class PianoKeyBed : public SSPanel {
 public:
  PianoKeyBed(PianoWindow *window, QWidget *parent);

 protected:
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void contextMenuEvent(QContextMenuEvent *event) override;

 private:
  PianoWindow *window_;
};

class PianoWindow : public QWidget {
  Q_OBJECT
 public:
  // Builds the controls in their initial state; Load runs the load sequence.
  explicit PianoWindow(QWidget *parent = nullptr);
  ~PianoWindow() override;

  void Load();
  // The unload sequence; the window is deleted afterwards (deferred).
  void Unload();

  // Playing notes.
  void PlayKey(int index);
  void ReleaseAllNotes();
  void PianoKeyDown(int keyCode, int shift);
  void PianoKeyUp(int keyCode, int shift);
  // An event from the MIDI input (piano/input_notes.h says what it plays).
  void onInputEvent(const midi::InputEvent &event);

  // Playing from the circle (shared/forms.h): the chord and sequence playback.
  void PlayChord(std::span<const int> keyIndices);
  void PlaySequence(std::span<const int> keyIndices, int paceMs);
  void PlaySteps(std::span<const std::vector<int>> steps, int paceMs, bool hold);
  void StopPlaying();
  bool SequenceRunning() const { return sequenceTimer_.isActive(); }
  // The time between the groups of the running sequence, in milliseconds.
  int SequencePaceMs() const { return sequenceTimer_.interval(); }

  // What the keys show: the scale marks of a key (0..11) and the note names, spelled as the
  // scale and the key write them.
  void ShowScale(const ScaleOnKeys &scale);
  void SetScaleMarksShown(bool shown);
  void SetNoteNamesShown(bool shown);
  // Names on the black keys as well (which shows the names on all keys).
  void SetBlackKeyNamesShown(bool shown);
  // The scale the keys mark, one of the submenu "Tonleiter": the main window shows it.
  void ChooseScale(ScaleKind kind);
  // The key bed's menu (right click): "Tonleiter anzeigen", the submenu "Tonleiter",
  // "Notennamen anzeigen", "Auch schwarze Tasten". The choices hold for the run and are kept
  // for the next start.
  QMenu *keyMenu = nullptr;
  QAction *scaleMarksAction = nullptr;
  QAction *noteNamesAction = nullptr;
  QAction *blackKeyNamesAction = nullptr;  // "Auch schwarze Tasten"
  QMenu *scaleMenu = nullptr;              // "Tonleiter": the nine scales, the chosen checked
  std::array<QAction *, ScaleKindCount> scaleActions{};
  void PopupKeyMenu(const QPoint &globalPos);
  // The submenus "MIDI-Eingang" and "MIDI-Ausgang" of the key bed's menu: the sources and the
  // output ports there are when each opens, the choice in effect checked.
  QMenu *midiInMenu = nullptr;
  QMenu *midiOutMenu = nullptr;
  // What choosing an entry does: the notes that sound are released, then the input is
  // connected to the new sources or the output opened on the new device (which is told every
  // channel's program and pan), and the choice is kept for the next start.
  void ChooseMidiIn(const MidiInChoice &choice);
  void ChooseMidiOut(const QString &port);  // empty: the built-in synthesizer
  // The choices in effect, as the menus check them; ZAN_MIDI_IN and ZAN_MIDI_OUT, where set,
  // decide them on load.
  const MidiInChoice &MidiInInEffect() const { return midiInInEffect_; }
  const QString &MidiOutInEffect() const { return midiOutInEffect_; }

  // Sound controls.
  void onInstrumentSelected();
  void onVolumeChanged();
  void onChannelChanged();
  void onPanChanged();
  void onOctaveChanged();

  // The key under a point of the key bed (pixels), black keys first; -1 for none.
  int KeyAtPoint(const QPoint &bedPos) const;
  bool Dragging() const { return dragging_; }

  // Mouse on the key bed (called by PianoKeyBed).
  void KeyBedPressed(const QPoint &bedPos, Qt::MouseButton button);
  void KeyBedMoved(const QPoint &bedPos);
  void KeyBedReleased(const QPoint &bedPos, Qt::MouseButton button);

  // Controls. Each carries its name in the form design as objectName, an element of an
  // indexed control array as "Name_index" (keys[7] is "PianoKey_7").
  SSCommand *minimizeButton = nullptr;                 // Command1(0) "-"
  SSCommand *closeButton = nullptr;                    // Command1(1) "X", unloads the window
  SSCommand *helpButton = nullptr;                     // Command1(2) "?"
  SSCommand *instrumentMenuButton = nullptr;           // Command1(3) "...", the instrument menu
  PianoKeyBed *keyBed = nullptr;                       // Panel3D3
  std::array<PianoKeyFace *, piano::KeyCount> keys{};  // PianoKey
  QWidget *playMarker = nullptr;                       // Shape1
  QGroupBox *settingsFrame = nullptr;                  // Frame1(5), holds the five below
  QGroupBox *instrumentFrame = nullptr;                // Frame1(0)
  QGroupBox *volumeFrame = nullptr;                    // Frame1(1)
  QGroupBox *channelFrame = nullptr;                   // Frame1(2)
  QGroupBox *panFrame = nullptr;                       // Frame1(3)
  QGroupBox *octaveFrame = nullptr;                    // Frame1(4)
  QComboBox *instrumentSelector = nullptr;             // ComboPatch
  QScrollBar *volumeSlider = nullptr;                  // HScroll(0)
  QScrollBar *channelSlider = nullptr;                 // HScroll(1)
  QScrollBar *panSlider = nullptr;                     // HScroll(2)
  QScrollBar *octaveSlider = nullptr;                  // HScroll(3)
  // The sliders in the order of the key map's slider numbers (piano/keymap.h).
  std::array<QScrollBar *, 4> sliders() const {
    return {volumeSlider, channelSlider, panSlider, octaveSlider};
  }

  // The MIDI input, open while the window is loaded.
  midi::MidiInput *midiInput = nullptr;

  // True while the instrument selector has the keyboard focus.
  bool SelectorFocused = false;

 protected:
  bool event(QEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;
  void closeEvent(QCloseEvent *event) override;
  // A change of language sets every text again (RetranslateUi).
  void changeEvent(QEvent *event) override;

 private:
  // The form (piano_window_form.cpp): builds the controls and connects them to their handlers.
  struct Form;
  void BuildForm();
  // The form's texts in the language in force; the frames get their plain captions.
  void SetFormTexts();

  void onMinimizeClicked();
  void onCloseClicked();
  void onHelpClicked();
  void onInstrumentMenuClicked();
  static void SetFrameCaption(QGroupBox *frame, const QString &caption);
  // A frame's caption with its control's value ("Lautstärke  100"), kept through a change of
  // language.
  void SetValueCaption(QGroupBox *frame, const QString &caption);
  // Sets every text of the window in the language in force: the one place for them.
  void RetranslateUi();
  void SetKeyPressed(int index, bool pressed);
  void UpdateKeyNames();
  void onScaleActionTriggered(QAction *action);
  void UpdateScaleMarks();
  void SequenceStep();
  void RunControlKey(int keyCode);
  void EndDrag();
  void ApplyInputAction(const piano::InputAction &action);
  // Starts a note for its owner (PlayKey for the keys), and releases one owner's notes.
  void StartNote(int index, piano::NoteOwner owner);
  void ReleaseNotesOf(piano::NoteOwner owner);
  // Everything that sounds: the circle's playback, the keys' notes, the incoming notes and
  // their pedal.
  void ReleaseEverything();

  // The MIDI ports (piano_ports.cpp).
  void OpenChosenMidiOut();
  void OpenChosenMidiIn();
  void onMidiInMenuShown();
  void onMidiOutMenuShown();
  void onMidiInTriggered(QAction *action);
  void onMidiOutTriggered(QAction *action);
  static void FillPortMenu(QMenu *menu, const std::vector<piano::PortMenuEntry> &entries);
  std::vector<piano::PortMenuEntry> midiInEntries_;
  std::vector<piano::PortMenuEntry> midiOutEntries_;
  MidiInChoice midiInInEffect_;
  QString midiOutInEffect_;

  // A key pressed or released while a button or slider has the focus; whether it is taken.
  bool OnKey(const keyboard::KeyStroke &key);
  // What the keyboard's leaving the window does here.
  KeyboardFocus::Actions KeyboardActions();

  QProxyStyle *sliderStyle_ = nullptr;
  bool dragging_ = false;
  bool unloading_ = false;
  KeyboardFocus *keyboard_ = nullptr;
  // Playback from the circle: the groups of keys of a running sequence and the next one's
  // place, and whether the groups are held together.
  QTimer sequenceTimer_;
  std::vector<std::vector<int>> sequence_;
  std::size_t sequenceNext_ = 0;
  bool sequenceHold_ = false;
  // The frames that show their control's value rather than their plain caption.
  QSet<const QGroupBox *> valueCaptions_;
};

// The loaded piano window, nullptr while it is not loaded (piano_entries.cpp).
PianoWindow *LoadedPianoWindow();
// Called by a window that unloads or is deleted: the entry points no longer reach it.
void ForgetLoadedPianoWindow(const PianoWindow *window);

}  // namespace zan
