/*
 * Builds the hardware and software computer-details layouts with one builder. ComputerLayoutShape
 * holds what differs between them: names, titles, column names and measurements, given
 * positionally in declaration order, so adding or moving a field shifts every later value in both
 * calls. Each layout has a title header, a page header of column headings in a box, a header per
 * station, a line per installed item, a footer per station with the total, and a page footer.
 */
#include "reporting/ComputerReportLayouts.h"

#include "reporting/ReportControls.h"

namespace {
using namespace layout;
using Format = ReportControl::Format;

// What differs between the hardware and the software layout.
struct ComputerLayoutShape
{
    // The layout's name and its overall width.
    const char* name;
    int width;
    const char* title;
    // Width of the title control in the report header.
    int titleWidth;
    // Width of the box drawn round the column headings.
    int headerRectWidth;
    // Texts of the first two column headings; the date and cost headings are the same in both
    // layouts.
    const char* idHeading;
    const char* nameHeading;
    // Widths of the station header's controls: the ComNo field, the Assembly Date caption and
    // field, and the IP Address caption and field.
    int comNoWidth, asDateCaptionWidth, asDateWidth, ipCaptionWidth, ipWidth;
    int groupHeaderHeight;
    // Result columns bound by the detail line; they must match the names LoadComputerDetails
    // selects, where the cost arrives under the alias HUCost or SUCost.
    const char* noColumn;
    const char* nameColumn;
    const char* costColumn;
    // The detail height and the widths of its number, name and date fields; the cost field is
    // always 1875 wide.
    int detailHeight, noWidth, nameWidth, dateWidth;
    // The station footer's height and the place of its "Total Cost:" caption.
    int footerHeight, footerCaptionLeft, footerCaptionTop;
    // Must equal the sum name LoadComputerDetails gives loadGrouped, TotalHUCost or TotalSUCost.
    const char* totalColumn;
    // The total's left edge, and two rules of equal width and left edge, at ruleTop1 and ruleTop2.
    int totalLeft, ruleLeft, ruleTop1, ruleTop2, ruleWidth;
    // The page footer's height, and the top and width of its page-number label.
    int pageFooterHeight, pagesTop, pagesWidth;
};

ReportLayout computerLayout(const ComputerLayoutShape& s)
{
    auto text = [](const char* t) { return QString::fromLatin1(t); };
    ReportLayout l;
    l.name = text(s.name);
    l.width = s.width;
    l.reportHeader = titleSection(510, s.titleWidth, text(s.title));
    // Heading positions are fixed; the shape supplies only the box width and the first two heading
    // texts.
    l.pageHeader = {QStringLiteral("Section2"),
                    495,
                    {rect(15, 57, s.headerRectWidth, 285),
                     bold(label(150, 87, 1575, text(s.idHeading), true)),
                     bold(label(2010, 87, 2445, text(s.nameHeading))),
                     bold(label(4755, 87, 1290, QStringLiteral("Install Date"), true)),
                     bold(label(6330, 87, 1875, QStringLiteral("Unit Cost"), true))}};
    l.groupHeader = {QStringLiteral("Section6"),
                     s.groupHeaderHeight,
                     {bold(label(144, 0, 1305, QStringLiteral("Computer ID:")), true),
                      bold(field(1584, 0, s.comNoWidth, QStringLiteral("ComNo"), Format::Integer)),
                      bold(label(4032, 0, s.asDateCaptionWidth, QStringLiteral("Assembly Date:"))),
                      bold(field(5760, 0, s.asDateWidth, QStringLiteral("AsDate"), Format::Date)),
                      bold(label(144, 288, s.ipCaptionWidth, QStringLiteral("IP Address:"))),
                      bold(field(1584, 288, s.ipWidth, QStringLiteral("IPAddr"), Format::None))}};
    // The detail fields sit below the headings in the same order: number, name, install date, unit
    // cost.
    l.detail = {QStringLiteral("Section1"),
                s.detailHeight,
                {field(144, 0, s.noWidth, text(s.noColumn), Format::Integer),
                 field(2016, 0, s.nameWidth, text(s.nameColumn), Format::None, false),
                 field(4752, 0, s.dateWidth, QStringLiteral("IDate"), Format::Date),
                 field(6336, 0, 1875, text(s.costColumn), Format::Money)}};
    l.groupFooter = {
        QStringLiteral("Section7"),
        s.footerHeight,
        {bold(label(s.footerCaptionLeft, s.footerCaptionTop, 1440, QStringLiteral("Total Cost:"))),
         bold(field(s.totalLeft, 165, 2160, text(s.totalColumn), Format::Money)),
         rule(s.ruleLeft, s.ruleTop1, s.ruleWidth), rule(s.ruleLeft, s.ruleTop2, s.ruleWidth)}};
    // The page-number and date labels are set to 8.25 point after being built, and the date is
    // also italic.
    ReportControl pages = label(5184, s.pagesTop, s.pagesWidth, QStringLiteral("%p / %P"), true);
    pages.pointSize = 8.25;
    ReportControl date = label(165, 135, 3690, QStringLiteral("%D"));
    date.pointSize = 8.25;
    date.italic = true;
    l.pageFooter = {QStringLiteral("Section3"), s.pageFooterHeight, {pages, date}};
    // The report footer is an empty section of height 0.
    l.reportFooter = {QStringLiteral("Section5"), 0, {}};
    return l;
}
} // namespace

ReportLayout drComDet()
{
    // The values follow ComputerLayoutShape's declaration order: 630 is groupHeaderHeight, 354
    // detailHeight, and 6030 is totalLeft for the TotalHUCost field.
    return computerLayout({"drComDet",
                           8550,
                           "COMPUTER DETAILS - HARDWARE",
                           6336,
                           8481,
                           "Hardware ID",
                           "Hardware Name",
                           1872,
                           1584,
                           1590,
                           1296,
                           1872,
                           630,
                           "HardNo",
                           "HName",
                           "HUCost",
                           354,
                           1581,
                           2448,
                           1296,
                           579,
                           144,
                           144,
                           "TotalHUCost",
                           6030,
                           6048,
                           144,
                           432,
                           2154,
                           375,
                           135,
                           2991});
}

// The same builder fed the software columns and totals; most measurements differ only by a few
// twips, e.g. width 8640 against 8550.
ReportLayout drComDet2()
{
    // The station's header is followed by a strip of 6 twips.
    return computerLayout({"drComDet2",
                           8640,
                           "COMPUTER DETAILS - SOFTWARE",
                           6192,
                           8475,
                           "Software ID",
                           "Software Name",
                           1875,
                           1590,
                           1440,
                           1305,
                           1875,
                           636,
                           "SoftNo",
                           "SName",
                           "SUCost",
                           366,
                           1590,
                           2445,
                           1305,
                           525,
                           141,
                           135,
                           "TotalSUCost",
                           6036,
                           6051,
                           135,
                           420,
                           2145,
                           384,
                           144,
                           3024});
}
