#include "terms/terms_text.h"

#include "shared/info_texts.h"
#include "shared/shared.h"

namespace zan {

namespace {

// The disclaimer, one logical line; its points follow in this order: careful making and
// supply as it is, no software free of errors, no fitness for a purpose, no liability for
// errors and their consequences, none for viruses, acceptance by use, severability, and
// liability capped at the fee paid.
constexpr char16_t Disclaimer[] =
    u"  Der Autor hat die Software mit größter Sorgfalt erstellt und getestet und stellt sie "
    u"ausschließlich in ihrem gegenwärtigen Zustand zur Verfügung. "
    u"Software kann nicht so entwickelt werden, dass sie unter allen Einsatzbedingungen "
    u"fehlerfrei ist. "
    u"Der Autor übernimmt keine Gewähr dafür, dass die Software für einen bestimmten "
    u"Einsatzzweck oder eine bestimmte Konfiguration geeignet ist. "
    u"Der Autor übernimmt keine Haftung und keine Gewährleistung für Fehler der Software, "
    u"noch für Fehler und Schäden, die aus der Benutzung der Software oder aus der "
    u"Unmöglichkeit ihrer Benutzung folgen, einschließlich entgangener Geschäftsgewinne, "
    u"Betriebsunterbrechungen, Verlust von Daten und aller sonstigen materiellen und "
    u"immateriellen Verluste und deren Folgen, selbst wenn der Autor ausdrücklich auf die "
    u"Möglichkeit solcher Schäden hingewiesen hat. "
    u"Ebenso haftet der Autor nicht für Schäden jeglicher Art, die durch über die Software "
    u"verbreitete Viren verursacht werden. "
    u"Mit der Benutzung der Software erkennt der Anwender diese Nutzungsbedingungen sowie den "
    u"Garantie- und Haftungsausschluss an. "
    u"Sollten einzelne Bestimmungen nichtig, unwirksam oder anfechtbar sein oder werden, so "
    u"bleibt die Gültigkeit aller übrigen Bestimmungen davon unberührt. "
    u"Die Haftung ist insgesamt höchstens auf das Entgelt beschränkt, das der Anwender für die "
    u"Software bezahlt hat.";

}  // namespace

QString BuildTermsText() {
  const QString crlf = QStringLiteral("\r\n");
  QString text = crlf;
  text += QStringLiteral("  GARANTIE- UND HAFTUNGSAUSSCHLUSS") + crlf + crlf;
  text += QString::fromUtf16(Disclaimer);
  text += crlf + crlf + QStringLiteral("  COPYRIGHT") + crlf + crlf;
  // The rights paragraph: this program's own copyright statement.
  text += QStringLiteral("  ZAN Quintenzirkel, ") + RightsLine() + QStringLiteral(", ") +
          QString::fromUtf8(AuthorStreet) + QStringLiteral(", ") + QString::fromUtf8(AuthorCity) +
          QStringLiteral(". Alle Rechte vorbehalten. ") + FreeUseLine();
  text += crlf;
  return text;
}

}  // namespace zan
