#pragma once
// Note names in the language of the interface. The naming logic spells notes the German way
// (H is B natural, B is B flat, -is raises, -es or -s lowers); English writes the letter with a
// sharp or flat sign: H -> B, B -> B♭, Fis -> F♯, Es -> E♭, Ceses -> C♭♭. The letter's case is
// kept, so the circle's minor keys stay lower case ("fis" -> "f♯").
#include <QString>
#include <QStringView>

#include "shared/language.h"

namespace zan {

inline constexpr char16_t SharpSign = u'\u266F';
inline constexpr char16_t FlatSign = u'\u266D';

// The English spelling of the German note name at the start of `name`; what follows the name
// (an octave number, a chord symbol) is kept as it is. A text that does not start with a note
// name comes back unchanged.
QString EnglishNoteName(QStringView name);
// The note name in `language`: the German name itself, or its English spelling.
QString NoteNameIn(Language language, QStringView germanName);
// The same in the language in force.
QString LocalNoteName(QStringView germanName);

// How long the German note name at the start of `name` is (0 when none): a letter A..H (either
// case) and its endings ("is", "isis", "es", "eses", and "s", "ses", "sas" after A and E).
qsizetype GermanNoteNameLength(QStringView name);

}  // namespace zan
