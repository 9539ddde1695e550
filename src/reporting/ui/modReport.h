#pragma once

#include "reporting/ReportData.h"

#include <QString>
#include <memory>

class Connection;

// The report's title: "Custom ..." for an edited range, else by period (1 daily,
// 2 weekly, 3 monthly, 4 yearly); kind 1 bookings, 2 hardware, 3 software.
QString PeriodReportTitle(int Kind, int Period, bool bCustom);

// Counts and sums the rows of a period report, both bounds inclusive, grouped: bookings
// by BDone, hardware by HCat, software by SCat; the rows are read through the connection
// as pages are drawn. progress gets 0..100 while the groups are counted.
void LoadPeriodReport(Connection& connection, int Kind, long FromDate, long ToDate,
                      ReportData& data, const std::function<void(int)>& progress = {});

// The same on a connection of the report's own, which it keeps: the report is one moment
// of the database for as long as it lives. The log the engine has written is copied into
// the file first where no reader needs it, so that the engine can start its log over behind
// the new moment. Throws DbError.
std::shared_ptr<ReportData> OpenPeriodReport(int Kind, long FromDate, long ToDate,
                                             const std::function<void(int)>& progress = {});

// Shows the period report of the range in a new preview window. False when the kind is
// unknown, the range holds no rows (said to the user), or the report failed (reported).
bool ShowPeriodReport(int Kind, int Period, long FromDate, long ToDate, bool bCustom);

// The computer details: asks whether for this station only (Yes) or for all stations (No),
// then shows the installed hardware and the installed software in their two report
// windows. There is one of each for the whole run: a second print shows the new rows in
// the same windows. False after a reported error.
bool PrintComputerDetails(int ComNo);
