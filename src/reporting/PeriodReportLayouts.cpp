/*
 * Builds three report layouts: bookings grouped by their finished state, and hardware and software
 * purchases grouped by category. Each layout fills the same seven sections, named Section1
 * (detail) to Section7 (group footer), with controls from the layout helpers. Labels carry literal
 * text and fields carry a column name. The hardware and software layouts go through purchaseLayout
 * and differ only in their numbers, captions and columns. The booking layout is built by hand
 * because its group header shows a yes/no status, its footer holds three totals, and its report
 * footer holds a legend.
 */
#include "reporting/PeriodReportLayouts.h"

#include "reporting/ReportControls.h"

namespace {
using namespace layout;
using Format = ReportControl::Format;

// Only the section height and the width of the right-aligned second label vary: the booking layout
// passes 525 and 3024, the purchase layouts 390 and 3030. The %D and %p / %P texts are stored as
// the labels' text unchanged.
ReportSection pageFooter(int height, int pagesWidth)
{
    ReportControl date = label(144, 144, 3690, QStringLiteral("%D"));
    date.pointSize = 8.25;
    date.italic = true;
    ReportControl pages = label(5472, 144, pagesWidth, QStringLiteral("%p / %P"), true);
    pages.pointSize = 8.25;
    return {QStringLiteral("Section3"), height, {date, pages}};
}

// The framed two-line column headings of a page header.
ReportSection headings(int height, const QVector<ReportControl>& texts)
{
    // The frame runs from top 144 to 714 (144 + 570), and the rule at 432 splits it into the two
    // heading lines whose labels sit at tops 144 and 432.
    ReportSection s{QStringLiteral("Section2"), height, {}};
    s.controls << rect(0, 144, 8640, 570) << rule(0, 432, 8640);
    // Each text is copied before bold is applied, so the caller's alignment and width are kept and
    // the vector passed in is left as it is.
    for (ReportControl c : texts)
        s.controls << bold(c);
    return s;
}

// The purchase layouts share their shape: a category header, two detail lines and the
// category's total cost.
ReportLayout purchaseLayout(const QString& name, int width, const QString& title, int titleHeight,
                            int titleWidth, int headerHeight, const QString& categoryCaption,
                            const QString& categoryColumn,
                            const QVector<ReportControl>& headingTexts,
                            const QVector<ReportControl>& fields, int footerHeight, int ruleWidth)
{
    ReportLayout l;
    l.name = name;
    l.width = width;
    l.reportHeader = titleSection(titleHeight, titleWidth, title);
    l.pageHeader = headings(headerHeight, headingTexts);
    // The caption is bold and underlined, and the category value is bold and left-aligned,
    // starting at 2445, just past the caption's end at 2310 (150 + 2160).
    l.groupHeader = {QStringLiteral("Section6"),
                     375,
                     {bold(label(150, 90, 2160, categoryCaption), true),
                      bold(field(2445, 90, 6045, categoryColumn, Format::None, false))}};
    l.detail = {QStringLiteral("Section1"), 645, fields};
    // TotalCost is read from the group's values, not from a detail row. At left 6195 and width
    // 2295 it ends at 8490, under the Total Cost column.
    ReportControl total = bold(field(6195, 165, 2295, QStringLiteral("TotalCost"), Format::Money));
    total.height = 300;
    l.groupFooter = {QStringLiteral("Section7"),
                     footerHeight,
                     {bold(label(144, 144, 2745, QStringLiteral("Total Cost:"))), total,
                      rule(6192, 144, ruleWidth), rule(6192, 432, ruleWidth)}};
    // Both purchase layouts share this page footer, whatever their other sizes.
    l.pageFooter = pageFooter(390, 3030);
    // A report footer of height 0 with no controls, so nothing is drawn after the last group.
    l.reportFooter = {QStringLiteral("Section5"), 0, {}};
    return l;
}

} // namespace

// Groups by BDone and shows it as Finish or Unfinish; the report footer's legend explains those
// two words.
ReportLayout drBookDet()
{
    ReportLayout l;
    l.name = QStringLiteral("drBookDet");
    l.width = 8685;
    l.reportHeader = titleSection(465, 5040, QStringLiteral("BOOKING TRANSACTION"));
    l.pageHeader =
        headings(801, {
                          label(144, 144, 1575, QStringLiteral("Booking ID"), true),
                          label(144, 432, 1575, QStringLiteral("Booking Date"), true),
                          label(1872, 144, 1725, QStringLiteral("Membership ID"), true),
                          label(1872, 432, 1725, QStringLiteral("Customer ID"), true),
                          label(3744, 144, 1440, QStringLiteral("Computer ID"), true),
                          label(3744, 432, 1440, QStringLiteral("Duration (Min)"), true),
                          label(5328, 144, 1155, QStringLiteral("Time Start"), true),
                          label(5328, 432, 1155, QStringLiteral("Time End"), true),
                          label(6624, 144, 1875, QStringLiteral("Payment"), true),
                          label(6624, 432, 1875, QStringLiteral("Overdue Payment"), true),
                      });
    // The status is left-aligned at 2310, right after the caption, which ends at 2160 (150 +
    // 2010).
    ReportControl status = field(2310, 105, 1578, QStringLiteral("BDone"), Format::YesNo, false);
    status.trueText = QStringLiteral("Finish");
    status.falseText = QStringLiteral("Unfinish");
    status.bold = true;
    status.italic = true;
    l.groupHeader = {
        QStringLiteral("Section6"),
        390,
        {bold(label(150, 105, 2010, QStringLiteral("Transaction Status:")), true), status}};
    // Each heading column holds two fields, at tops 90 and 375, under the heading lines at 144 and
    // 432. The lefts and widths follow the headings, give or take a few twips.
    l.detail = {QStringLiteral("Section1"),
                669,
                {
                    field(150, 90, 1590, QStringLiteral("BookNo"), Format::Integer),
                    field(150, 375, 1590, QStringLiteral("BDate"), Format::Date),
                    field(1875, 90, 1725, QStringLiteral("MemNo"), Format::Integer),
                    field(1875, 375, 1725, QStringLiteral("CustIC"), Format::None),
                    field(3750, 90, 1440, QStringLiteral("ComNo"), Format::Integer),
                    field(3750, 375, 1440, QStringLiteral("BDur"), Format::Integer),
                    field(5325, 90, 1140, QStringLiteral("BStart"), Format::Time),
                    field(5325, 375, 1140, QStringLiteral("BEnd"), Format::Time),
                    field(6630, 90, 1860, QStringLiteral("Pay"), Format::Money),
                    field(6630, 375, 1860, QStringLiteral("OPay"), Format::Money),
                }};
    // Each total is bold, 300 high, at left 5472 and width 3015, placed at the same top as its
    // label at 144, 432 or 720.
    auto total = [](int top, const char* column) {
        return sized(bold(field(5472, top, 3015, QString::fromLatin1(column), Format::Money)), 300);
    };
    // The rules at 720 and 1008 bracket the Grand Total line, whose field runs from 720 to 1020.
    l.groupFooter = {QStringLiteral("Section7"),
                     1134,
                     {bold(label(144, 144, 2745, QStringLiteral("Total Payment:"))),
                      bold(label(144, 432, 2745, QStringLiteral("Total Overdue Payment:"))),
                      bold(label(144, 720, 2745, QStringLiteral("Grand Total:"))),
                      total(144, "TotalPay"), total(432, "TotalOPay"), total(720, "GrandTotal"),
                      rule(5472, 720, 3015), rule(5472, 1008, 3015)}};
    l.pageFooter = pageFooter(525, 3024);
    ReportControl legend1 =
        label(144, 144, 6336, QStringLiteral("Finish - The transaction is closed."));
    ReportControl legend2 =
        label(144, 432, 6336,
              QStringLiteral("Unfinish - The transaction has not been finished completely."));
    // The two legend lines are 9 pt italic at tops 144 and 432 in a footer 795 high.
    legend1.pointSize = legend2.pointSize = 9;
    legend1.italic = legend2.italic = true;
    l.reportFooter = {QStringLiteral("Section5"), 795, {legend1, legend2}};
    return l;
}

// All detail fields are 255 high at tops 120 and 375. The first line therefore ends exactly where
// the second begins (120 + 255 = 375). Hardware Name spans 4899 from 3600, reaching 8499 above the
// Unit, Unit Cost and Total Cost columns.
ReportLayout drHardDet()
{
    return purchaseLayout(
        QStringLiteral("drHardDet"), 8715, QStringLiteral("HARDWARE PURCHASED DETAILS"), 465, 6336,
        780, QStringLiteral("Hardware Category:"), QStringLiteral("HCat"),
        {
            label(144, 144, 1575, QStringLiteral("Hardware ID"), true),
            label(144, 432, 1575, QStringLiteral("Purchase Date "), true),
            label(1872, 144, 1575, QStringLiteral("Vendor ID"), true),
            label(1872, 432, 1575, QStringLiteral("W. Expiry Date"), true),
            label(3600, 144, 4899, QStringLiteral("Hardware Name")),
            label(3600, 432, 1440, QStringLiteral("Unit"), true),
            label(5184, 432, 1440, QStringLiteral("Unit Cost"), true),
            label(6768, 432, 1734, QStringLiteral("Total Cost"), true),
        },
        {
            sized(field(150, 120, 1590, QStringLiteral("HardNo"), Format::Integer), 255),
            sized(field(150, 375, 1590, QStringLiteral("HPDate"), Format::Date), 255),
            sized(field(1875, 120, 1590, QStringLiteral("HVNo"), Format::Integer), 255),
            sized(field(1875, 375, 1590, QStringLiteral("HWEDate"), Format::Date), 255),
            sized(field(3600, 120, 4899, QStringLiteral("HName"), Format::None, false), 255),
            sized(field(3600, 375, 1440, QStringLiteral("HUnit"), Format::Integer), 255),
            sized(field(5190, 375, 1440, QStringLiteral("HUCost"), Format::Money), 255),
            sized(field(6765, 375, 1740, QStringLiteral("Total"), Format::Money), 255),
        },
        585, 2304);
}

// Differs from the hardware layout by a License column at 6768 on the first line. Software Name is
// therefore cut to 3024 wide (3600 to 6624), so it stops before License.
ReportLayout drSoftDet()
{
    return purchaseLayout(
        QStringLiteral("drSoftDet"), 8700, QStringLiteral("SOFTWARE PURCHASED DETAILS"), 429, 6480,
        786, QStringLiteral("Software Category:"), QStringLiteral("SCat"),
        {
            label(144, 144, 1575, QStringLiteral("Software ID"), true),
            label(144, 432, 1575, QStringLiteral("Purchase Date "), true),
            label(1872, 144, 1575, QStringLiteral("Vendor ID"), true),
            label(1872, 432, 1575, QStringLiteral("Design Date"), true),
            label(3600, 144, 3024, QStringLiteral("Software Name")),
            label(3600, 432, 1440, QStringLiteral("Unit"), true),
            label(5184, 432, 1440, QStringLiteral("Unit Cost"), true),
            label(6768, 144, 1719, QStringLiteral("License")),
            label(6768, 432, 1719, QStringLiteral("Total Cost"), true),
        },
        {
            sized(field(150, 120, 1590, QStringLiteral("SoftNo"), Format::Integer), 255),
            sized(field(150, 375, 1590, QStringLiteral("SPDate"), Format::Date), 255),
            sized(field(1875, 120, 1590, QStringLiteral("SVNo"), Format::Integer), 255),
            sized(field(1875, 375, 1590, QStringLiteral("SDDate"), Format::Date), 255),
            sized(field(3600, 120, 3024, QStringLiteral("SName"), Format::None, false), 255),
            sized(field(3600, 375, 1440, QStringLiteral("SUnit"), Format::Integer), 255),
            sized(field(5190, 375, 1440, QStringLiteral("SUCost"), Format::Money), 255),
            sized(field(6765, 120, 1740, QStringLiteral("SLicense"), Format::None, false), 255),
            sized(field(6765, 375, 1740, QStringLiteral("Total"), Format::Money), 255),
        },
        555, 2310);
}
