/*
 * Builds and shows the period reports and the computer detail reports. sourceOf maps a kind (1
 * bookings, 2 hardware, anything else software) to the table, columns, key columns and sums that
 * ReportData::loadPeriod reads between two day numbers. OpenPeriodReport opens its own connection,
 * checkpoints it, loads the rows and hands the connection to the data so the preview's pages can
 * go on reading. ShowPeriodReport wraps this in reportFailures, declines an empty range and gives
 * each preview a renewal reading the same range again. PrintComputerDetails keeps one hardware and
 * one software preview alive across calls and refills them.
 */
#include "reporting/ui/modReport.h"

#include "reporting/ComputerDetails.h"
#include "reporting/ComputerReportLayouts.h"
#include "reporting/PeriodReportLayouts.h"
#include "reporting/ui/ReportPreview.h"

#include "data/Connection.h"
#include "data/Database.h"
#include "data/DbError.h"
#include "platform/HelpAgent.h"
#include "platform/Progress.h"
#include "platform/Prompter.h"

#include "windows/MainServices.h"
#include <QPointer>

#include <exception>

namespace {
// Indexed by Kind - 1; PeriodReportTitle checks the range first.
const char* const kKindNames[] = {"Booking", "Hardware", "Software"};
const char* const kPeriodNames[] = {"Daily", "Weekly", "Monthly", "Yearly"};

// Money is shown to the cent, and each total is the sum of the amounts as shown: rows and
// sums alike read it through RoundToCent.
ReportData::PeriodSource sourceOf(int kind)
{
    // The default case takes kind 3 and every other value.
    switch (kind) {
    case 1:
        return {
            QStringLiteral("Booking"),
            QStringLiteral("BookNo,ComNo,MemNo,CustIC,BDate,BDur,BStart,BEnd,"
                           "RoundToCent(Pay) AS Pay,RoundToCent(OPay) AS OPay,BDone,"
                           "(RoundToCent(Pay)+RoundToCent(OPay)) AS Total"),
            QStringLiteral("BDone"),
            QStringLiteral("BDate"),
            QStringLiteral("BookNo"),
            {{QStringLiteral("TotalPay"), QStringLiteral("RoundToCent(Pay)")},
             {QStringLiteral("TotalOPay"), QStringLiteral("RoundToCent(OPay)")},
             {QStringLiteral("GrandTotal"), QStringLiteral("RoundToCent(Pay)+RoundToCent(OPay)")}}};
    // The total multiplies the rounded unit cost: 2 units at 4.996 give 5.00 each and 10.00, not
    // 9.99.
    case 2:
        return {QStringLiteral("Hardware"),
                QStringLiteral("HardNo,HName,HCat,HVNo,HUnit,RoundToCent(HUCost) AS HUCost,"
                               "HPDate,HWEDate,RoundToCent(HUnit*RoundToCent(HUCost)) AS Total"),
                QStringLiteral("HCat"),
                QStringLiteral("HPDate"),
                QStringLiteral("HardNo"),
                {{QStringLiteral("TotalCost"),
                  QStringLiteral("RoundToCent(HUnit*RoundToCent(HUCost))")}}};
    default:
        return {QStringLiteral("Software"),
                QStringLiteral("SoftNo,SName,SCat,SVNo,SLicense,SVer,SDDate,SPDate,SUnit,"
                               "RoundToCent(SUCost) AS SUCost,"
                               "RoundToCent(SUnit*RoundToCent(SUCost)) AS Total"),
                QStringLiteral("SCat"),
                QStringLiteral("SPDate"),
                QStringLiteral("SoftNo"),
                {{QStringLiteral("TotalCost"),
                  QStringLiteral("RoundToCent(SUnit*RoundToCent(SUCost))")}}};
    }
}

// Same choice as sourceOf: 1, 2, then software for the rest.
ReportLayout layoutOf(int kind)
{
    return kind == 1 ? drBookDet() : kind == 2 ? drHardDet() : drSoftDet();
}

QString emptyText(int kind)
{
    static const char* const what[] = {"bookings", "hardware purchases", "software purchases"};
    // Only called after ShowPeriodReport checked that Kind is 1 to 3.
    return QStringLiteral("There are no %1 in this date range.").arg(QLatin1String(what[kind - 1]));
}

void reportError(const QString& text)
{
    // Said also with the help agent off: a report that silently fails to appear looks
    // like a report that was never asked for.
    AgentSay(text, QStringLiteral("Report Error"), QStringLiteral("Alert"), false, true, false,
             true);
}
// Runs a report's work; a failure is reported and gives false.
bool reportFailures(const std::function<bool()>& work)
{
    // A DbError gives its text, another std::exception its what(); anything else is not caught
    // here.
    try {
        return work();
    } catch (const DbError& e) {
        reportError(e.text());
    } catch (const std::exception& e) {
        reportError(QString::fromLocal8Bit(e.what()));
    }
    return false;
}

// Binds the one report window of the layout to the rows and shows it, made when there is
// none (yet, or any more).
void showComputerReport(QPointer<ReportPreview>& window, const ReportLayout& layout,
                        const QString& title, std::shared_ptr<const ReportData> data)
{
    // A window still open gets the new rows and keeps its title; the QPointer is null once the
    // window was destroyed, and a new one is made.
    if (window) {
        window->setData(std::move(data));
    } else {
        window = new ReportPreview(layout, std::move(data));
        window->setProperty("tag", title);
        window->setWindowTitle(window->property("tag").toString());
    }
    ShowChildWindow(window);
}
} // namespace

QString PeriodReportTitle(int Kind, int Period, bool bCustom)
{
    // For example Kind 2, Period 3 gives "Monthly Hardware Report", Kind 1 with bCustom gives
    // "Custom Booking Report", and Period 0 gives "Booking Report".
    if (Kind < 1 || Kind > 3)
        return {};
    const QString kind = QLatin1String(kKindNames[Kind - 1]);
    if (bCustom)
        return QStringLiteral("Custom %1 Report").arg(kind);
    if (Period < 1 || Period > 4)
        return QStringLiteral("%1 Report").arg(kind);
    return QStringLiteral("%1 %2 Report").arg(QLatin1String(kPeriodNames[Period - 1]), kind);
}

void LoadPeriodReport(Connection& connection, int Kind, long FromDate, long ToDate,
                      ReportData& data, const std::function<void(int)>& progress)
{
    data.loadPeriod(connection, sourceOf(Kind), FromDate, ToDate, progress);
}

std::shared_ptr<ReportData> OpenPeriodReport(int Kind, long FromDate, long ToDate,
                                             const std::function<void(int)>& progress)
{
    auto data = std::make_shared<ReportData>();
    std::unique_ptr<Connection> connection = OpenDatabase();
    // SQLite's passive checkpoint copies what it can of the write-ahead log into the database file
    // without waiting on other connections.
    connection->exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
    LoadPeriodReport(*connection, Kind, FromDate, ToDate, *data, progress);
    // The pages read their rows through it while the preview is open.
    data->keepConnection(std::move(connection));
    return data;
}

bool ShowPeriodReport(int Kind, int Period, long FromDate, long ToDate, bool bCustom)
{
    // Checked before the title and emptyText index their tables.
    if (Kind < 1 || Kind > 3)
        return false;
    const QString title = PeriodReportTitle(Kind, Period, bCustom);
    return reportFailures([&] {
        std::shared_ptr<ReportData> data;
        {
            // Both the busy cursor and the progress end with this block, before any message or
            // window.
            BusyCursor wait(Qt::WaitCursor);
            ProgressScope progress(QStringLiteral("Fetching"));
            data = OpenPeriodReport(Kind, FromDate, ToDate,
                                    [&](int percent) { progress.set(percent); });
        }
        // An empty range says so and opens no window; false tells the caller no report is shown.
        if (data->rowCount() == 0) {
            AgentSay(emptyText(Kind), title, QStringLiteral("Decline"), false, true, false, true);
            return false;
        }
        auto* preview = new ReportPreview(layoutOf(Kind), data);
        // Captured by value, so each renewal reads the same kind and range; an empty pointer keeps
        // the preview as it is.
        preview->setRenewal([Kind, FromDate, ToDate]() -> std::shared_ptr<const ReportData> {
            try {
                return OpenPeriodReport(Kind, FromDate, ToDate);
            } catch (const std::exception& e) {
                // The moment held so far stays shown.
                qWarning("report: a fresh moment could not be read: %s", e.what());
                return {};
            }
        });
        preview->setProperty("tag", title);
        preview->setWindowTitle(preview->property("tag").toString());
        // The café's income and spending are the supervisor's: an operator logging in
        // after a log-off does not find them open.
        preview->setProperty("supervisorOnly", true);
        ShowChildWindow(preview);
        return true;
    });
}

bool PrintComputerDetails(int ComNo)
{
    // Static, so later calls reuse the same two windows while they stay open.
    static QPointer<ReportPreview> hardwareReport, softwareReport;
    const bool thisOnly =
        AskYesNo(QStringLiteral("Print the computer details for this record only?"),
                 QStringLiteral("Print Confirmation")) == Prompter::Yes;
    // No station means every computer's details.
    const std::optional<int> station = thisOnly ? std::optional<int>(ComNo) : std::nullopt;
    return reportFailures([&] {
        auto hardware = std::make_shared<ReportData>();
        auto software = std::make_shared<ReportData>();
        {
            BusyCursor wait(Qt::WaitCursor);
            // Scoped to this block: unlike the period reports, the connection is closed before the
            // previews are shown.
            std::unique_ptr<Connection> connection = OpenDatabase();
            LoadComputerDetails(*connection, InstalledItems::Hardware, station, *hardware);
            LoadComputerDetails(*connection, InstalledItems::Software, station, *software);
        }
        showComputerReport(hardwareReport, drComDet(), QStringLiteral("Computer Hardware Report"),
                           hardware);
        // Shown after, and so on top of, the hardware report.
        showComputerReport(softwareReport, drComDet2(), QStringLiteral("Computer Software Report"),
                           software);
        return true;
    });
}
