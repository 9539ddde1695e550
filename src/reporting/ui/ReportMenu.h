#pragma once

class QWidget;

// A Report menu item: the report filter preset for the period (1 daily .. 4 yearly),
// shown modally over the owner, then the report of the kind (1 bookings, 2 hardware,
// 3 software) for the range chosen. Reports are the supervisor's.
void RunPeriodReportMenu(QWidget* owner, int Kind, int Period);
