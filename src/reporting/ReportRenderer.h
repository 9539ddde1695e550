#pragma once

#include "reporting/ReportData.h"
#include "reporting/ReportLayout.h"

#include <QDate>
#include <QSizeF>
#include <QVector>
#include <functional>

class QPainter;
class QPagedPaintDevice;

// Lays a banded report out on pages of a given paper size and draws any one page on
// demand, so that a long report never holds more than the page being drawn.
class ReportRenderer
{
public:
    ReportRenderer(const ReportLayout& layout, const ReportData& data);
    // Renders other rows with the same layout; paginate again before drawing.
    void setData(const ReportData& data);

    // Breaks the report into pages for paper of this size (twips). Sections keep their
    // fixed heights, so this only counts; nothing is drawn.
    void paginate(const QSizeF& paperTwips);
    int pageCount() const { return int(m_pageStarts.size()); }
    QSizeF paperTwips() const { return m_paper; }
    void setPrintDate(const QDate& date) { m_printDate = date; }

    // Draws page (from 0) with the painter's origin at the paper's top-left corner, on a
    // device of this resolution.
    void renderPage(QPainter& painter, int page, double dpiX, double dpiY) const;

    // Paginates for the device's paper and draws pages first..last (from 0; -1 = to the
    // end) on it. progress gets 0..100. False when the device cannot be painted on. The
    // caller takes the margins off the device first: the layout carries its own.
    bool print(QPagedPaintDevice& device, int first = 0, int last = -1,
               const std::function<void(int)>& progress = {});

private:
    // The items of the report in print order: 0 is the report header, then for each group
    // its header, its rows and its footer, and last the report footer.
    enum class ItemKind
    {
        ReportHeader,
        GroupHeader,
        Detail,
        GroupFooter,
        ReportFooter
    };
    struct Item
    {
        ItemKind kind;
        int group = -1;
        int row = -1; // absolute detail row
    };
    int itemCount() const;
    Item itemAt(int index) const;
    const ReportSection& sectionOf(ItemKind kind) const;
    void drawSection(QPainter& painter, const ReportSection& section, int topTwips,
                     const Item& item, int page, double sx, double sy) const;
    QString fieldText(const ReportControl& control, const Item& item) const;
    QString labelText(const QString& text, int page) const;

    const ReportLayout& m_layout;
    const ReportData* m_data;
    QVector<int> m_groupStart; // item index of each group's header
    QSizeF m_paper;
    QVector<int> m_pageStarts; // the first item of each page
    QDate m_printDate;
};
