#pragma once

#include <QString>
#include <optional>

// The program's string table, texts by number (1000 to 1098). A number the table does
// not hold gives nothing.
std::optional<QString> LoadResString(int number);
