#pragma once
// The main window: circle of fifths, chord and scale display, five buttons.
#include <QLabel>
#include <QWidget>
#include <array>
#include <cstdint>

#include "main_window/note_names.h"
#include "threed/threed.h"

class QContextMenuEvent;
class QMenu;

namespace zan {

struct CentreText;
class CircleMenus;

// An image that reports a click.
class ClickImage : public QLabel {
  Q_OBJECT
 public:
  using QLabel::QLabel;
 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent *event) override;
};

class MainWindow : public QWidget {
  Q_OBJECT
 public:
  explicit MainWindow(QWidget *parent = nullptr);
  ~MainWindow() override;

  // The start-up sequence. False when this instance must end (another one runs).
  bool Load();

  // Key selection with key index 0..11: names, chords, scale and caption.
  void onKeySelected(int index);
  // The five buttons.
  void onExitClicked();
  void onMinimizeClicked();
  void onHelpClicked();
  void onPianoClicked();
  void onNotationClicked();
  // A key on any button or key selector. True when the key was handled (and is not passed on).
  bool onKeyDown(int keyCode, int shift);
  bool onKeyPress(const QKeyEvent *event);

  // Controls. Each carries its name in the form design as objectName, an element of an
  // indexed control array as "Name_index" (keySelectors[3] is "Option3D1_3").
  SSCommand *exitButton = nullptr;            // Command1(0)
  SSCommand *minimizeButton = nullptr;        // Command1(1)
  SSCommand *helpButton = nullptr;            // Command1(2)
  SSCommand *pianoButton = nullptr;           // Command1(3)
  SSCommand *notationButton = nullptr;        // Command1(4), caption "#+b" or "#"
  std::array<SSOption *, 12> keySelectors{};  // Option3D1, by key index
  std::array<QLabel *, 24> majorNames{};      // Label1, 12..23 used
  std::array<QLabel *, 12> minorNames{};      // Label4
  // Chord table: chordTitles[0] and [5] head the major and minor block, 1..4 and 6..9 name
  // the rows; chordCells[0..3] the major, [4..7] the minor chord notes.
  std::array<SSPanel *, 10> chordTitles{};  // Panel3D4
  std::array<SSPanel *, 8> chordCells{};    // Panel3D5
  SSPanel *scaleTitle = nullptr;            // Panel3D8, "C - Dur :"
  std::array<SSPanel *, 7> scaleCells{};    // Panel3D9
  // The name of what sounds on the piano, in the centre of the circle; its text is its
  // accessible name, its accessible description says the whole in words with the function.
  // Empty while nothing sounds.
  QLabel *soundingName = nullptr;
  // Under it: the chord's degree and function in the selected key, or an interval's name;
  // its accessible name is the same in words.
  QLabel *soundingFunction = nullptr;
  // Rings around the key selectors (by key index) of the keys whose major scale holds every
  // sounding note; shown while such notes sound.
  std::array<QWidget *, 12> keyFitMarks{};
  SSPanel *circleFrame = nullptr;             // Panel3D1, outer frame of the circle
  SSPanel *circleBevel = nullptr;             // Panel3D2
  SSPanel *circlePanel = nullptr;             // Panel3D3, holds names and key selectors
  SSPanel *buttonPanel = nullptr;             // Panel3D6
  SSPanel *instrumentListFrame = nullptr;     // Panel3D7
  ClickImage *instrumentListImage = nullptr;  // Image1, starts the instrument list program
  QPixmap exitPressedPicture;                 // Picture1, the exit button while pressed
  // The blocks' menus and play modes, the cadence, the scale on the piano's keys.
  CircleMenus *circleMenus = nullptr;
  // The right-click menu of the free area: "Sprache / Language".
  QMenu *windowMenu = nullptr;

  const NoteNaming &naming() const { return naming_; }
  int selectedKey() const { return selectedKey_; }
  // The ring name highlighted as the root of the sounding chord, nullptr when none.
  QLabel *highlightedRingName() const { return highlighted_; }
  // The keys marked as fitting the sounding notes (bit k for key index k).
  std::uint16_t fittingKeys() const { return fittingKeys_; }
  // How long each note of the scale row sounds, in milliseconds.
  int scalePaceMs = 300;
  // Names what the piano holds now (otherwise done once after each change, from the event loop).
  void UpdateSoundingName();
  QSize savedSize() const { return {SavedWidth, SavedHeight}; }

 protected:
  void closeEvent(QCloseEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  // A change of language sets every text again (RetranslateUi).
  void changeEvent(QEvent *event) override;
  void contextMenuEvent(QContextMenuEvent *event) override;
  void paintEvent(QPaintEvent *event) override;

 private:
  // The constructor's parts, in the order it runs them.
  void BuildCircle();
  void BuildRingNames();
  void BuildCentre();
  void BuildKeySelectors();
  void BuildButtons();
  void BuildChordTable();
  void BuildScaleRow();
  void WatchPlayBlocks();

  void BuildWindowMenu();
  // Sets every text of the window in the language in force: the one place for them.
  void RetranslateUi();
  void SetNoteNames(int key);
  // The ring names and the selectors' names from naming_, in the language in force.
  void ShowNames();
  // One ring name: its text, in its design box `box`, widened around its centre when a
  // translated spelling needs more room.
  static void ShowRingName(QLabel *label, QRect box, const QString &shown, const QString &german);
  // The chord cells, the scale caption and cells from display_, in the language in force.
  void ShowDisplay();
  static KeyDisplay InitialDisplay();
  // "C - Dur :" for the tonic's German name, in the language in force.
  static QString ScaleCaptionText(const QString &tonic);
  void ShowCentre(const CentreText &text);
  void HighlightRoot(QLabel *ring);
  void MarkFittingKeys(std::uint16_t keys);
  void onExitPressed();
  void onHelpPressed();
  void onHelpReleased();
  void onInstrumentListImageClicked();
  void SizeLock();
  void onHeldNotesChanged();
  void onBlockPressed(int block);
  void onBlockReleased();

  NoteNaming naming_;
  // What the chord table and the scale row show, with German note names.
  KeyDisplay display_ = InitialDisplay();
  int SavedWidth = 0;
  int SavedHeight = 0;
  bool closing_ = false;
  bool painted_ = false;
  int selectedKey_ = 0;
  bool namePending_ = false;
  QLabel *highlighted_ = nullptr;
  std::uint16_t fittingKeys_ = 0;
  QPalette ringPalette_;  // of the highlighted name before it was highlighted
};

}  // namespace zan
