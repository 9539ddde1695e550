#pragma once

#include "reporting/ReportLayout.h"

// The computer details layouts: per station its installed hardware (drComDet) or software
// (drComDet2) with the unit costs and their total.
ReportLayout drComDet();
ReportLayout drComDet2();
