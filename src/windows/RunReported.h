#pragma once

#include <functional>

// Runs a window's command; a failure (a user error, a database error or any other) is
// reported with its text as "Error Result" and gives false, and the window keeps its state.
bool RunReported(const std::function<void()>& command);
