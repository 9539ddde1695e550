#pragma once

class QWidget;

// A Report menu item: the report filter preset for the period (1 daily .. 4 yearly),
// shown modally over the owner, then the report of the kind (1 bookings, 2 hardware,
// 3 software) for the range chosen. Reports are the supervisor's.
void RunPeriodReportMenu(QWidget* owner, int Kind, int Period);

// A Graph menu item (0 Booking, 1 Hardware, 2 Software): the graph filter preset for the
// period (1 daily .. 4 yearly), shown modally over the owner, then a new chart window of
// the period: the income chart for Booking, the spending chart (both series) for Hardware
// and Software. An end date that is no date is refused. Charts are the supervisor's.
void RunGraphMenu(QWidget* owner, int item, int Period);
