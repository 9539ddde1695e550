/*
 * Turns a layout and its data into pages. The report is treated as a flat run of items: the report
 * header, then each group's header, detail rows and footer, then the report footer. setData places
 * these items from the group sizes alone. paginate walks the items, using each section's fixed
 * height, and records where every page starts. renderPage then draws one page by asking itemAt for
 * each of its indexes, so data is read only for the page being drawn. After setData, paginate must
 * run before any page is drawn.
 */
#include "reporting/ReportRenderer.h"

#include "data/Codecs.h"
#include "platform/Clock.h"

#include <QFont>
#include <QLocale>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPen>

ReportRenderer::ReportRenderer(const ReportLayout& layout, const ReportData& data)
    : m_layout(layout), m_printDate(Clock::instance().now().date())
{
    setData(data);
}

void ReportRenderer::setData(const ReportData& data)
{
    m_data = &data;
    m_groupStart.clear();
    // Page starts belong to the old data, so pageCount is 0 until paginate runs again.
    m_pageStarts.clear();
    // Item 0 is the report header, so the first group starts at 1, and each group takes rowCount +
    // 2 items (header, rows, footer). With groups of 3 and 0 rows, the starts are 1 and 6, and the
    // report footer lands at 8.
    int index = 1;
    for (const auto& g : data.groups()) {
        m_groupStart << index;
        index += g.rowCount + 2;
    }
    // This last entry is there even with no groups (then it is 1); itemCount and itemAt depend on
    // it.
    m_groupStart << index; // the report footer
}

int ReportRenderer::itemCount() const
{
    // The report footer is the last item, so the example in setData has 9 items.
    return m_groupStart.last() + 1;
}

ReportRenderer::Item ReportRenderer::itemAt(int index) const
{
    if (index <= 0)
        return {ItemKind::ReportHeader};
    if (index >= m_groupStart.last())
        return {ItemKind::ReportFooter};
    // upper_bound finds the first group starting after index, so the group before it holds index.
    // In the setData example, index 4 finds start 6, giving group 0 at offset 3, its third row.
    // Index 5 has offset 4 > 3, so it is that group's footer.
    const auto it = std::upper_bound(m_groupStart.begin(), m_groupStart.end(), index);
    const int group = int(it - m_groupStart.begin()) - 1;
    const int offset = index - m_groupStart[group];
    const auto& g = m_data->groups()[group];
    if (offset == 0)
        return {ItemKind::GroupHeader, group};
    if (offset > g.rowCount)
        return {ItemKind::GroupFooter, group};
    return {ItemKind::Detail, group, g.firstRow + offset - 1};
}

const ReportSection& ReportRenderer::sectionOf(ItemKind kind) const
{
    switch (kind) {
    case ItemKind::ReportHeader:
        return m_layout.reportHeader;
    case ItemKind::GroupHeader:
        return m_layout.groupHeader;
    case ItemKind::Detail:
        return m_layout.detail;
    case ItemKind::GroupFooter:
        return m_layout.groupFooter;
    case ItemKind::ReportFooter:
        break;
    }
    return m_layout.reportFooter;
}

void ReportRenderer::paginate(const QSizeF& paperTwips)
{
    m_paper = paperTwips;
    m_pageStarts.clear();
    // This is the height left for items on every page: the paper less both margins, the page
    // header and the page footer. Letter paper of 15840 twips with 1440 margins and no page bands
    // leaves 12960.
    const int body = int(paperTwips.height()) - 2 * m_layout.margin - m_layout.pageHeader.height -
                     m_layout.pageFooter.height;
    const int detailHeight = m_layout.detail.height;
    const int count = itemCount();
    int index = 0;
    while (index < count) {
        m_pageStarts << index;
        int used = 0;
        const int pageFirst = index;
        while (index < count) {
            const Item item = itemAt(index);
            int need = sectionOf(item.kind).height;
            // A group header is not left alone at the foot of a page.
            if (item.kind == ItemKind::GroupHeader && m_data->groups()[item.group].rowCount > 0)
                need += detailHeight;
            // A section that does not fit starts the next page, unless it is that page's first
            // item. Without the index check, an item taller than the body would never be placed
            // and the loop would not end.
            if (used + need > body && index > pageFirst)
                break;
            // Only the section's own height is used up. The detail height added to a header's need
            // only reserves room; the first row then checks for itself.
            used += sectionOf(item.kind).height;
            ++index;
            // Runs of detail rows fill the rest of the page at once.
            if (item.kind == ItemKind::Detail && detailHeight > 0) {
                const auto& g = m_data->groups()[item.group];
                // left is the number of rows of this group after the one just placed, and fit is
                // how many of them go in below it. With a body of 10000, 1240 used and rows of
                // 240, 36 rows go in at once (8760 / 240), or fewer if the group ends sooner.
                const int left = g.firstRow + g.rowCount - 1 - item.row;
                const int fit = std::min(left, std::max(0, (body - used) / detailHeight));
                index += fit;
                used += fit * detailHeight;
            }
        }
    }
}

QString ReportRenderer::labelText(const QString& text, int page) const
{
    QString out = text;
    // Labels without % are returned as they are. %p numbers pages from 1, and %P is the count from
    // the last paginate, so "Page %p of %P" on the third of five pages reads "Page 3 of 5".
    if (out.contains(QLatin1Char('%'))) {
        out.replace(QStringLiteral("%D"), QLocale().toString(m_printDate, QLocale::LongFormat));
        out.replace(QStringLiteral("%p"), QString::number(page + 1));
        out.replace(QStringLiteral("%P"), QString::number(pageCount()));
    }
    return out;
}

QString ReportRenderer::fieldText(const ReportControl& control, const Item& item) const
{
    QVariant v;
    // Detail items read a column of their row, and group headers and footers read the group's
    // value. Page and report bands have no group, so their fields stay null.
    if (item.kind == ItemKind::Detail)
        v = m_data->detail(item.row, m_data->detailColumn(control.text));
    else if (item.group >= 0)
        v = m_data->groupValue(item.group, m_data->groupColumn(control.text));
    if (v.isNull())
        return control.format == ReportControl::Format::YesNo ? control.falseText : QString();
    switch (control.format) {
    case ReportControl::Format::Integer:
        // The value is rounded to the nearest whole number: 2.5 prints 3 and 12.4 prints 12.
        return QString::number(qRound64(v.toDouble()));
    case ReportControl::Format::Date:
        return FormatDayNumber(v.toInt());
    case ReportControl::Format::Time:
        return FormatTimeOfDay(v.toInt());
    case ReportControl::Format::Money:
        return FormatMoney(v.toDouble());
    case ReportControl::Format::YesNo:
        // Any non-zero number reads as yes. Text that does not convert to a number gives 0, so it
        // reads as no.
        return v.toDouble() != 0 ? control.trueText : control.falseText;
    case ReportControl::Format::None:
        break;
    }
    return v.toString();
}

void ReportRenderer::drawSection(QPainter& painter, const ReportSection& section, int topTwips,
                                 const Item& item, int page, double sx, double sy) const
{
    const int left = m_layout.margin;
    for (const ReportControl& c : section.controls) {
        // Twips become device units at dpi/1440 per twip, measured from the left margin. At 600
        // dpi, a control 720 twips in lands at (1440 + 720) * 600 / 1440 = 900.
        const double x = (left + c.left) * sx;
        const double y = (topTwips + c.top) * sy;
        switch (c.type) {
        case ReportControl::Type::Line:
            // Lines and frames are 15 twips thick, but never thinner than one device unit.
            painter.setPen(QPen(Qt::black, std::max(1.0, 15 * sy)));
            painter.drawLine(QPointF(x, y), QPointF(x + c.width * sx, y + c.height * sy));
            break;
        case ReportControl::Type::Rect:
            painter.setPen(QPen(Qt::black, std::max(1.0, 15 * sy)));
            // The painter keeps its brush from call to call, so a frame clears it rather than fill
            // with whatever was set last.
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRectF(x, y, c.width * sx, c.height * sy));
            break;
        case ReportControl::Type::Label:
        case ReportControl::Type::Field: {
            QFont font(m_layout.fontFamily);
            // Where the layout's font is missing, a face with the same widths keeps the
            // columns as laid out.
            font.setFamilies({m_layout.fontFamily, QStringLiteral("Liberation Serif"),
                              QStringLiteral("Nimbus Roman"), QStringLiteral("Tinos"),
                              QStringLiteral("Times")});
            font.setStyleHint(QFont::Serif);
            font.setPointSizeF(c.pointSize);
            font.setBold(c.bold);
            font.setItalic(c.italic);
            font.setUnderline(c.underline);
            painter.setFont(font);
            painter.setPen(Qt::black);
            const QString text =
                c.type == ReportControl::Type::Label ? labelText(c.text, page) : fieldText(c, item);
            const double lineHeight = painter.fontMetrics().height();
            // A height of 0 takes one line of the font. A set height shorter than a line is still
            // given a full line, so the single line of text is not cut off.
            const double h = c.height > 0 ? c.height * sy : lineHeight;
            const Qt::Alignment align =
                (c.rightAlign ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop;
            painter.drawText(QRectF(x, y, c.width * sx, std::max(h, lineHeight)),
                             int(align) | Qt::TextSingleLine, text);
            break;
        }
        }
    }
}

void ReportRenderer::renderPage(QPainter& painter, int page, double dpiX, double dpiY) const
{
    // Pages outside 0..pageCount-1 draw nothing; this includes every page before paginate has run.
    if (page < 0 || page >= pageCount())
        return;
    const double sx = dpiX / 1440.0, sy = dpiY / 1440.0;
    // Drawing starts at the top margin. The report header sits above the page header only on the
    // page that begins with item 0.
    int y = m_layout.margin;
    const int first = m_pageStarts[page];
    const int end = page + 1 < pageCount() ? m_pageStarts[page + 1] : itemCount();
    int index = first;
    // The report header comes before the first page header.
    if (index == 0) {
        drawSection(painter, m_layout.reportHeader, y, itemAt(0), page, sx, sy);
        y += m_layout.reportHeader.height;
        ++index;
    }
    // Page bands get a report-header item, which has no group, so their fields print empty and
    // only their labels show.
    drawSection(painter, m_layout.pageHeader, y, {ItemKind::ReportHeader}, page, sx, sy);
    y += m_layout.pageHeader.height;
    for (; index < end; ++index) {
        const Item item = itemAt(index);
        const ReportSection& s = sectionOf(item.kind);
        drawSection(painter, s, y, item, page, sx, sy);
        y += s.height;
    }
    // The page footer is pinned above the bottom margin, using the paper from the last paginate,
    // however full the page is.
    const int footerTop = int(m_paper.height()) - m_layout.margin - m_layout.pageFooter.height;
    drawSection(painter, m_layout.pageFooter, footerTop, {ItemKind::ReportHeader}, page, sx, sy);
}

bool ReportRenderer::print(QPagedPaintDevice& device, int first, int last,
                           const std::function<void(int)>& progress)
{
    const QRectF paper = device.pageLayout().fullRect(QPageLayout::Point);
    // The paper size in points becomes twips at 20 per point, so Letter at 612 x 792 points
    // becomes 12240 x 15840 twips.
    paginate(QSizeF(paper.width() * 20, paper.height() * 20));
    // A last of -1, or one past the end, means the final page, and a first below 0 becomes 0. When
    // first ends above last, or there are no pages, nothing is drawn and true is still returned.
    if (last < 0 || last >= pageCount())
        last = pageCount() - 1;
    first = std::max(0, first);
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    const double dpiX = device.logicalDpiX(), dpiY = device.logicalDpiY();
    for (int page = first; page <= last; ++page) {
        // The device starts with one page, so only the pages after the first need a new one.
        if (page > first)
            device.newPage();
        renderPage(painter, page, dpiX, dpiY);
        if (progress)
            progress(int(qint64(page - first + 1) * 100 / (last - first + 1)));
    }
    painter.end();
    return true;
}
