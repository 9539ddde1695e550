/*
 * Small factories that build report controls and sections by value, in twips. bold and sized take
 * a copy, change it and return it, so they nest as in sized(bold(field(...)), 300).
 */
#include "reporting/ReportControls.h"

namespace layout {
using Type = ReportControl::Type;
using Format = ReportControl::Format;

ReportControl label(int left, int top, int width, const QString& text, bool right)
{
    ReportControl c;
    c.type = Type::Label;
    c.left = left;
    c.top = top;
    c.width = width;
    c.text = text;
    c.rightAlign = right;
    return c;
}

ReportControl field(int left, int top, int width, const QString& column, Format format, bool right)
{
    ReportControl c;
    c.type = Type::Field;
    c.left = left;
    c.top = top;
    c.width = width;
    // The column name is kept in text, the same member a label uses for its words; type tells the
    // two apart.
    c.text = column;
    c.format = format;
    c.rightAlign = right;
    return c;
}

ReportControl bold(ReportControl c, bool underline)
{
    c.bold = true;
    // Underline is always overwritten, so bold(c) with its default clears an underline c already
    // had.
    c.underline = underline;
    return c;
}

ReportControl rule(int left, int top, int width)
{
    ReportControl c;
    c.type = Type::Line;
    c.left = left;
    c.top = top;
    c.width = width;
    // A line gets only a width; its height keeps the ReportControl default.
    return c;
}

ReportControl rect(int left, int top, int width, int height)
{
    ReportControl c;
    c.type = Type::Rect;
    c.left = left;
    c.top = top;
    c.width = width;
    c.height = height;
    return c;
}

ReportSection titleSection(int height, int width, const QString& title)
{
    // The title sits at top 0, and the section height passed in sets the space below it.
    ReportControl t = label(144, 0, width, title);
    t.pointSize = 12;
    t.bold = true;
    t.underline = true;
    return {QStringLiteral("Section4"), height, {t}};
}

ReportControl sized(ReportControl c, int height)
{
    c.height = height;
    return c;
}
} // namespace layout
