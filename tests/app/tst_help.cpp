/*
 * Checks the help shipped under GetAppPath(). HelpPageFor must map each listed window to an
 * existing page other than the contents, and every relative link in every page must stay inside
 * the help folder and name an existing file. RelativeLinks is tested on sample HTML, the blank
 * forms must open through OpenDocument, and HelpViewer must follow links. init installs a
 * RecordingLauncher as the Launcher instance so outside addresses and documents are recorded, not
 * opened; cleanup deletes any loaded help viewer and removes the launcher.
 */
#include "ScriptedPrompter.h"

#include "app/HelpPages.h"
#include "platform/Launcher.h"
#include "platform/Paths.h"
#include "platform/ui/HelpViewer.h"

#include <QDir>
#include <QFile>
#include <QTextBrowser>
#include <QToolButton>
#include <QtTest>

namespace {
// Records what would have gone to the desktop.
class RecordingLauncher : public Launcher
{
public:
    // Records the address and returns answer, so a test can make the launch fail.
    bool openUrl(const QUrl& url) override
    {
        opened << url;
        return answer;
    }
    QList<QUrl> opened;
    bool answer = true;
};

// Returns an empty string when the file cannot be opened, so the content checks that follow fail
// with the page's name.
QString readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
} // namespace

// The help pages and blank forms that ship with the program: every window has its page,
// every link leads to a shipped page, and the help window follows them.
class TestHelp : public QObject
{
    Q_OBJECT
    RecordingLauncher m_launcher;

    static QString helpFolder() { return GetAppPath() + kHelpFolder; }
    static QStringList shippedPages()
    {
        // Only .html files directly in the help folder count as pages.
        return QDir(helpFolder()).entryList({QStringLiteral("*.html")}, QDir::Files);
    }

private Q_SLOTS:
    void init()
    {
        m_launcher.opened.clear();
        Launcher::setInstance(&m_launcher);
    }
    void cleanup()
    {
        delete HelpViewer::loaded();
        Launcher::setInstance(nullptr);
    }

    void everyWindowHasAShippedPage_data()
    {
        QTest::addColumn<QString>("window");
        for (const char* w :
             {"frmMember",     "frmBook",       "frmComputer",   "frmFindRec",    "frmFindRes",
              "frmRptOpt",     "frmGphOpt",     "frmOperator",   "frmULog",       "frmHardware",
              "frmSoftware",   "frmVendor",     "frmComHw",      "frmComSw",      "frmComList",
              "frmRecList",    "frmSetServer",  "frmRunBatch",   "frmServer",     "frmOpDB",
              "frmCalculator", "frmPrintMCard", "frmPrintBRcpt", "frmDProfitGph", "frmYHSGph"})
            QTest::newRow(w) << QString::fromLatin1(w);
    }
    void everyWindowHasAShippedPage()
    {
        QFETCH(QString, window);
        const QString page = HelpPageFor(window);
        // Falling back to the contents page counts as having no page.
        QVERIFY2(page != kHelpContentsPage, qPrintable(window + QStringLiteral(" has no page")));
        QVERIFY2(QFileInfo::exists(HelpPagePath(page)), qPrintable(page));
    }

    void unknownWindowsGetTheContents()
    {
        QCOMPARE(HelpPageFor(QStringLiteral("frmNoSuchWindow")), kHelpContentsPage);
        // A report preview is looked up by its class, which gives previews.html.
        QCOMPARE(HelpPageFor(QStringLiteral("drBookDet"), QStringLiteral("ReportPreview")),
                 QStringLiteral("previews.html"));
        for (const QString& page : HelpPagesOfWindows())
            QVERIFY2(QFileInfo::exists(HelpPagePath(page)), qPrintable(page));
    }

    void everyLinkResolves()
    {
        const QStringList pages = shippedPages();
        // At least 24 shipped pages are expected.
        QVERIFY(pages.size() >= 24);
        // The contents page is the starting point, so no other page has to link to it.
        QSet<QString> reached{kHelpContentsPage};
        for (const QString& page : pages) {
            const QString html = readFile(helpFolder() + page);
            QVERIFY2(html.contains(QStringLiteral("<title>")), qPrintable(page));
            for (const QString& link : RelativeLinks(html)) {
                // No ".." and no leading slash, so a link cannot leave the help folder.
                QVERIFY2(!link.contains(QStringLiteral("..")) && !link.startsWith(QLatin1Char('/')),
                         qPrintable(page + QStringLiteral(": ") + link));
                QVERIFY2(QFileInfo::exists(helpFolder() + link),
                         qPrintable(page + QStringLiteral(" links to a missing ") + link));
                reached << link;
            }
        }
        // Every page can be reached from another one.
        for (const QString& page : pages)
            QVERIFY2(reached.contains(page), qPrintable(page + QStringLiteral(" is not linked")));
    }

    void linksAreFound_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QStringList>("links");
        // The anchor is cut from member.html#credit; the expected list shows which of the link's
        // attributes count.
        QTest::newRow("pages, anchors and styles")
            << R"(<a href="member.html#credit">x</a><link rel="stylesheet" href='x.css' HREF="a.html">)"
            << QStringList{"member.html", "a.html"};
        // Absolute, mail and same-page links give no file links.
        QTest::newRow("outside addresses left out")
            << R"(<a href="http://example.org/">x</a><a href="mailto:a@b">m</a><a href="#top">t</a>)"
            << QStringList{};
        // Picture sources count as links too.
        QTest::newRow("pictures") << R"(<img src="pic/lamp.png">)" << QStringList{"pic/lamp.png"};
    }
    void linksAreFound()
    {
        QFETCH(QString, html);
        QFETCH(QStringList, links);
        QCOMPARE(RelativeLinks(html), links);
    }

    void blankFormsAreShipped()
    {
        for (const char* form : {"Form/MemForm.html", "Form/OpForm.html"}) {
            const QString path = GetAppPath() + QLatin1String(form);
            const QString html = readFile(path);
            QVERIFY2(html.contains(QStringLiteral("<h1>")), form);
            QVERIFY2(!html.contains(QStringLiteral("assword</td>")), form); // no password box
            // A launch that goes through returns above 32.
            QVERIFY(OpenDocument(path) > 32);
        }
        QCOMPARE(m_launcher.opened.size(), 2);
        QVERIFY(m_launcher.opened.first().isLocalFile());
        // A missing form gives 2, and a launcher that refuses gives 31.
        QCOMPARE(OpenDocument(GetAppPath() + QStringLiteral("Form/None.html")), 2);
        m_launcher.answer = false;
        QCOMPARE(OpenDocument(GetAppPath() + QStringLiteral("Form/MemForm.html")), 31);
    }

    void helpWindowFollowsLinks()
    {
        const QString contents = HelpPagePath(kHelpContentsPage);
        // A missing page returns false and creates no viewer.
        QVERIFY(!HelpViewer::ShowPage(HelpPagePath(QStringLiteral("none.html")), contents));
        QVERIFY(!HelpViewer::loaded());
        QVERIFY(HelpViewer::ShowPage(HelpPagePath(QStringLiteral("member.html")), contents));
        HelpViewer* v = HelpViewer::loaded();
        QVERIFY(v);
        QCOMPARE(v->windowTitle(), QStringLiteral("Help - Members"));
        // A relative link opens inside the viewer and enables Back.
        emit v->browser()->anchorClicked(QUrl(QStringLiteral("booking.html")));
        QCOMPARE(v->source().fileName(), QStringLiteral("booking.html"));
        QVERIFY(v->findChild<QToolButton*>(QStringLiteral("cmdBack"))->isEnabled());
        v->findChild<QToolButton*>(QStringLiteral("cmdContents"))->click();
        QCOMPARE(v->source().fileName(), kHelpContentsPage);
        // An absolute address goes to the launcher, not the browser.
        emit v->browser()->anchorClicked(QUrl(QStringLiteral("https://example.org/")));
        QCOMPARE(m_launcher.opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/"))});
        // One help window.
        QVERIFY(HelpViewer::ShowPage(HelpPagePath(QStringLiteral("converter.html")), contents));
        // Showing another page reuses the loaded viewer.
        QCOMPARE(HelpViewer::loaded(), v);
    }
};

QTEST_MAIN(TestHelp)
#include "tst_help.moc"
