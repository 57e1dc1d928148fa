#pragma once
// The scales the piano marks, spelled for the selected key, and what the chord blocks, the
// scale row and the cadence play, window-free.
//
// A scale is a set of seven intervals above its tonic, one per letter: degree i is written
// with the letter i steps above the tonic's letter, raised or lowered as far as its pitch
// needs (so Fis major has Eis, F major B, Ges major Ces). In notation "#" the circle writes
// every note with the sharps-only names, and so do the scales.
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#include "main_window/circle_playback.h"
#include "main_window/note_names.h"
#include "shared/view_choices.h"

namespace zan {

// One scale kind: where its tonic lies relative to the selected key's tonic (the relative
// minor is 9 semitones and 5 letters above it) and its intervals above its own tonic.
struct ScaleForm {
  ScaleKind Kind;
  int TonicSemitones;
  int TonicLetters;
  std::array<int, 7> Intervals;
};
const std::array<ScaleForm, ScaleKindCount> &ScaleForms();
const ScaleForm &FormOf(ScaleKind kind);

// How the selected key writes its notes: the sharps-only view of notation "#", or in notation
// "#+b" with sharps or with flats (the name table the circle uses for it).
enum class Spelling { SharpsOnly, Sharps, Flats };
Spelling SpellingOf(const QString &notationCaption, const NoteNaming &naming);

// A German note name from a letter (0 C, 1 D, 2 E, 3 F, 4 G, 5 A, 6 H) and how far it is
// raised (+1 "-is", +2 "-isis") or lowered (-1 "-es"/"-s", "B" for H; -2 "-eses", "Asas",
// "Heses"). Empty outside -2..2.
QString LetterName(int letter, int accidental);

// A scale of the selected key as the piano shows it.
struct SpelledScale {
  int Tonic = 0;                      // pitch class of the scale's tonic
  std::array<int, 7> PitchClasses{};  // degree by degree from the tonic
  std::array<QString, 7> Names{};     // the same, spelled
  std::uint16_t Mask = 0;             // bit p for each pitch class p of the scale
  // A name for every pitch class: the scale's spelling for its own notes, the key's name
  // table (sharps or flats as the key writes them) for the others.
  std::array<QString, 12> KeyNames{};
};
SpelledScale SpellScale(ScaleKind kind, int key, Spelling spelling);

// What the circle plays on the piano: groups of key indices (0 is the keyboard's lowest C),
// one group after another, PaceMs apart. Hold: each group joins what sounds and everything
// sounds until the mouse is released; otherwise each group is released when the next one
// starts, and the last one PaceMs after it started.
struct PlayPlan {
  std::vector<std::vector<int>> Steps;
  int PaceMs = 0;
  bool Hold = false;
};
inline constexpr int BrokenChordPaceMs = 200;
inline constexpr int CadenceChordMs = 800;

// A chord block in a play mode: the first three notes or all four together, or the four one
// after another.
PlayPlan ChordBlockPlan(int key, PlayBlock block, ChordPlayMode mode);
// The scale row: the major scale tonic to tonic, upwards, downwards, or up and down again
// (the top note once), each note sounding paceMs.
PlayPlan ScaleRowPlan(int key, ScaleRowMode mode, int paceMs);

// The cadence I - IV - V7 - I (T - S - D7 - T): each chord as degrees of the major scale
// counted from 0 at the tonic (7 is the tonic an octave up), in close position on its root.
struct CadenceChord {
  const char *Function;  // "T", "S", "D7"
  std::vector<int> Degrees;
};
const std::array<CadenceChord, 4> &Cadence();
// The selected key's cadence from the keyboard's middle octave: the tonic on key
// MiddleOctaveKey + key, each chord CadenceChordMs long.
PlayPlan CadencePlan(int key);

}  // namespace zan
