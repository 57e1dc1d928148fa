/*
 * Assembles the German wording afresh at each call, from literals and the build-time maker
 * strings. A caller passes the same kind number to InfoMessageText and InfoMessageTitle: the first
 * picks one of three static builders, the second one of two titles. Nothing is cached or shared,
 * so the calls can come in any order.
 */
#include "shared/info_texts.h"

#include "maker_config.h"

namespace zan {

QString RightsLine() {
  return QStringLiteral("Copyright © ") + QString::fromUtf8(CopyrightYear) + u' ' +
         QString::fromUtf8(AuthorName);
}

// Carries no line feed, like RightsLine, so the caller decides the spacing around it.
QString FreeUseLine() {
  return QStringLiteral("Dieses Programm ist Freeware und darf kostenlos benutzt werden.");
}

// Program information (kind 0). The box shows an empty first line.
static QString ProgramInformation() {
  QString text;
  text += u'\n';
  text += QStringLiteral("ZAN Quintenzirkel Version 1.0");
  // The first line feed ends the version line, the second leaves a blank one; the same pair
  // separates the later blocks.
  text += u'\n';
  text += u'\n';
  text += RightsLine();
  text += u'\n';
  text += FreeUseLine();
  text += u'\n';
  text += u'\n';
  text += QStringLiteral("Weitere Free- und Sharewaretools erhalten Sie bei :");
  text += u'\n';
  text += u'\n';
  text += QStringLiteral("  ") + QString::fromUtf8(AuthorName);
  text += u'\n';
  text += QStringLiteral("  ") + QString::fromUtf8(AuthorStreet);
  text += u'\n';
  text += QStringLiteral("  ") + QString::fromUtf8(AuthorCity);
  text += u'\n';
  text += u'\n';
  text += QStringLiteral("  http://www.") + QString::fromUtf8(MakerDomain);
  text += u'\n';
  text += QStringLiteral("  E-Mail : ") + QString::fromUtf8(MakerEmail);
  return text;
}

// The two notations of the circle of fifths (kind 1).
static QString NotationNote() {
  QString text;
  text += QStringLiteral("Anmerkung zu # und # + b");
  text += u'\n';
  text += u'\n';
  text += QStringLiteral("  # + b bietet die normale Berechnung.");
  text += u'\n';
  text += u'\n';
  text += QStringLiteral("  # bietet eine vereinfachte Ansicht.");
  text += u'\n';
  text += QStringLiteral("(Für alle, denen b's zu komliziert sind)");
  text += u'\n';
  // The line feed after this literal breaks the sentence at a fixed place, unlike the running
  // paragraphs of PianoHelp.
  text += QStringLiteral("Hier wird, bis auf den Ton 'B', immer ");
  text += u'\n';
  text += QStringLiteral("der erhöte Wert (#) angegeben. ");
  return text;
}

// The piano's keyboard help (every other kind).
static QString PianoHelp() {
  QString text;
  // Adjoining literals form one paragraph, and only a line feed ends it. A literal that continues
  // needs its own trailing space, or two words would join.
  text += QStringLiteral("  Sie können das Midi Piano mit der Tastatur ");
  text += QStringLiteral("bedienen.");
  text += u'\n';
  text += u'\n';
  // The keys are those of a German keyboard. Along the bottom row the white keys run '<' C, 'Y' D,
  // 'X' E, 'C' F, 'V' G, 'B' A, 'N' H, 'M' C, ',' D, '.' E, '-' F, and 'Q' repeats that F. This is
  // prose only: a changed key assignment has to be carried over by hand.
  text += QStringLiteral("  Der tiefste Ton ist ein C und ");
  text += QStringLiteral("liegt auf der Taste '<', D liegt auf 'Y' ");
  text += QStringLiteral("usw. Die schwarzen Tasten liegen in der ");
  text += QStringLiteral("Tastenreihe darüber, beginnend mit 'A', ");
  text += QStringLiteral("das dem Ton Cis entspricht. Dieses System ");
  text += QStringLiteral("läuft bis zur Taste '-', die dem Ton F ");
  text += QStringLiteral("zugeordnet ist. Mit diesem Ton läuft es ");
  text += QStringLiteral("weiter auf der Taste 'Q', die '2' ist das ");
  text += QStringLiteral("Fis, usw. bis zur Taste '+', die wieder ");
  text += QStringLiteral("ein 'C' ist.");
  text += u'\n';
  text += u'\n';
  text += QStringLiteral("  Die Kombination mit der Steuerungstaste ");
  text += QStringLiteral("erhöht den Ton um 2 Oktaven, mit der Alttaste ");
  text += QStringLiteral("spielen Sie 2 Oktaven tiefer. Die Kombination ");
  text += QStringLiteral("mit der Umschalttaste läßt den Ton ausklingen.");
  text += u'\n';
  text += u'\n';
  text += QStringLiteral("  Die Funktionen der Schieberegler finden Sie ");
  text += QStringLiteral("im Zahlenblock der Tastatur : Volumen (2 & 8), ");
  text += QStringLiteral("Midi Kanal (1 & 7), Pan. (4 & 6), Oktaven (3 & 9). ");
  text += QStringLiteral("Die Instrumente können Sie mit den Tasten '+' ");
  text += QStringLiteral("bzw. '-' umschalten, und mit den Tasten ");
  text += QStringLiteral("'F2' bis 'F12' vorauswählen.");
  text += u'\n';
  text += u'\n';
  text += QStringLiteral("  Achtung ! Wenn die Instrumentenauswahlliste ");
  text += QStringLiteral("den Focus hat, sind die Tastaturfunktionen ");
  text += QStringLiteral("nicht aktiv.");
  text += u'\n';
  text += u'\n';
  text += QStringLiteral("  Falls Sie Schlagzeug spielen möchten, so wählen ");
  // Channel 10 in the user's count from 1 is 9 in a status byte's low nibble; General MIDI gives
  // it to percussion.
  text += QStringLiteral("Sie bitte den Midikanal 10.");
  return text;
}

QString InfoMessageText(int kind) {
  // No number is rejected: 2 and -1 both give the piano help. A new kind needs a case here and a
  // matching title below.
  switch (kind) {
    case 0:
      return ProgramInformation();
    case 1:
      return NotationNote();
    default:
      return PianoHelp();
  }
}

QString InfoMessageTitle(int kind) {
  return (kind == 0 || kind == 1) ? QStringLiteral("ZAN Quintenzirkel")
                                  : QStringLiteral("ZAN Midi Piano");
}

}  // namespace zan
