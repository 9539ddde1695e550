#pragma once

#include "reporting/ReportData.h"

#include <optional>

class Connection;

enum class InstalledItems
{
    Hardware,
    Software
};

// The rows of the computer details report: one group per station (every station, or only
// the one given) in number order, with the items installed in it by item number and the
// sum of their unit costs (TotalHUCost or TotalSUCost). A station without installations
// keeps its group with a total of 0; an item installed twice is listed and counted twice;
// an installation of a station or an item that no longer exists is not listed.
void LoadComputerDetails(Connection& connection, InstalledItems items, std::optional<int> comNo,
                         ReportData& data);
