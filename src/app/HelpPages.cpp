/*
 * Maps windows to their help pages through one static table, then lists, locates and scans those
 * pages. HelpPageFor tries the window's object name, then its class name, and falls back to the
 * contents page. HelpPagesOfWindows gathers each distinct page once in sorted order, and
 * HelpPagePath turns a page name into a full path under the program folder. RelativeLinks pulls
 * the local href and src targets out of a page's HTML. Both look-ups share the one table, which is
 * built on first use.
 */
#include "app/HelpPages.h"

#include "platform/Paths.h"

#include <QHash>
#include <QRegularExpression>

namespace {
// Windows that share a page point to the same one: the period dialogs of reports and
// of charts, the eight charts, the card and receipt previews.
const QHash<QString, QString>& pageByWindow()
{
    // A function-local static is built on the first call only, and its initialisation is
    // thread-safe. Several windows name the same page, so values repeat, and HelpPagesOfWindows
    // has to remove those duplicates.
    static const QHash<QString, QString> pages = {
        {QStringLiteral("frmMain"), QStringLiteral("index.html")},
        {QStringLiteral("frmMember"), QStringLiteral("member.html")},
        {QStringLiteral("frmAddMaxUsage"), QStringLiteral("member.html")},
        {QStringLiteral("frmBook"), QStringLiteral("booking.html")},
        {QStringLiteral("frmComputer"), QStringLiteral("computer.html")},
        {QStringLiteral("frmFindRec"), QStringLiteral("search.html")},
        {QStringLiteral("frmFindRes"), QStringLiteral("results.html")},
        {QStringLiteral("frmRptOpt"), QStringLiteral("reportfilter.html")},
        {QStringLiteral("frmGphOpt"), QStringLiteral("graphfilter.html")},
        {QStringLiteral("frmOperator"), QStringLiteral("operator.html")},
        {QStringLiteral("frmPassSet"), QStringLiteral("operator.html")},
        {QStringLiteral("frmSetPass"), QStringLiteral("operator.html")},
        {QStringLiteral("frmOpDef"), QStringLiteral("operator.html")},
        {QStringLiteral("frmOpWiz"), QStringLiteral("operator.html")},
        {QStringLiteral("frmULog"), QStringLiteral("loghistory.html")},
        {QStringLiteral("frmHardware"), QStringLiteral("hardware.html")},
        {QStringLiteral("frmSoftware"), QStringLiteral("software.html")},
        {QStringLiteral("frmVendor"), QStringLiteral("vendor.html")},
        {QStringLiteral("frmComHw"), QStringLiteral("installations.html")},
        {QStringLiteral("frmComSw"), QStringLiteral("installations.html")},
        {QStringLiteral("frmComList"), QStringLiteral("stationlist.html")},
        {QStringLiteral("frmComProp"), QStringLiteral("stationlist.html")},
        {QStringLiteral("frmRecList"), QStringLiteral("sessionlist.html")},
        {QStringLiteral("frmSetServer"), QStringLiteral("serverconfig.html")},
        {QStringLiteral("frmRunBatch"), QStringLiteral("batch.html")},
        {QStringLiteral("frmServer"), QStringLiteral("serverwindow.html")},
        {QStringLiteral("frmOpDB"), QStringLiteral("databaseoptions.html")},
        {QStringLiteral("frmCalculator"), QStringLiteral("converter.html")},
        {QStringLiteral("frmPrintMCard"), QStringLiteral("previews.html")},
        {QStringLiteral("frmPrintOCard"), QStringLiteral("previews.html")},
        {QStringLiteral("frmPrintBRcpt"), QStringLiteral("previews.html")},
        {QStringLiteral("ReportPreview"), QStringLiteral("previews.html")},
        {QStringLiteral("frmDProfitGph"), QStringLiteral("charts.html")},
        {QStringLiteral("frmWProfitGph"), QStringLiteral("charts.html")},
        {QStringLiteral("frmMProfitGph"), QStringLiteral("charts.html")},
        {QStringLiteral("frmYProfitGph"), QStringLiteral("charts.html")},
        {QStringLiteral("frmDHSGph"), QStringLiteral("charts.html")},
        {QStringLiteral("frmWHSGph"), QStringLiteral("charts.html")},
        {QStringLiteral("frmMHSGph"), QStringLiteral("charts.html")},
        {QStringLiteral("frmYHSGph"), QStringLiteral("charts.html")},
    };
    // Returns a reference to the static, so callers iterate the one table and do not build a copy.
    return pages;
}
} // namespace

QString HelpPageFor(const QString& objectName, const QString& className)
{
    const auto& pages = pageByWindow();
    // The object name wins over the class name. A window whose object name is "frmOpDef" gets
    // operator.html whatever its class is. With the default empty className, the second look-up
    // finds nothing, because the table has no empty key.
    if (auto it = pages.constFind(objectName); it != pages.cend())
        return *it;
    if (auto it = pages.constFind(className); it != pages.cend())
        return *it;
    // Any window missing from the table, by both names, shows the contents page.
    return kHelpContentsPage;
}

QStringList HelpPagesOfWindows()
{
    // The contents page is put in first so it is always present. "frmMain" also maps to it, and
    // the contains check keeps it to one copy.
    QStringList out{kHelpContentsPage};
    for (const QString& page : pageByWindow())
        if (!out.contains(page))
            out << page;
    // QHash iterates in no fixed order, so the sort gives the same alphabetical list on every run.
    out.sort();
    return out;
}

QString HelpPagePath(const QString& page)
{
    // This is plain concatenation. kHelpFolder supplies the "/" before the page, but nothing is
    // inserted between GetAppPath() and the folder.
    return GetAppPath() + kHelpFolder + page;
}

QStringList RelativeLinks(const QString& html)
{
    // Matches href= or src= in any letter case, with blanks allowed around "=", and only for
    // double-quoted values, which capture 1 holds. Single-quoted and unquoted values are not
    // found. The \b keeps "xhref=" from matching.
    static const QRegularExpression link(QStringLiteral("\\b(?:href|src)\\s*=\\s*\"([^\"]*)\""),
                                         QRegularExpression::CaseInsensitiveOption);
    // A scheme is a letter, then letters, digits, "+", "." or "-", then a colon. Both "http:" and
    // "mailto:" match it, and so does a drive letter such as "C:", so such a target is dropped as
    // well.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    QStringList out;
    for (auto it = link.globalMatch(html); it.hasNext();) {
        QString target = it.next().captured(1).trimmed();
        // Skips empty targets, pure anchors such as "#top", and addresses with a scheme.
        if (target.isEmpty() || target.startsWith(QLatin1Char('#')) ||
            scheme.match(target).hasMatch())
            continue;
        // "page.html#part" becomes "page.html". A query part such as "?a=1" is kept.
        const int anchor = target.indexOf(QLatin1Char('#'));
        if (anchor >= 0)
            target.truncate(anchor);
        // Duplicates are kept, in the order the links appear in the page.
        out << target;
    }
    return out;
}
