#pragma once

#include <QString>
#include <QVector>

// A banded report layout. Places and sizes are in twips (1440 to the inch) within the
// section; a bound field names a column of the group row (group header and footer) or
// of the detail row (detail section).
struct ReportControl
{
    enum class Type
    {
        Label,
        Field,
        Line,
        Rect
    };
    enum class Format
    {
        None,
        Integer,
        Date,
        Time,
        Money,
        YesNo
    };

    Type type = Type::Label;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0; // 0: one line of the control's font
    QString text;   // the label's text (with %D, %p, %P) or the field's column
    Format format = Format::None;
    QString trueText, falseText; // the yes/no format
    bool rightAlign = false;
    double pointSize = 9.75;
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

struct ReportSection
{
    QString name;
    int height = 0;
    QVector<ReportControl> controls;
};

// Sections print in this order: report header once, page header on every page, per group
// its header, its detail rows and its footer, the report footer once, page footer at the
// bottom of every page. A section is never split between pages.
struct ReportLayout
{
    QString name;
    QString fontFamily = QStringLiteral("Times New Roman");
    int width = 8640;
    int margin = 1440;
    ReportSection reportHeader;
    ReportSection pageHeader;
    ReportSection groupHeader;
    ReportSection detail;
    ReportSection groupFooter;
    ReportSection pageFooter;
    ReportSection reportFooter;
};
