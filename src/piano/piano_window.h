#pragma once
// The piano window "ZAN Midi PianoWindow": the settings strip (instrument selector and four
// sliders in captioned frames), the key bed with 65 keys and the playing marker, and the
// four small buttons. It is the only window that produces MIDI data.
//
// The window is created and loaded by ShowPianoWindow (shared/forms.h) and discarded by its
// unload sequence. Controls are public so that tests can drive the window as a user would.
#include <QTimer>
#include <QWidget>
#include <array>
#include <span>
#include <vector>

#include "piano/key_face.h"
#include "piano/key_geometry.h"
#include "shared/forms.h"
#include "threed/threed.h"

class QAction;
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
  void StopPlaying();
  bool SequenceRunning() const { return sequenceTimer_.isActive(); }

  // What the keys show: the scale marks of a key (0..11) and the note names on white keys.
  void ShowScale(const ScaleOnKeys &scale);
  void SetScaleMarksShown(bool shown);
  void SetNoteNamesShown(bool shown);
  // The key bed's menu (right click): "Tonleiter anzeigen", "Notennamen anzeigen".
  QMenu *keyMenu = nullptr;
  QAction *scaleMarksAction = nullptr;
  QAction *noteNamesAction = nullptr;
  void PopupKeyMenu(const QPoint &globalPos);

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

 private:
  // The form (piano_window_form.cpp): builds the controls and connects them to their handlers.
  struct Form;
  void BuildForm();

  void onMinimizeClicked();
  void onCloseClicked();
  void onHelpClicked();
  void onInstrumentMenuClicked();
  static void SetFrameCaption(QGroupBox *frame, const QString &caption);
  void SetKeyPressed(int index, bool pressed);
  void UpdateKeyNames();
  void UpdateScaleMarks();
  void SequenceStep();
  void RunControlKey(int keyCode);
  void EndDrag();
  void ApplyInputAction(const piano::InputAction &action);

  // The keyboard leaving the window: what is down then counts as released here.
  bool HasKeyboard() const;
  void CheckKeyboard();
  void KeyboardLost();
  void KeyboardBack();
  void CheckShiftUp();

  QProxyStyle *sliderStyle_ = nullptr;
  bool dragging_ = false;
  bool unloading_ = false;
  bool hasKeyboard_ = false;
  bool awaitingShiftUp_ = false;  // notes sustained by a Shift key held when the keyboard left
  QTimer *shiftWatch_ = nullptr;
  // Playback from the circle: the keys of a running sequence and the next one's place, and
  // whether notes it started may still sound.
  QTimer sequenceTimer_;
  std::vector<int> sequence_;
  std::size_t sequenceNext_ = 0;
  bool playbackSounding_ = false;
};

// The loaded piano window, nullptr while it is not loaded (piano_entries.cpp).
PianoWindow *LoadedPianoWindow();
// Called by a window that unloads or is deleted: the entry points no longer reach it.
void ForgetLoadedPianoWindow(const PianoWindow *window);

}  // namespace zan
