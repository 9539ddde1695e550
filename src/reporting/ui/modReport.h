#pragma once

#include "reporting/ReportData.h"

#include <QString>

class Connection;

// The report's title: "Custom ..." for an edited range, else by period (1 daily,
// 2 weekly, 3 monthly, 4 yearly); kind 1 bookings, 2 hardware, 3 software.
QString PeriodReportTitle(int Kind, int Period, bool bCustom);

// Counts and sums the rows of a period report, both bounds inclusive, grouped: bookings
// by BDone, hardware by HCat, software by SCat; the rows are read through the connection
// as pages are drawn. progress gets 0..100 while the groups are counted.
void LoadPeriodReport(Connection& connection, int Kind, long FromDate, long ToDate,
                      ReportData& data, const std::function<void(int)>& progress = {});

// Shows the period report of the range in a new preview window. False when the kind is
// unknown, the range holds no rows (said to the user), or the report failed (reported).
bool ShowPeriodReport(int Kind, int Period, long FromDate, long ToDate, bool bCustom);

// The computer details: asks whether for this station only (Yes) or for all stations (No),
// then shows the installed hardware and the installed software in their two report
// windows. There is one of each for the whole run: a second print shows the new rows in
// the same windows. False after a reported error.
bool PrintComputerDetails(int ComNo);
