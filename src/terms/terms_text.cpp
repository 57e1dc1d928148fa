#include "terms/terms_text.h"

#include <QCoreApplication>

#include "shared/info_texts.h"
#include "shared/shared.h"

namespace zan {

namespace {

// The disclaimer, one logical line; its points follow in this order: careful making and
// supply as it is, no software free of errors, no fitness for a purpose, no liability for
// errors and their consequences, none for viruses, acceptance by use, severability, and
// liability capped at the fee paid.
constexpr char Disclaimer[] = QT_TRANSLATE_NOOP(
    "TermsText",
    "  Der Autor hat die Software mit größter Sorgfalt erstellt und getestet und stellt sie "
    "ausschließlich in ihrem gegenwärtigen Zustand zur Verfügung. "
    "Software kann nicht so entwickelt werden, dass sie unter allen Einsatzbedingungen "
    "fehlerfrei ist. "
    "Der Autor übernimmt keine Gewähr dafür, dass die Software für einen bestimmten "
    "Einsatzzweck oder eine bestimmte Konfiguration geeignet ist. "
    "Der Autor übernimmt keine Haftung und keine Gewährleistung für Fehler der Software, "
    "noch für Fehler und Schäden, die aus der Benutzung der Software oder aus der "
    "Unmöglichkeit ihrer Benutzung folgen, einschließlich entgangener Geschäftsgewinne, "
    "Betriebsunterbrechungen, Verlust von Daten und aller sonstigen materiellen und "
    "immateriellen Verluste und deren Folgen, selbst wenn der Autor ausdrücklich auf die "
    "Möglichkeit solcher Schäden hingewiesen hat. "
    "Ebenso haftet der Autor nicht für Schäden jeglicher Art, die durch über die Software "
    "verbreitete Viren verursacht werden. "
    "Mit der Benutzung der Software erkennt der Anwender diese Nutzungsbedingungen sowie den "
    "Garantie- und Haftungsausschluss an. "
    "Sollten einzelne Bestimmungen nichtig, unwirksam oder anfechtbar sein oder werden, so "
    "bleibt die Gültigkeit aller übrigen Bestimmungen davon unberührt. "
    "Die Haftung ist insgesamt höchstens auf das Entgelt beschränkt, das der Anwender für die "
    "Software bezahlt hat.");

}  // namespace

QString BuildTermsText() {
  const QString crlf = QStringLiteral("\r\n");
  QString text = crlf;
  text +=
      QCoreApplication::translate("TermsText", "  GARANTIE- UND HAFTUNGSAUSSCHLUSS") + crlf + crlf;
  text += QCoreApplication::translate("TermsText", Disclaimer);
  text += crlf + crlf + QCoreApplication::translate("TermsText", "  COPYRIGHT") + crlf + crlf;
  // The rights paragraph: this program's own copyright statement; %1 the rights line, %2 the
  // author's street, %3 the town, %4 the free-use line.
  text += QCoreApplication::translate(
              "TermsText", "  ZAN Quintenzirkel, %1, %2, %3. Alle Rechte vorbehalten. %4")
              .arg(RightsLine(), QString::fromUtf8(AuthorStreet), QString::fromUtf8(AuthorCity),
                   FreeUseLine());
  text += crlf;
  return text;
}

}  // namespace zan
