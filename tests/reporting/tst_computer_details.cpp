/*
 * Tests the computer details report. LoadComputerDetails fills a ReportData with one group per
 * station, holding the header fields and the summed item cost, and with flat detail rows that each
 * group points into by firstRow and rowCount. PrintComputerDetails asks whether to print the
 * current record only, then shows a hardware and a software preview window, rebinding the same
 * windows on later prints and building a new one when one was closed. Each test gets a fresh
 * database holding three stations, priced and unpriced items, a duplicate installation and
 * installations that point to a missing item or a missing station.
 */
#include "ScriptedPrompter.h"
#include "TestDatabase.h"
#include "data/Codecs.h"
#include "data/Connection.h"
#include "platform/Prompter.h"
#include "reporting/ComputerDetails.h"
#include "reporting/ui/ReportPageView.h"
#include "reporting/ui/ReportPreview.h"
#include "reporting/ui/modReport.h"

#include <QApplication>
#include <QPointer>
#include <QtTest>

namespace {
// Visible top-level preview windows only; cleanup closes each of them.
QList<ReportPreview*> previews()
{
    QList<ReportPreview*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<ReportPreview*>(w); p && p->isVisible())
            found << p;
    return found;
}
// The first visible preview with that window title, or nullptr.
ReportPreview* previewTitled(const QString& title)
{
    for (ReportPreview* p : previews())
        if (p->windowTitle() == title)
            return p;
    return nullptr;
}
// Collects one detail column as ints over the rows of a single group.
QList<int> column(const ReportData& data, int group, const char* name)
{
    QList<int> values;
    const auto& g = data.groups()[group];
    for (int r = g.firstRow; r < g.firstRow + g.rowCount; ++r)
        values << data.detail(r, data.detailColumn(QLatin1String(name))).toInt();
    return values;
}
} // namespace

class TestComputerDetails : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> m_fx;
    // Assignment and installation dates are all this day number, or 100 days before it.
    const int m_day = ToDayNumber(QDate(2024, 3, 20));

    // Adds a row to CompHard or CompSoft: station, item, date and a constant 1 in the fourth
    // column; the table name is spliced into the SQL text, so only literal names are passed.
    void install(const char* table, int comNo, int itemNo)
    {
        const QString sql = QStringLiteral("INSERT INTO %1 VALUES (?,?,?,1)")
                                .arg(QLatin1String(table)); // fixed table names only
        m_fx->db().execute(sql, {comNo, itemNo, m_day});
    }

private Q_SLOTS:
    void init()
    {
        m_fx = std::make_unique<TestDatabase>();
        Connection& db = m_fx->db();
        for (int s = 1; s <= 3; ++s)
            db.execute("INSERT INTO Computer (IPAddr,AsDate,ComStatus) VALUES (?,?,'Free')",
                       {QStringLiteral("10.0.0.%1").arg(s), m_day - 100});
        db.execute("INSERT INTO Hardware (HardNo,HName,HUCost) VALUES (1,'Mouse',12.5)");
        db.execute("INSERT INTO Hardware (HardNo,HName,HUCost) VALUES (2,'Screen',300)");
        // A NULL cost, which must add nothing to a total.
        db.execute("INSERT INTO Hardware (HardNo,HName,HUCost) VALUES (3,'Cable',NULL)");
        db.execute("INSERT INTO Software (SoftNo,SName,SUCost) VALUES (1,'Office',99)");
        // Station 1: the screen, the mouse twice, a cable without a cost.
        install("CompHard", 1, 2);
        install("CompHard", 1, 1);
        install("CompHard", 1, 3);
        install("CompHard", 1, 1);
        // Station 2 has nothing. Station 3 has an item that is gone; station 9 is gone.
        install("CompHard", 3, 42);
        install("CompHard", 9, 1);
        // Station 2's only installation is software.
        install("CompSoft", 2, 1);
    }
    void cleanup()
    {
        for (ReportPreview* p : previews())
            p->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_fx.reset();
    }

    void hardwareOfEveryStation()
    {
        ReportData data;
        // std::nullopt asks for every station instead of one ComNo.
        LoadComputerDetails(m_fx->db(), InstalledItems::Hardware, std::nullopt, data);
        QCOMPARE(data.groups().size(), 3);
        QCOMPARE(data.groupFields(), (QStringList{"ComNo", "AsDate", "IPAddr", "TotalHUCost"}));
        const int total = data.groupColumn("TotalHUCost");
        // The duplicate is listed and counted twice, in item order; the cost-less cable
        // adds nothing.
        QCOMPARE(column(data, 0, "HardNo"), (QList<int>{1, 1, 2, 3}));
        // 12.5 + 12.5 for the two mice plus 300 for the screen; the NULL-cost cable adds 0, so
        // 325.
        QCOMPARE(data.groupValue(0, total).toDouble(), 325.0);
        QCOMPARE(data.groupValue(0, data.groupColumn("IPAddr")).toString(),
                 QStringLiteral("10.0.0.1"));
        QCOMPARE(data.detail(0, data.detailColumn("HName")).toString(), QStringLiteral("Mouse"));
        // Detail row 0 is the first row of group 0: the lower HardNo comes first, so a mouse.
        QCOMPARE(data.detail(0, data.detailColumn("IDate")).toInt(), m_day);
        // A station without hardware, and one whose only item is gone: header and a 0 total.
        QCOMPARE(data.groups()[1].rowCount, 0);
        QCOMPARE(data.groups()[2].rowCount, 0);
        QCOMPARE(data.groupValue(1, total).toDouble(), 0.0);
        QCOMPARE(data.groupValue(2, total).toDouble(), 0.0);
        // Only station 1's four rows exist; station 3's missing item and station 9's installation
        // yield no detail row.
        QCOMPARE(data.rowCount(), 4); // the gone station's installation is not listed
    }

    void oneStation_data()
    {
        QTest::addColumn<int>("comNo");
        QTest::addColumn<int>("groups");
        QTest::addColumn<int>("rows");
        QTest::newRow("station 1") << 1 << 1 << 4;
        QTest::newRow("station 2") << 2 << 1 << 0;
        // ComNo 0 matches no station, so no group and no rows.
        QTest::newRow("no current row") << 0 << 0 << 0;
    }
    void oneStation()
    {
        QFETCH(int, comNo);
        QFETCH(int, groups);
        QFETCH(int, rows);
        ReportData data;
        LoadComputerDetails(m_fx->db(), InstalledItems::Hardware, comNo, data);
        QCOMPARE(data.groups().size(), groups);
        QCOMPARE(data.rowCount(), rows);
        if (groups)
            QCOMPARE(data.groupValue(0, 0).toInt(), comNo);
    }

    void printShowsTwoReportsAndRebindsThem()
    {
        ScriptedPrompter prompter;
        // Yes answers the confirmation, so only station 2 is printed.
        prompter.answer(Prompter::Yes);
        QVERIFY(PrintComputerDetails(2));
        QCOMPARE(prompter.shown().size(), 1);
        QCOMPARE(prompter.shown()[0].text,
                 QStringLiteral("Print the computer details for this record only?"));
        QCOMPARE(prompter.shown()[0].title, QStringLiteral("Print Confirmation"));
        QPointer<ReportPreview> hardware = previewTitled("Computer Hardware Report");
        QPointer<ReportPreview> software = previewTitled("Computer Software Report");
        QVERIFY(hardware && software);
        QCOMPARE(hardware->objectName(), QStringLiteral("drComDet"));
        QCOMPARE(software->objectName(), QStringLiteral("drComDet2"));
        // Station 2 has a header group with no hardware rows; its software window lists Office.
        QCOMPARE(hardware->data().groups().size(), 1);
        QCOMPARE(software->data().rowCount(), 1);
        // The hardware page has been rendered to an image.
        QVERIFY(!hardware->pageView()->pageImage().isNull());

        // No: every station, in the same two windows.
        QVERIFY(PrintComputerDetails(2));
        QCOMPARE(previews().size(), 2);
        // The same window object as before, now bound to all three stations.
        QCOMPARE(previewTitled("Computer Hardware Report"), hardware.data());
        QCOMPARE(hardware->data().groups().size(), 3);
        // All three stations fit on a single page.
        QCOMPARE(hardware->pageCount(), 1);

        // A closed window is made again on the next print.
        hardware->close();
        // Flushing the deferred delete destroys the window, so the QPointer turns null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!hardware);
        QVERIFY(PrintComputerDetails(1));
        // A new hardware window was built, and the software one was reused, keeping the count at
        // two.
        QCOMPARE(previews().size(), 2);
    }

    void failureIsReported()
    {
        ScriptedPrompter prompter;
        // Renaming CompSoft makes the software query fail after the confirmation is shown;
        // PrintComputerDetails returns false and no preview stays visible.
        m_fx->db().exec("ALTER TABLE CompSoft RENAME TO CompSoftGone");
        QVERIFY(!PrintComputerDetails(1));
        QCOMPARE(prompter.titles(), (QStringList{"Print Confirmation", "Report Error"}));
        QVERIFY(prompter.lastText().contains("CompSoft"));
        QVERIFY(previews().isEmpty());
    }
};

QTEST_MAIN(TestComputerDetails)
#include "tst_computer_details.moc"
