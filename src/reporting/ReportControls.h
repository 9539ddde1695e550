#pragma once

#include "reporting/ReportLayout.h"

// The building blocks of the report layouts; places and sizes in twips.
namespace layout {
ReportControl label(int left, int top, int width, const QString& text, bool right = false);
// A bound field, right-aligned unless said otherwise.
ReportControl field(int left, int top, int width, const QString& column,
                    ReportControl::Format format, bool right = true);
ReportControl bold(ReportControl c, bool underline = false);
ReportControl sized(ReportControl c, int height);
ReportControl rule(int left, int top, int width);
ReportControl rect(int left, int top, int width, int height);
// The report header: the title, 12 pt bold underlined, at left 144.
ReportSection titleSection(int height, int width, const QString& title);
} // namespace layout
