/*
 * Checks the redirect page as bytes, as a file on disk and as HTML read by an independent parser,
 * and also the formula that places the pointer in the About window. WebLinkPageBytes supplies the
 * expected content for the file tests, and exactBytes in turn pins it to a literal. The file tests
 * work in temporary directories of their own, so they share no state and can run in any order. No
 * window or event loop is needed.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "about/web_link_page.h"

using namespace zan;

namespace {

QByteArray ReadAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Looks in /usr/bin first and then along PATH. An empty result means there is no interpreter, and
// the parser test is then skipped.
QString Python() {
  QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {"/usr/bin"});
  if (python.isEmpty()) python = QStandardPaths::findExecutable(QStringLiteral("python3"));
  return python;
}

// Parses the page with Python's HTML parser and prints what it found, one item a line; the
// parser also checks that every element is closed in order (meta and br are empty elements).
constexpr char Checker[] = R"PY(
import sys
from html.parser import HTMLParser
EMPTY = {"meta", "br"}
class Check(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.stack = []
        self.out = []
    def handle_decl(self, decl):
        self.out.append("decl " + decl)
    def handle_starttag(self, tag, attrs):
        self.out.append("start " + tag + "".join(" %s=%s" % a for a in attrs))
        if tag not in EMPTY:
            self.stack.append(tag)
    def handle_endtag(self, tag):
        if not self.stack or self.stack.pop() != tag:
            raise SystemExit("misnested end tag " + tag)
        self.out.append("end " + tag)
    def handle_data(self, data):
        if data.strip():
            self.out.append("text " + data.strip())
raw = open(sys.argv[1], "rb").read()
p = Check()
p.feed(raw.decode("iso-8859-1"))
p.close()
if p.stack:
    raise SystemExit("unclosed " + ",".join(p.stack))
print("\n".join(p.out))
)PY";

}  // namespace

class TestWebLinkPage : public QObject {
  Q_OBJECT
 private slots:
  void exactBytes();
  void domainIsLatin1();
  void writtenAgainIdentically();
  void pathRule_data();
  void pathRule();
  void unwritableDirectoryIsIgnored();
  void linkAtTheNameIsReplacedNotFollowed();
  void realParserAcceptsIt();
  void pointerFormula_data();
  void pointerFormula();
};

void TestWebLinkPage::exactBytes() {
  const QByteArray expected =
      "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\" "
      "\"http://www.w3.org/TR/html4/strict.dtd\">\r\n"
      "<html><head><meta content=\"text/html; charset=ISO-8859-1\" http-equiv=\"content-type\">"
      "<title>Weiterleitung zu ZANProductions</title>\r\n"
      "<meta http-equiv=\"refresh\" content=\"2; URL=http://www.example.org/\"></head><body>\r\n"
      "Falls Sie nicht automatisch zu example.org weitergeleitet werden, so klicken Sie bitte "
      "<a href=\"http://www.example.org\">hier</a>.<br></body></html>\r\n";
  QCOMPARE(WebLinkPageBytes(QStringLiteral("example.org")), expected);
}

void TestWebLinkPage::domainIsLatin1() {
  const QByteArray page = WebLinkPageBytes(QStringLiteral("müller.de"));
  // The page declares ISO-8859-1, so the umlaut must be the single byte FC and not the two bytes
  // C3 BC of UTF-8. The hex escape ends at the l, which is not a hex digit.
  QVERIFY(page.contains("zu m\xfcller.de weitergeleitet"));
  // Equal counts of CR LF pairs and of LF show that no line ends in a bare LF.
  QCOMPARE(page.count("\r\n"), 4);
  QCOMPARE(page.count('\n'), 4);
}

void TestWebLinkPage::writtenAgainIdentically() {
  QTemporaryDir dir;
  const QString path = WebLinkPagePath(dir.path());
  // A longer file already there is truncated.
  {
    // The inner block closes the file, and so flushes it, before the page is written over it. The
    // 4000 bytes far exceed the page, so any leftover tail would break the comparison.
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4000, 'x'));
  }
  WriteWebLinkPage(path, QStringLiteral("zan.example"));
  const QByteArray first = ReadAll(path);
  QCOMPARE(first, WebLinkPageBytes(QStringLiteral("zan.example")));
  WriteWebLinkPage(path, QStringLiteral("zan.example"));
  QCOMPARE(ReadAll(path), first);
}

void TestWebLinkPage::pathRule_data() {
  QTest::addColumn<QString>("dir");
  QTest::addColumn<QString>("path");
  QTest::newRow("no separator") << "/opt/zan"
                                << "/opt/zan/ZAN-Prod.htm";
  QTest::newRow("trailing separator") << "/opt/zan/"
                                      << "/opt/zan/ZAN-Prod.htm";
  QTest::newRow("root") << "/"
                        << "/ZAN-Prod.htm";
  QTest::newRow("drive root") << "C:\\"
                              << "C:\\ZAN-Prod.htm";
}

void TestWebLinkPage::pathRule() {
  QFETCH(QString, dir);
  QFETCH(QString, path);
  QCOMPARE(WebLinkPagePath(dir), path);
}

void TestWebLinkPage::unwritableDirectoryIsIgnored() {
  QTemporaryDir dir;
  // The subdirectory is never created, so writing has to fail. The failure is reported by the
  // return value alone.
  const QString path = WebLinkPagePath(dir.path() + QStringLiteral("/missing"));
  QVERIFY(!WriteWebLinkPage(path, QStringLiteral("zan.example")));
  QVERIFY(!QFile::exists(path));
}

// A link placed at the page's name (to a file the user owns, say) is replaced by the page; the
// file it pointed to stays as it was.
void TestWebLinkPage::linkAtTheNameIsReplacedNotFollowed() {
  QTemporaryDir dir;
  const QString target = dir.filePath(QStringLiteral("precious.txt"));
  {
    QFile f(target);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("precious");
  }
  const QString path = WebLinkPagePath(dir.path());
  QVERIFY(QFile::link(target, path));
  QVERIFY(WriteWebLinkPage(path, QStringLiteral("zan.example")));
  // Checked before the contents, since reading through a surviving link would show the page bytes
  // as well if the target had been overwritten.
  QVERIFY(!QFileInfo(path).isSymLink());
  QCOMPARE(ReadAll(path), WebLinkPageBytes(QStringLiteral("zan.example")));
  // The listing below includes hidden entries, so a leftover with a leading dot would show up.
  // QDir sorts by name ignoring case by default, which puts precious.txt before ZAN-Prod.htm.
  QCOMPARE(ReadAll(target), QByteArray("precious"));
  // No temporary file stays behind.
  QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
           QStringList({QStringLiteral("precious.txt"), QStringLiteral("ZAN-Prod.htm")}));
}

void TestWebLinkPage::realParserAcceptsIt() {
  const QString python = Python();
  if (python.isEmpty()) QSKIP("python3 is not installed");
  QTemporaryDir dir;
  const QString page = WebLinkPagePath(dir.path());
  WriteWebLinkPage(page, QStringLiteral("zan-productions.example"));
  QProcess p;
  // With -c the script text is the program, and the page path that follows becomes sys.argv[1].
  p.start(python, {QStringLiteral("-c"), QString::fromUtf8(Checker), page});
  // Also false if the interpreter could not be started. Waiting this way needs no event loop.
  QVERIFY(p.waitForFinished(30000));
  // The script exits with a message on a misnested or unclosed element, which gives a nonzero code
  // and puts the text on standard error, shown here.
  QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
  // Trimming removes the newline that print adds, which would otherwise become an empty last item.
  const QStringList found = QString::fromUtf8(p.readAllStandardOutput()).trimmed().split(u'\n');
  // The items follow document order. Text is stripped and blank text dropped by the script, so the
  // line breaks between elements leave no entry; meta and br have a start but no end.
  const QStringList expected = {
      "decl DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\" "
      "\"http://www.w3.org/TR/html4/strict.dtd\"",
      "start html",
      "start head",
      "start meta content=text/html; charset=ISO-8859-1 http-equiv=content-type",
      "start title",
      "text Weiterleitung zu ZANProductions",
      "end title",
      "start meta http-equiv=refresh content=2; URL=http://www.zan-productions.example/",
      "end head",
      "start body",
      "text Falls Sie nicht automatisch zu zan-productions.example weitergeleitet werden, so "
      "klicken Sie bitte",
      "start a href=http://www.zan-productions.example",
      "text hier",
      "end a",
      "text .",
      "start br",
      "end body",
      "end html",
  };
  QCOMPARE(found, expected);
}

void TestWebLinkPage::pointerFormula_data() {
  QTest::addColumn<int>("left");
  QTest::addColumn<int>("top");
  QTest::addColumn<QPoint>("pixel");
  // x = (left + 2 * 1260) / 15, y = (top + 1.4 * 2520) / 15, to the nearest pixel.
  QTest::newRow("example") << 3000 << 2000 << QPoint(368, 369);
  // x = 2520 / 15 = 168 and y = 3528 / 15 = 235.2, rounded down to 235. The row above rounds the
  // other way: 5528 / 15 = 368.53 gives 369.
  QTest::newRow("origin") << 0 << 0 << QPoint(168, 235);
  // The corner is at pixel (426, 306), so the result is that corner plus the offset of the origin
  // row.
  QTest::newRow("centred on 1024x768") << 6390 << 4590 << QPoint(594, 541);
}

void TestWebLinkPage::pointerFormula() {
  QFETCH(int, left);
  QFETCH(int, top);
  QFETCH(QPoint, pixel);
  // The fixed arguments are the button's left and top in twips and the twips per pixel across and
  // down.
  QCOMPARE(AboutPointerPixel(left, top, 1260, 2520, 15, 15), pixel);
}

// Creates no application object, which is enough because these tests use only files, a process and
// plain values.
QTEST_APPLESS_MAIN(TestWebLinkPage)
#include "test_web_link_page.moc"
