/*
 * Supplies the text and title of an information box by kind number, and the two lines on rights
 * and free use that the program information includes. The German literals double as the keys under
 * which Qt looks up a translation in the context "InfoTexts", so changing even a blank in one
 * needs the same change in the translation file. The lookup happens on each call and nothing is
 * cached, so a caller gets the language in force at that moment.
 */
#include "shared/info_texts.h"

#include <QCoreApplication>

#include "maker_config.h"

namespace zan {

// Stays outside translation, so the line reads the same in every language; the settings are
// decoded as UTF-8, which keeps umlauts intact.
QString RightsLine() {
  return QStringLiteral("Copyright © ") + QString::fromUtf8(CopyrightYear) + u' ' +
         QString::fromUtf8(AuthorName);
}

QString FreeUseLine() {
  return QCoreApplication::translate(
      "InfoTexts", "Dieses Programm ist Freeware und darf kostenlos benutzt werden.");
}

// Program information (kind 0). The box shows an empty first line. %1 the rights line, %2 the
// free-use line, %3 to %5 the author's name, street and town, %6 the web domain, %7 the e-mail
// address.
static QString ProgramInformation() {
  return QCoreApplication::translate("InfoTexts",
                                     "\n"
                                     "ZAN Quintenzirkel Version 1.0\n"
                                     "\n"
                                     "%1\n"
                                     "%2\n"
                                     "\n"
                                     "Weitere Free- und Sharewaretools erhalten Sie bei :\n"
                                     "\n"
                                     "  %3\n"
                                     "  %4\n"
                                     "  %5\n"
                                     "\n"
                                     "  http://www.%6\n"
                                     "  E-Mail : %7")
      .arg(RightsLine(), FreeUseLine(), QString::fromUtf8(AuthorName),
           QString::fromUtf8(AuthorStreet), QString::fromUtf8(AuthorCity),
           QString::fromUtf8(MakerDomain), QString::fromUtf8(MakerEmail));
}

// The two notations of the circle of fifths (kind 1). The blanks at the ends of the last two
// lines are the text's own.
static QString NotationNote() {
  return QCoreApplication::translate("InfoTexts",
                                     "Anmerkung zu # und # + b\n"
                                     "\n"
                                     "  # + b bietet die normale Berechnung.\n"
                                     "\n"
                                     "  # bietet eine vereinfachte Ansicht.\n"
                                     "(Für alle, denen b's zu komliziert sind)\n"
                                     "Hier wird, bis auf den Ton 'B', immer \n"
                                     "der erhöte Wert (#) angegeben. ");
}

// The piano's keyboard help (every other kind): six paragraphs, each one line.
static QString PianoHelp() {
  // Adjacent literals are joined with nothing between them, so a piece that breaks inside a
  // paragraph must end with its own blank, as "Die " does before "schwarzen".
  return QCoreApplication::translate(
      "InfoTexts",
      "  Sie können das Midi Piano mit der Tastatur bedienen.\n"
      "\n"
      "  Der tiefste Ton ist ein C und liegt auf der Taste '<', D liegt auf 'Y' usw. Die "
      "schwarzen Tasten liegen in der Tastenreihe darüber, beginnend mit 'A', das dem Ton Cis "
      "entspricht. Dieses System läuft bis zur Taste '-', die dem Ton F zugeordnet ist. Mit "
      "diesem Ton läuft es weiter auf der Taste 'Q', die '2' ist das Fis, usw. bis zur Taste "
      "'+', die wieder ein 'C' ist.\n"
      "\n"
      "  Die Kombination mit der Steuerungstaste erhöht den Ton um 2 Oktaven, mit der Alttaste "
      "spielen Sie 2 Oktaven tiefer. Die Kombination mit der Umschalttaste läßt den Ton "
      "ausklingen.\n"
      "\n"
      "  Die Funktionen der Schieberegler finden Sie im Zahlenblock der Tastatur : Volumen (2 & "
      "8), Midi Kanal (1 & 7), Pan. (4 & 6), Oktaven (3 & 9). Die Instrumente können Sie mit "
      "den Tasten '+' bzw. '-' umschalten, und mit den Tasten 'F2' bis 'F12' vorauswählen.\n"
      "\n"
      "  Achtung ! Wenn die Instrumentenauswahlliste den Focus hat, sind die "
      "Tastaturfunktionen nicht aktiv.\n"
      "\n"
      "  Falls Sie Schlagzeug spielen möchten, so wählen Sie bitte den Midikanal 10.");
}

QString InfoMessageText(int kind) {
  switch (kind) {
    case 0:
      return ProgramInformation();
    case 1:
      return NotationNote();
    default:
      return PianoHelp();
  }
}

// The grouping of kinds must match InfoMessageText: kind 7, for example, gives the piano help
// under the piano's title. A new kind needs its case in both functions, or its text would appear
// under the wrong title.
QString InfoMessageTitle(int kind) {
  return (kind == 0 || kind == 1) ? QCoreApplication::translate("InfoTexts", "ZAN Quintenzirkel")
                                  : QCoreApplication::translate("InfoTexts", "ZAN Midi Piano");
}

}  // namespace zan
