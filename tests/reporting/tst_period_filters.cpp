/*
 * Checks the report and graph period dialogs against a fake clock fixed at 10:00 on 20 March 2024,
 * installed for the whole test case. Each test applies a preset and types into date boxes through
 * type(), which clears a box, types the keys and sends a focus-out. It then reads the FromDate and
 * ToDate day numbers, the bCancelRpt and bChanged flags and the messages a scripted prompter
 * recorded. The report dialog's boxes 0 to 5 are the day, month and year of the start and then of
 * the end; the graph dialog has three boxes, for its end date only.
 */
#include "ScriptedPrompter.h"
#include "data/Codecs.h"
#include "platform/Clock.h"
#include "reporting/ui/frmGphOpt.h"
#include "reporting/ui/frmRptOpt.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {
// Today for the fake clock; every expected date is counted back from it.
const QDate kToday(2024, 3, 20);
// Day number of a date, the unit of FromDate and ToDate.
long day(const QDate& d)
{
    return ToDayNumber(d);
}
// Delivers a focus-out event straight to the box, so its leave handling runs whether or not the
// box had focus.
void leave(QLineEdit* box)
{
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(box, &out);
}
// Replaces the text by key clicks, so the box's own input rules apply, and then leaves the box.
void type(QLineEdit* box, const QString& text)
{
    box->clear();
    QTest::keyClicks(box, text);
    leave(box);
}
} // namespace

class TestPeriodFilters : public QObject
{
    Q_OBJECT
    FakeClock m_clock{QDateTime(kToday, QTime(10, 0))};

private Q_SLOTS:
    // The fake clock serves every test in the case and is removed at the end.
    void initTestCase() { Clock::setInstance(&m_clock); }
    void cleanupTestCase() { Clock::setInstance(nullptr); }

    // Days from the start back to today for each preset: the report's daily range is today alone,
    // while each graph range is longer, up to 3653 days for yearly.
    void presets_data()
    {
        QTest::addColumn<int>("period");
        QTest::addColumn<int>("reportSpan");
        QTest::addColumn<int>("graphSpan");
        QTest::newRow("daily") << 0 << 0 << 6;
        QTest::newRow("weekly") << 1 << 6 << 29;
        QTest::newRow("monthly") << 2 << 29 << 364;
        QTest::newRow("yearly") << 3 << 364 << 3653;
    }
    void presets()
    {
        QFETCH(int, period);
        QFETCH(int, reportSpan);
        QFETCH(int, graphSpan);
        frmRptOpt rpt;
        frmGphOpt gph;
        // The preset slots of each dialog in period order, so one data row calls the matching
        // pair.
        void (frmRptOpt::*rptPreset[])() = {&frmRptOpt::SetDayDiff, &frmRptOpt::SetWeekDiff,
                                            &frmRptOpt::SetMonthDiff, &frmRptOpt::SetYearDiff};
        void (frmGphOpt::*gphPreset[])() = {&frmGphOpt::SetDayDiff, &frmGphOpt::SetWeekDiff,
                                            &frmGphOpt::SetMonthDiff, &frmGphOpt::SetYearDiff};
        (rpt.*rptPreset[period])();
        (gph.*gphPreset[period])();
        QCOMPARE(rpt.ToDate, day(kToday));
        QCOMPARE(rpt.FromDate, day(kToday) - reportSpan);
        QCOMPARE(gph.ToDate, day(kToday));
        QCOMPARE(gph.FromDate, day(kToday) - graphSpan);
        // Monthly in this leap year: 2024-03-20 less 29 days is 2024-02-20, shown as 20, 02 and
        // 2024.
        const QDate from = kToday.addDays(-reportSpan);
        QCOMPARE(rpt.dateBox(0)->text(), from.toString("dd"));
        QCOMPARE(rpt.dateBox(1)->text(), from.toString("MM"));
        QCOMPARE(rpt.dateBox(2)->text(), from.toString("yyyy"));
        // Box 3 is the end day, today's 20 for every preset.
        QCOMPARE(rpt.dateBox(3)->text(), QStringLiteral("20"));
        QCOMPARE(gph.dateBox(2)->text(), QStringLiteral("2024"));
        QVERIFY(!gph.dateBox(3)); // the graph filter types only its end date
        // A preset alone accepts nothing and changes nothing: cancel stays set until OK is
        // accepted.
        QVERIFY(rpt.bCancelRpt);
        QVERIFY(!rpt.bChanged);
    }

    void reportOkAndChanged()
    {
        ScriptedPrompter prompter;
        frmRptOpt rpt;
        // Daily preset, then OK: the range is accepted as today to today.
        rpt.SetDayDiff();
        rpt.okButton()->click();
        QVERIFY(!rpt.bCancelRpt);
        QVERIFY(!rpt.bChanged);
        QCOMPARE(rpt.FromDate, day(kToday));

        // Edited and set back: still the preset.
        rpt.SetWeekDiff();
        // Weekly starts on 2024-03-14. Day 01 moves the start to 1 March as soon as the box is
        // left, and typing 14 restores the preset.
        type(rpt.dateBox(0), "01");
        QCOMPARE(rpt.FromDate, day(QDate(2024, 3, 1)));
        type(rpt.dateBox(0), "14");
        rpt.okButton()->click();
        QVERIFY(!rpt.bChanged);
        QVERIFY(!rpt.bCancelRpt);

        // A real edit makes it a custom range; the next preset forgets it.
        rpt.SetMonthDiff();
        // Monthly runs from 20 February to 20 March. End month 02 makes the end 20 February, equal
        // to the start, so OK accepts it as a custom range.
        type(rpt.dateBox(4), "02");
        rpt.okButton()->click();
        QVERIFY(rpt.bChanged);
        QVERIFY(!rpt.bCancelRpt);
        QCOMPARE(rpt.ToDate, day(QDate(2024, 2, 20)));
        // A preset clears bChanged and puts today back as the end.
        rpt.SetMonthDiff();
        QVERIFY(!rpt.bChanged);
        QCOMPARE(rpt.ToDate, day(kToday));
        QVERIFY(prompter.shown().isEmpty());
    }

    void dateOrderRefused_data()
    {
        QTest::addColumn<bool>("pressOk");
        QTest::newRow("ok") << true;
        QTest::newRow("cancel") << false;
    }
    // Start year 2025 puts the start a year after the end. In both rows exactly one Date Error is
    // recorded and nothing is produced.
    void dateOrderRefused()
    {
        QFETCH(bool, pressOk);
        ScriptedPrompter prompter;
        frmRptOpt rpt;
        rpt.SetDayDiff();
        type(rpt.dateBox(2), "2025");
        (pressOk ? rpt.okButton() : rpt.cancelButton())->click();
        QVERIFY(rpt.bCancelRpt);
        QCOMPARE(prompter.shown().size(), 1);
        QCOMPARE(prompter.shown()[0].title, QStringLiteral("Date Error"));
        QCOMPARE(prompter.lastText(),
                 QStringLiteral("The starting date is larger than the ending date."));
    }

    // Cancel and the close box both end with bCancelRpt set, for either dialog, without a message.
    void cancelAndCloseBox()
    {
        ScriptedPrompter prompter;
        frmRptOpt rpt;
        rpt.SetYearDiff();
        rpt.cancelButton()->click();
        QVERIFY(rpt.bCancelRpt);
        rpt.SetYearDiff();
        rpt.reject(); // the window's close box
        QVERIFY(rpt.bCancelRpt);
        frmGphOpt gph;
        gph.SetYearDiff();
        gph.reject();
        QVERIFY(gph.bCancelRpt);
        QVERIFY(prompter.shown().isEmpty());
    }

    // Leaving a box pads a single digit and changes nothing else: what is no date is
    // refused at OK, not silently turned into another date.
    void boxRules_data()
    {
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("month 13 stays") << 1 << "13"
                                        << "13";
        QTest::newRow("day 32 stays") << 0 << "32"
                                      << "32";
        QTest::newRow("empty day stays") << 0 << ""
                                         << "";
        QTest::newRow("year 99 stays") << 2 << "99"
                                       << "99";
        QTest::newRow("month 5 padded") << 1 << "5"
                                        << "05";
        QTest::newRow("day 7 padded") << 3 << "7"
                                      << "07";
        QTest::newRow("letters dropped") << 0 << "1x2"
                                         << "12";
    }
    // After the box is left, FromDate still equals what DateFromParts reads from the three start
    // boxes, whatever they hold.
    void boxRules()
    {
        QFETCH(int, box);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        frmRptOpt rpt;
        rpt.SetDayDiff();
        type(rpt.dateBox(box), typed);
        QCOMPARE(rpt.dateBox(box)->text(), shown);
        QCOMPARE(rpt.FromDate, long(DateFromParts(rpt.dateBox(0)->text(), rpt.dateBox(1)->text(),
                                                  rpt.dateBox(2)->text())));
    }

    // OK with a date that does not exist or is not complete: the dialog says why, stays
    // open with the box to correct in focus, and produces nothing.
    void refusedDates_data()
    {
        QTest::addColumn<bool>("graph");
        QTest::addColumn<QStringList>("typed"); // box=text pairs
        QTest::addColumn<QString>("message");   // "" when OK goes through
        QTest::addColumn<int>("focus");
        // The start year 2026 also lies after the end, but the date that does not exist is the one
        // reported.
        QTest::newRow("31-02 start") << false << QStringList{"0=31", "1=02", "2=2026"}
                                     << "The starting date 31-02-2026 does not exist." << 0;
        QTest::newRow("month 13 end")
            << false << QStringList{"4=13"} << "The ending date 20-13-2024 does not exist." << 4;
        QTest::newRow("empty day")
            << false << QStringList{"0="}
            << "Please type the day, month and year of the starting date." << 0;
        QTest::newRow("empty year")
            << false << QStringList{"5="}
            << "Please type the day, month and year of the ending date." << 5;
        QTest::newRow("two-digit year") << false << QStringList{"2=24"}
                                        << "Please type the year of the starting date with four "
                                           "digits."
                                        << 2;
        // Day 0 is shown padded as 00 in the message.
        QTest::newRow("day 0") << false << QStringList{"3=0"}
                               << "The ending date 00-03-2024 does not exist." << 3;
        // Typed 5 and 3 become 05 and 03, so the start of 5 March 2024 is accepted; focus -1 is
        // not used when OK goes through.
        QTest::newRow("single digits padded") << false << QStringList{"0=5", "1=3"} << "" << -1;
        // In the graph dialog, boxes 0 and 1 are the end date's day and month; 2024 is a leap
        // year, so 30 February does not exist.
        QTest::newRow("graph 30-02")
            << true << QStringList{"0=30", "1=2"} << "The end date 30-02-2024 does not exist." << 0;
        QTest::newRow("graph month 13")
            << true << QStringList{"1=13"} << "The end date 20-13-2024 does not exist." << 1;
        QTest::newRow("graph single digits") << true << QStringList{"0=1", "1=3"} << "" << -1;
    }
    void refusedDates()
    {
        QFETCH(bool, graph);
        QFETCH(QStringList, typed);
        QFETCH(QString, message);
        QFETCH(int, focus);
        ScriptedPrompter prompter;
        frmRptOpt rpt;
        frmGphOpt gph;
        // Both dialogs are built, but only the one chosen through the shared base is shown and
        // used.
        PeriodFilterDialog& dialog = graph ? static_cast<PeriodFilterDialog&>(gph) : rpt;
        graph ? gph.SetDayDiff() : rpt.SetDayDiff();
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        // Each pair is box=text; the box gets focus before it is typed into.
        for (const QString& t : typed) {
            const int box = t.section('=', 0, 0).toInt();
            dialog.dateBox(box)->setFocus();
            type(dialog.dateBox(box), t.section('=', 1));
        }
        dialog.okButton()->click();
        if (message.isEmpty()) {
            QVERIFY(prompter.shown().isEmpty());
            QVERIFY(!dialog.bCancelRpt);
            QVERIFY(!dialog.isVisible());
            QCOMPARE(dialog.dateBox(0)->text().size(), 2);
            QCOMPARE(dialog.dateBox(1)->text(), QStringLiteral("03"));
            // Accepted rows land on 5 March for the report's start and on 1 March for the graph's
            // end.
            QCOMPARE(graph ? gph.ToDate : rpt.FromDate, day(QDate(2024, 3, graph ? 1 : 5)));
            return;
        }
        QCOMPARE(prompter.shown().size(), 1);
        QCOMPARE(prompter.shown()[0].title, QStringLiteral("Date Error"));
        QCOMPARE(prompter.lastText(), message);
        QVERIFY(dialog.bCancelRpt);
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.isLoadedDialog());
        // The box named by focus, the one to correct, holds the keyboard focus.
        QCOMPARE(QApplication::focusWidget(), dialog.dateBox(focus));
        // Cancel still closes, with nothing produced and nothing more said.
        dialog.cancelButton()->click();
        QVERIFY(dialog.bCancelRpt);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(prompter.shown().size(), 1);
    }

    void monthOfOneDigitReadAsTwo()
    {
        frmRptOpt rpt;
        rpt.SetDayDiff();
        type(rpt.dateBox(1), "5");
        // Month 5 with the preset's day 20 and year 2024 gives 20 May 2024.
        QCOMPARE(rpt.FromDate, day(QDate(2024, 5, 20)));
        // An impossible date is 0: as a start it takes every row from day 0.
        type(rpt.dateBox(0), "31");
        type(rpt.dateBox(1), "02");
        QCOMPARE(rpt.FromDate, 0L);
    }

    // The graph's weekly range reaches 29 days back, so an end of 15 March 2024 puts the start on
    // 15 February, with the leap day included.
    void graphEndDateMovesStart()
    {
        ScriptedPrompter prompter;
        frmGphOpt gph;
        gph.SetWeekDiff();
        type(gph.dateBox(0), "15");
        type(gph.dateBox(1), "03");
        type(gph.dateBox(2), "2024");
        QCOMPARE(gph.ToDate, day(QDate(2024, 3, 15)));
        QCOMPARE(gph.FromDate, day(QDate(2024, 2, 15)));
        gph.okButton()->click();
        QVERIFY(!gph.bCancelRpt);
        QVERIFY(prompter.shown().isEmpty());
    }
};

QTEST_MAIN(TestPeriodFilters)
#include "tst_period_filters.moc"
