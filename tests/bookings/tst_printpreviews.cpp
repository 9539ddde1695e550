/*
 * Checks the card and receipt print previews as a user meets them: which layout and texts they
 * show, how toolbar and menu actions change pictures and layouts, and what ends up printed. init()
 * pins the clock, points the program folder at a temporary directory of flat-colour skin pictures,
 * and replaces the print dialog with a runner that records each title, runs an optional test hook,
 * sends output to a PDF file and returns the test's choice to print or cancel. A face is inspected
 * item by item through findItem, and output through the PDF's page count and the capture image at
 * PrintPreviewForm::DumpFile(). cleanup() restores the dialog runner, program path, clock and
 * operator code.
 */
#include "ScriptedPrompter.h"
#include "TestDatabase.h"

#include "bookings/CardText.h"
#include "bookings/ui/frmPrintBRcpt.h"
#include "bookings/ui/frmPrintMCard.h"
#include "data/Connection.h"
#include "operators/CurrentOperator.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "windows/Twips.h"

#include <QAction>
#include <QFile>
#include <QHelpEvent>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QtTest>

namespace {
// Pictures of one flat colour each, so a test can tell which one is shown.
void picture(const QString& file, const QSize& size, const QColor& colour,
             const QColor& keyCorner = {})
{
    // Without a key colour the whole picture is one colour. With one, the colour fills only the
    // block x 20 to 59, y 10 to 29, where tests sample (30, 15), and the key colour fills the
    // rest, including corner (0, 0).
    QImage img(size, QImage::Format_RGB32);
    img.fill(colour);
    if (keyCorner.isValid()) {
        // A title: a flat key colour around a block of lettering.
        img.fill(keyCorner);
        for (int y = 10; y < 30; ++y)
            for (int x = 20; x < 60; ++x)
                img.setPixelColor(x, y, colour);
    }
    // QVERIFY in a void helper returns only from the helper, so a failed save is reported but the
    // calling test carries on.
    QVERIFY(img.save(file));
}

// Counts page objects in the raw PDF: "/Type /Page" followed by any character but 's', so the
// /Pages tree node is not counted. Returns -1 when the file cannot be opened, so a missing file
// never matches a page count.
int pdfPages(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // Latin-1 maps each byte to one character, so binary streams cannot disturb the search.
    const QString pdf = QString::fromLatin1(f.readAll());
    return int(pdf.count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]"))));
}
} // namespace

// The membership and prepaid card and the booking receipt as the user sees and prints them.
class TestPrintPreviews : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_fx;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    // The program folder; its Skin subfolder holds the pictures init draws.
    std::unique_ptr<QTemporaryDir> m_program;
    std::unique_ptr<FakeClock> m_clock;
    // One entry per print dialog opened, in order; an empty list shows nothing tried to print.
    QStringList m_dialogTitles;
    // What the fake dialog returns: true prints to m_pdf, and false acts as Cancel.
    bool m_printChosen = true;
    // Where the fake dialog sends output; a test can point it into a folder that does not exist to
    // make printing fail.
    QString m_pdf;
    // Runs inside the dialog, while the preview is in its printing state, so a test can see what
    // the page will contain.
    std::function<void()> m_duringDialog;

    QString skin(const QString& name) const { return m_program->filePath("Skin/" + name); }

    // A card request for member 12 with 50.00 usage; cardType 0 opens the prepaid layout and 1 the
    // membership layout, as cardOpensInTheLayoutAsked shows.
    MemberCardRequest member(int cardType, const QString& name = QStringLiteral("Siti Aminah"))
    {
        MemberCardRequest r;
        r.MemName = name;
        r.MemIDColor = true;
        r.MemID = 12;
        r.MemCon = QStringLiteral("012-3456789");
        r.MemUsg = 50.0;
        r.TotalMem = 12;
        r.nCardType = cardType;
        return r;
    }

    // A receipt request with a payment of 3.50 and another of 1.25, which the receipt totals to
    // 4.75; the start and end times are seconds since midnight, 9:00 and 10:00.
    static BookingReceiptRequest booking()
    {
        BookingReceiptRequest r;
        r.BookNum = 31;
        r.UserID = QStringLiteral("123456-12-1234");
        r.BookDate = 46023;
        r.BookDur = 60;
        r.TimeStart = 9 * 3600;
        r.TimeEnd = 10 * 3600;
        r.Payment = 3.5;
        r.OPayment = 1.25;
        return r;
    }

    static QString text(const PrintPreviewForm& f, const QString& name)
    {
        const FaceItem* i = f.findItem(name);
        return i ? i->text : QStringLiteral("<none>");
    }
    // A missing item counts as hidden.
    static bool shown(const PrintPreviewForm& f, const QString& name)
    {
        const FaceItem* i = f.findItem(name);
        return i && i->visible;
    }
    // qFatal ends the whole run on a missing action, because callers would otherwise call
    // trigger() on null.
    static QAction* action(QWidget* w, const QString& name)
    {
        auto* a = w->findChild<QAction*>(name);
        if (!a)
            qFatal("no action %s", qPrintable(name));
        return a;
    }

private Q_SLOTS:
    void init()
    {
        m_fx = std::make_unique<TestDatabase>();
        m_prompter = std::make_unique<ScriptedPrompter>();
        m_clock = std::make_unique<FakeClock>(QDateTime(QDate(2026, 3, 9), QTime(12, 0)));
        Clock::setInstance(m_clock.get());
        m_program = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir(m_program->path()).mkdir(QStringLiteral("Skin")));
        // The program path is redirected so the forms load their Skin pictures from the temporary
        // folder.
        SetAppPathOverride(m_program->path());
        picture(skin("Bg.jpg"), {319, 178}, QColor(200, 220, 250));
        picture(skin("Bg1.jpg"), {319, 178}, QColor(250, 220, 180));
        // Title pictures are BMPs with a key colour; MCard1 uses magenta instead of white, and the
        // prepaid family has only PCard.
        picture(skin("MCard.bmp"), {218, 58}, QColor(0, 0, 160), Qt::white);
        picture(skin("MCard1.bmp"), {218, 58}, QColor(160, 0, 0), Qt::magenta);
        picture(skin("PCard.bmp"), {218, 58}, QColor(0, 120, 0), Qt::white);
        picture(skin("RcptBg.jpg"), {499, 310}, QColor(255, 255, 240));
        picture(skin("RcptLogo.jpg"), {482, 75}, QColor(0, 0, 0), Qt::white);
        m_dialogTitles.clear();
        m_printChosen = true;
        m_duringDialog = {};
        // The PDF is written inside the database fixture's folder.
        m_pdf = m_fx->folder() + QStringLiteral("out.pdf");
        // The runner replaces the real print dialog for every form until cleanup clears it.
        PrintPreviewForm::SetPrintDialogRunner(
            [this](QPrinter& printer, const QString& title, QWidget*) {
                m_dialogTitles << title;
                if (m_duringDialog)
                    m_duringDialog();
                printer.setOutputFormat(QPrinter::PdfFormat);
                printer.setOutputFileName(m_pdf);
                return m_printChosen;
            });
        // Operator 4 unless a test sets otherwise.
        CurrentOpCode = 4;
    }
    void cleanup()
    {
        // The runner captures this, so it is cleared before the members it uses are destroyed.
        PrintPreviewForm::SetPrintDialogRunner({});
        SetAppPathOverride(QString());
        Clock::setInstance(nullptr);
        CurrentOpCode = kNobodyLoggedIn;
        m_prompter.reset();
        m_fx.reset();
        m_program.reset();
    }

    // Type 0 opens prepaid: the number padded after a PE prefix and the usage as RM 50.00. Type 1
    // opens membership: the bare ID on a tinted background, the name on one line, and the second
    // name line hidden.
    void cardOpensInTheLayoutAsked()
    {
        frmPrintMCard prepaid(member(0));
        QVERIFY(prepaid.prepaidShown());
        QCOMPARE(prepaid.windowTitle(), QStringLiteral("Membership Card"));
        QCOMPARE(text(prepaid, "Label1(1)"), QStringLiteral("Prep. #:"));
        QCOMPARE(text(prepaid, "Label2(1)"), QStringLiteral("PE0000000012"));
        QCOMPARE(text(prepaid, "Label2(3)"), QStringLiteral("RM 50.00"));
        QCOMPARE(action(&prepaid, "mnuLayout")->text(), QStringLiteral("&Layout"));
        QCOMPARE(action(&prepaid, "mnuPrintPreCard")->text(), QStringLiteral("&Prepaid Card"));

        frmPrintMCard card(member(1));
        QVERIFY(card.membershipShown());
        QCOMPARE(text(card, "Label1(0)"), QStringLiteral("Mem. ID:"));
        QCOMPARE(text(card, "Label2(0)"), QStringLiteral("12"));
        QCOMPARE(card.findItem("Label2(0)")->background, QColor(0xC0, 0xC0, 0xFF));
        QCOMPARE(text(card, "Label2(1)"), QStringLiteral("Siti Aminah"));
        QVERIFY(!shown(card, "Label2(2)"));
        // Item positions are in twips.
        QCOMPARE(card.findItem("Label2(3)")->rect.top(), 1830);
    }

    // Membership, prepaid and back with a 30-character name: everything returns.
    void switchingLayouts()
    {
        // Thirty characters are split after twenty: the first line keeps "Muhammad Aiman bin A"
        // and the second the remaining ten. The second line and Shape1 then appear, and the rows
        // below sit lower, with Label1(2) at 2175.
        const QString name = QStringLiteral("Muhammad Aiman bin Abdul Rahim");
        frmPrintMCard card(member(1, name));
        QCOMPARE(text(card, "Label2(1)"), QStringLiteral("Muhammad Aiman bin A"));
        QCOMPARE(text(card, "Label2(2)"), QStringLiteral("bdul Rahim"));
        QVERIFY(shown(card, "Label2(2)") && shown(card, "Shape1"));
        QCOMPARE(card.findItem("Label1(2)")->rect.top(), 2175);

        // Prepaid hides the second name line and Shape1, moves Label1(2) up to 1830, and shifts
        // the box and Line2 to the prepaid positions.
        action(&card, "mnuPrintPreCard")->trigger();
        QVERIFY(card.prepaidShown());
        QVERIFY(!shown(card, "Label2(2)") && !shown(card, "Shape1"));
        QCOMPARE(card.findItem("Label1(2)")->rect.top(), 1830);
        QCOMPARE(card.boxRect().left(), 757);
        QCOMPARE(card.findItem("Line2")->line.x1(), 4815);
        // The title of the prepaid family: green lettering.
        QCOMPARE(card.boxPicture().pixelColor(30, 15), QColor(0, 120, 0));

        // The Print button's drop-down switches back without printing.
        action(card.printButton()->menu(), "MemCard")->trigger();
        QVERIFY(card.membershipShown());
        // No dialog title was recorded, so choosing the layout from the Print button's menu only
        // switches it.
        QVERIFY(m_dialogTitles.isEmpty());
        QVERIFY(shown(card, "Label2(2)") && shown(card, "Shape1"));
        QCOMPARE(card.findItem("Label2(3)")->rect.top(), 2175);
        QCOMPARE(card.findItem("Label1(1)")->text, QStringLiteral("Mem. Name:"));
        QCOMPARE(card.boxRect().left(), 30);
        QCOMPARE(card.findItem("Line2")->line.x1(), 3315);
    }

    // The toolbar steps through the backgrounds and titles, with wrap-around; a title's
    // key colour is see-through.
    void steppingPictures()
    {
        frmPrintMCard card(member(1));
        // The backgrounds are JPEG files: their colours come back nearly as drawn.
        auto areaRed = [&card] { return card.areaPicture().pixelColor(5, 5).red(); };
        QVERIFY(qAbs(areaRed() - 200) < 4);
        // The corner is the key colour white, made fully transparent.
        QCOMPARE(card.boxPicture().pixelColor(0, 0).alpha(), 0);
        QCOMPARE(card.boxPicture().pixelColor(30, 15), QColor(0, 0, 160));

        // With two backgrounds, Bg and Bg1, Next from 1 wraps to 0 and Back from 0 wraps to 1.
        action(card.toolbar(), "Next")->trigger();
        QCOMPARE(card.BackgroundIndex, 1);
        QVERIFY(qAbs(areaRed() - 250) < 4);
        action(card.toolbar(), "Next")->trigger();
        QCOMPARE(card.BackgroundIndex, 0);
        action(card.toolbar(), "Back")->trigger();
        QCOMPARE(card.BackgroundIndex, 1);

        // BackT from title 0 wraps to title 1, MCard1.bmp, whose magenta key is cut away.
        action(card.toolbar(), "BackT")->trigger();
        QCOMPARE(card.TitleIndex, 1);
        QCOMPARE(card.boxPicture().pixelColor(0, 0).alpha(), 0); // magenta cut away
        QCOMPARE(card.boxPicture().pixelColor(30, 15), QColor(160, 0, 0));
        // The prepaid family has no picture 1: the title starts that family over.
        action(&card, "mnuPrintPreCard")->trigger();
        QCOMPARE(card.TitleIndex, 0);
        QCOMPARE(card.boxPicture().pixelColor(30, 15), QColor(0, 120, 0));
    }

    // A missing picture leaves the one shown before; a box with no picture stays white.
    void missingPictures()
    {
        // Without PCard.bmp and Bg.jpg the prepaid card has no area picture, and its box is white
        // and opaque.
        QVERIFY(QFile::remove(skin("PCard.bmp")));
        QVERIFY(QFile::remove(skin("Bg.jpg")));
        frmPrintMCard card(member(0));
        QVERIFY(card.areaPicture().isNull());
        QCOMPARE(card.boxPicture().pixelColor(30, 15), QColor(Qt::white));
        QCOMPARE(card.boxPicture().pixelColor(0, 0).alpha(), 255);
        action(card.toolbar(), "Back")->trigger(); // no family: a number with no file
        QCOMPARE(card.BackgroundIndex, -1);
        QVERIFY(card.areaPicture().isNull());
        action(card.toolbar(), "Next")->trigger();
        // Next from -1 gives 0, and the area still has no picture.
        QCOMPARE(card.BackgroundIndex, 0);
    }

    // One page at the printer's resolution, and the capture of what the preview shows.
    void printingACard()
    {
        // Print opens the dialog titled Print Card, writes one PDF page and shows no prompt; the
        // capture is the size of the preview area, with a black corner pixel.
        frmPrintMCard card(member(1));
        action(card.toolbar(), "Print")->trigger();
        QCOMPARE(m_dialogTitles, QStringList{QStringLiteral("Print Card")});
        QCOMPARE(pdfPages(m_pdf), 1);
        QVERIFY(m_prompter->shown().isEmpty());
        QImage dump(PrintPreviewForm::DumpFile());
        QCOMPARE(dump.size(), card.area()->size());
        QCOMPARE(dump.pixelColor(0, 0), QColor(Qt::black)); // the card's border

        // Cancel prints nothing and says nothing; the capture is the new one.
        QVERIFY(QFile::remove(m_pdf));
        QVERIFY(QFile::remove(PrintPreviewForm::DumpFile()));
        // With the dialog cancelled no PDF appears, but the capture is still written.
        m_printChosen = false;
        action(&card, "mnuPrint")->trigger();
        QVERIFY(!QFile::exists(m_pdf));
        QVERIFY(QFile::exists(PrintPreviewForm::DumpFile()));
        QVERIFY(m_prompter->shown().isEmpty());
    }

    void aFailedPrintSaysSo()
    {
        frmPrintMCard card(member(1));
        // A folder that does not exist makes the PDF write fail, which must produce exactly one
        // Print Error prompt.
        m_pdf = m_fx->folder() + QStringLiteral("no such folder/out.pdf");
        action(&card, "mnuPrint")->trigger();
        QCOMPARE(m_prompter->textsTitled(QStringLiteral("Print Error")),
                 QStringList{QStringLiteral("The card could not be printed.")});
    }

    // The capture is our own file: a link put in its place is replaced, not written through,
    // and a linked folder is not used at all.
    void captureNeverGoesThroughALink()
    {
        // A file the capture must leave untouched, linked in at the path where the capture is
        // written.
        const QString victim = m_fx->folder() + QStringLiteral("victim.txt");
        {
            QFile f(victim);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("keep");
        }
        // Creates the Skin folder that holds the capture.
        QVERIFY(QDir().mkpath(m_fx->folder() + QStringLiteral("Skin")));
        QVERIFY(QFile::link(victim, PrintPreviewForm::DumpFile()));
        frmPrintMCard card(member(1));
        // The capture succeeds by replacing the link with a regular image file, and the linked
        // file still reads "keep".
        QVERIFY(card.CaptureToDump());
        QVERIFY(!QFileInfo(PrintPreviewForm::DumpFile()).isSymLink());
        QVERIFY(!QImage(PrintPreviewForm::DumpFile()).isNull());
        QFile f(victim);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("keep"));

        QTemporaryDir elsewhere;
        QVERIFY(QDir(m_fx->folder() + QStringLiteral("Skin")).removeRecursively());
        // When Skin is itself a link to another directory, the capture returns false and writes
        // nothing there.
        QVERIFY(QFile::link(elsewhere.path(), m_fx->folder() + QStringLiteral("Skin")));
        QVERIFY(!card.CaptureToDump());
        QVERIFY(QDir(elsewhere.path()).isEmpty());
        // The page is drawn from the card, so it still prints.
        action(&card, "mnuPrint")->trigger();
        QCOMPARE(pdfPages(m_pdf), 1);
    }

    void receiptAtLoad()
    {
        // Operator 0, so the receipt's operator code reads 0.
        CurrentOpCode = 0;
        frmPrintBRcpt r(booking());
        QCOMPARE(r.windowTitle(), QStringLiteral("Booking Receipt"));
        QCOMPARE(text(r, "Label1(0)"), QStringLiteral("0"));
        QCOMPARE(r.findItem("Label1(0)")->background, QColor(Qt::white));
        QCOMPARE(text(r, "Label1(1)"), QStringLiteral("123456-12-1234"));
        QCOMPARE(text(r, "Label1(5)"), QStringLiteral("01-01-2026"));
        QCOMPARE(text(r, "Label1(8)"), QStringLiteral("0.00"));
        // The total is 3.50 + 1.25 + an extra charge of 0 = 4.75.
        QCOMPARE(text(r, "Label1(9)"), QStringLiteral("4.75"));
        QCOMPARE(text(r, "Label1(13)"), QStringLiteral("RM"));
        QCOMPARE(r.extraChargeBox()->text(), QStringLiteral("0.00"));
        QCOMPARE(action(&r, "mnuPText")->text(), QStringLiteral("&Data"));
        // The logo's white ground is see-through.
        QCOMPARE(r.boxPicture().pixelColor(0, 0).alpha(), 0);
    }

    // The two short captions explain themselves; elsewhere the area's own tooltip shows.
    void receiptCaptionTips_data()
    {
        QTest::addColumn<QRect>("place"); // twips inside the receipt area
        QTest::addColumn<QString>("tip");
        // Any other spot, including the operator code itself, falls back to the area's own
        // tooltip.
        const QString area =
            QStringLiteral("This background file is called 'RcptBg.jpg' located in the <Skin> "
                           "folder.");
        QTest::newRow("Op. ID.") << QRect(345, 1425, 675, 255)
                                 << QStringLiteral("Operator identification number.");
        QTest::newRow("Ref. #") << QRect(3285, 1425, 690, 255)
                                << QStringLiteral("Reference number.");
        QTest::newRow("User ID") << QRect(345, 2130, 1005, 255) << area;
        QTest::newRow("operator code") << QRect(1230, 1425, 300, 195) << area;
    }
    void receiptCaptionTips()
    {
        QFETCH(QRect, place);
        QFETCH(QString, tip);
        frmPrintBRcpt r(booking());
        // Converted from twips to pixels; the rectangle's centre is used both for the direct query
        // and for a real tooltip event.
        const QPoint at = TwipsRect(place.x(), place.y(), place.width(), place.height()).center();
        QCOMPARE(r.toolTipAt(at), tip);
        r.show();
        QVERIFY(QTest::qWaitForWindowExposed(&r));
        // A QHelpEvent sent to the area follows the same path as a resting mouse, and QTRY_COMPARE
        // waits for the tooltip to appear.
        QHelpEvent help(QEvent::ToolTip, at, r.area()->mapToGlobal(at));
        QApplication::sendEvent(r.area(), &help);
        QTRY_COMPARE(QToolTip::text(), tip);
        // Hides the tooltip so it does not carry over into the next row.
        QToolTip::hideText();
    }

    // The program's own logo is flat colour stored without loss, so its cut-out ground leaves
    // no speckles; the lossless file is taken before a lossy one of the same name.
    void receiptLogoIsSharp()
    {
        // Runs the skin-drawing program next to the test binary into a temporary folder; it must
        // write RcptLogo.bmp at 482 by 75 and no RcptLogo.jpg.
        QTemporaryDir drawn;
        QProcess tool;
        tool.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/kov-skin"));
        tool.setArguments({drawn.path()});
        tool.start();
        QVERIFY(tool.waitForFinished(60000));
        QCOMPARE(tool.exitCode(), 0);
        QVERIFY(!QFile::exists(drawn.filePath(QStringLiteral("RcptLogo.jpg"))));
        QImage logo(drawn.filePath(QStringLiteral("RcptLogo.bmp")));
        QCOMPARE(logo.size(), QSize(482, 75));
        // The copy sits beside the black, lossy RcptLogo.jpg from init, so the form must choose
        // the BMP.
        QVERIFY(QFile::copy(drawn.filePath(QStringLiteral("RcptLogo.bmp")), skin("RcptLogo.bmp")));

        frmPrintBRcpt r(booking());
        const QImage shown = r.boxPicture();
        // Collects every colour that is not transparent; a lossy file would leave speckles of
        // near-key colours.
        QSet<QRgb> inks;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (qAlpha(shown.pixel(x, y)) != 0)
                    inks.insert(shown.pixel(x, y));
        // The lettering's one ink; the black picture of the lossy file is not taken.
        QCOMPARE(inks.size(), 1);
        QCOMPARE(QColor(*inks.begin()), QColor(20, 60, 140));
    }

    // The box takes only amounts, and the total always goes with the amount shown.
    void extraCharge()
    {
        frmPrintBRcpt r(booking());
        QLineEdit* box = r.extraChargeBox();
        // Typing 2 shows an extra charge of 2.00 and a total of 6.75 (3.50 + 1.25 + 2); clearing
        // the box puts back 0.00.
        box->setText(QStringLiteral("2"));
        QCOMPARE(text(r, "Label1(8)"), QStringLiteral("2.00"));
        QCOMPARE(text(r, "Label1(9)"), QStringLiteral("6.75"));
        box->clear();
        QCOMPARE(box->text(), QStringLiteral("0.00"));
        QCOMPARE(text(r, "Label1(8)"), QStringLiteral("0.00"));
        QCOMPARE(text(r, "Label1(9)"), QStringLiteral("4.75"));

        box->selectAll();
        // A second point is refused, so "1.2.3" types as 1.23, and the total becomes 4.75 + 1.23 =
        // 5.98.
        QTest::keyClicks(box, QStringLiteral("1.2.3"));
        QCOMPARE(box->text(), QStringLiteral("1.23"));
        QCOMPARE(text(r, "Label1(9)"), QStringLiteral("5.98"));
        box->selectAll();
        // The box takes ten characters at most; the eleventh digit is dropped.
        QTest::keyClicks(box, QStringLiteral("12345678901"));
        QCOMPARE(box->text(), QStringLiteral("1234567890"));
        // Pasted text that is no amount does not get in.
        box->selectAll();
        box->insert(QStringLiteral("abc"));
        QCOMPARE(box->text(), QStringLiteral("1234567890"));
        QCOMPARE(text(r, "Label1(8)"), QStringLiteral("1234567890.00"));
        // 1234567890.00 + 4.75 = 1234567894.75, still exact to the cent.
        QCOMPARE(text(r, "Label1(9)"), QStringLiteral("1234567894.75"));
        box->selectAll();
        // A lone point counts as zero.
        QTest::keyClicks(box, QStringLiteral("."));
        QCOMPARE(text(r, "Label1(8)"), QStringLiteral("0.00"));
        QCOMPARE(text(r, "Label1(9)"), QStringLiteral("4.75"));
    }

    // The box shows "0.00": clicked into, it takes the amount typed in its place; charges
    // of an older booking that are not whole cents print and add up to the cent.
    void extraChargeTypedOverTheZeros()
    {
        // 0.125 shows as 0.13, and 4/60, about 0.0667, as 0.07. The total 0.20 is the sum of the
        // shown amounts, whereas the raw sum of 0.1917 would round to 0.19.
        BookingReceiptRequest request = booking();
        request.Payment = 0.125;
        request.OPayment = 2 * (2 / 60.0);
        frmPrintBRcpt r(request);
        r.show();
        QVERIFY(QTest::qWaitForWindowActive(&r));
        QCOMPARE(text(r, "Label1(6)"), QStringLiteral("0.13"));
        QCOMPARE(text(r, "Label1(7)"), QStringLiteral("0.07"));
        QCOMPARE(text(r, "Label1(9)"), QStringLiteral("0.20"));
        QLineEdit* box = r.extraChargeBox();
        // The click lands near the right edge, past the text, and must still select the whole
        // 0.00.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 3, box->height() / 2));
        QTRY_COMPARE(box->selectedText(), QStringLiteral("0.00"));
        QTest::keyClicks(box, QStringLiteral("2.50"));
        QCOMPARE(box->text(), QStringLiteral("2.50"));
        QCOMPARE(text(r, "Label1(8)"), QStringLiteral("2.50"));
        // 0.13 + 0.07 + 2.50 = 2.70.
        QCOMPARE(text(r, "Label1(9)"), QStringLiteral("2.70"));
    }

    // The extra charge not touched prints as the box shows it, 0.00, like a typed zero.
    void untouchedExtraChargePrintsZero()
    {
        // An untouched box and a box set to 0 must print the same image.
        frmPrintBRcpt untouched(booking());
        untouched.show();
        action(&untouched, "mnuPAll")->trigger();
        const QImage printed(PrintPreviewForm::DumpFile());
        QVERIFY(!printed.isNull());

        frmPrintBRcpt typed(booking());
        typed.show();
        typed.extraChargeBox()->setText(QStringLiteral("0"));
        QCOMPARE(text(typed, "Label1(8)"), QStringLiteral("0.00"));
        action(&typed, "mnuPAll")->trigger();
        const QImage reference(PrintPreviewForm::DumpFile());
        QCOMPARE(printed, reference);

        // Ink where the amount stands.
        const QRect amount = TwipsRect(4920, 3540, 1965, 195);
        int ink = 0;
        for (int y = amount.top(); y <= amount.bottom(); ++y)
            for (int x = amount.left(); x <= amount.right(); ++x)
                if (qGray(printed.pixel(x, y)) < 128)
                    ++ink;
        QVERIFY(ink > 0);
        QCOMPARE(pdfPages(m_pdf), 1);
    }

    // What prints is the face as its layout draws it: not the screen, so no focus frame and
    // no selection of the window on the screen. The member number's tint is the layout's
    // colour for its sign, not the screen's selection colour.
    void nothingOfTheScreenPrints()
    {
        // The card is shown and active with focus on its toolbar, yet its print capture must equal
        // renderArea() of a card never shown.
        frmPrintMCard card(member(1));
        card.show();
        card.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&card));
        card.toolbar()->setFocus();
        action(&card, "mnuPrint")->trigger();
        const QImage printed(PrintPreviewForm::DumpFile());
        const frmPrintMCard unseen(member(1));
        QCOMPARE(printed, unseen.renderArea());
        // A thin strip at the left of the member ID item, 15 twips in, sampled near its bottom for
        // the tint.
        const QRect id = TwipsRect(1110 + 15, 1170 + 15, 30, 225);
        const QColor tag = printed.pixelColor(id.left() + 1, id.bottom() - 1);
        QCOMPARE(tag, QColor(QRgb(kCardIdBlue)));
        QVERIFY(tag != card.palette().color(QPalette::Highlight));

        frmPrintBRcpt receipt(booking());
        receipt.show();
        receipt.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&receipt));
        // The extra-charge box has focus and selected text, yet the receipt must still print like
        // one never shown.
        receipt.extraChargeBox()->setFocus();
        receipt.extraChargeBox()->selectAll();
        action(&receipt, "mnuPAll")->trigger();
        const frmPrintBRcpt unseenReceipt(booking());
        QCOMPARE(QImage(PrintPreviewForm::DumpFile()), unseenReceipt.renderArea());
    }

    // Each print menu entry and the parts it shows: Logo only the picture; Outline the captions,
    // lines and picture; Data only the values; All everything.
    void receiptParts_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("values");
        QTest::addColumn<bool>("captions");
        QTest::addColumn<bool>("lines");
        QTest::addColumn<bool>("logo");
        QTest::newRow("All") << "mnuPAll" << true << true << true << true;
        QTest::newRow("Logo") << "mnuPLogo" << false << false << false << true;
        QTest::newRow("Outline") << "mnuPOutline" << false << true << true << true;
        QTest::newRow("Data") << "mnuPText" << true << false << false << false;
    }
    // What each print shows, and the preview as it was afterwards, also after Cancel.
    void receiptParts()
    {
        QFETCH(QString, entry);
        QFETCH(bool, values);
        QFETCH(bool, captions);
        QFETCH(bool, lines);
        QFETCH(bool, logo);
        frmPrintBRcpt r(booking());
        r.show();
        // Checks the 15 value labels, 11 captions, 5 lines and the logo box together.
        auto check = [&r](bool v, bool c, bool l, bool g) {
            for (int i = 0; i <= 14; ++i)
                QCOMPARE(shown(r, QStringLiteral("Label1(%1)").arg(i)), v);
            for (int i = 0; i <= 10; ++i)
                QCOMPARE(shown(r, QStringLiteral("lblLabels(%1)").arg(i)), c);
            for (int i = 0; i <= 4; ++i)
                QCOMPARE(shown(r, QStringLiteral("Line1(%1)").arg(i)), l);
            QCOMPARE(r.boxVisible(), g);
        };
        bool checked = false;
        // Runs inside the fake dialog, so it sees the face in its printing state, where the
        // extra-charge box is always hidden.
        m_duringDialog = [&] {
            check(values, captions, lines, logo);
            QVERIFY(r.extraChargeBox()->isHidden());
            checked = true;
        };
        // Print, then Cancel: after either one, every part and the box are back on screen.
        for (bool chosen : {true, false}) {
            checked = false;
            m_printChosen = chosen;
            action(&r, entry)->trigger();
            QVERIFY(checked);
            check(true, true, true, true);
            QVERIFY(r.extraChargeBox()->isVisible());
        }
        // Only the first title is checked; the PDF comes from the printed round, since the
        // cancelled round writes none.
        QCOMPARE(m_dialogTitles.first(), QStringLiteral("Print Receipt"));
        QCOMPARE(pdfPages(m_pdf), 1);
        QVERIFY(m_prompter->shown().isEmpty());
    }
};

QTEST_MAIN(TestPrintPreviews)
#include "tst_printpreviews.moc"
