#pragma once

#include "reporting/ReportLayout.h"

// The three period report layouts: bookings by finished state, hardware and software
// purchases by category.
ReportLayout drBookDet();
ReportLayout drHardDet();
ReportLayout drSoftDet();
