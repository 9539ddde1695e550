#include "reporting/ComputerDetails.h"

namespace {
struct DetailsQuery
{
    const char* detail;
    const char* sumName;
    const char* sumColumn;
};

// The costs to the cent, so that a station's total is the sum of the costs shown.
DetailsQuery queryOf(InstalledItems items)
{
    if (items == InstalledItems::Hardware)
        return {"SELECT i.ComNo,i.HardNo,h.HName,i.IDate,RoundToCent(h.HUCost) AS HUCost FROM "
                "CompHard i "
                "JOIN Hardware h ON h.HardNo=i.HardNo",
                "TotalHUCost", "HUCost"};
    return {
        "SELECT i.ComNo,i.SoftNo,s.SName,i.IDate,RoundToCent(s.SUCost) AS SUCost FROM CompSoft i "
        "JOIN Software s ON s.SoftNo=i.SoftNo",
        "TotalSUCost", "SUCost"};
}
} // namespace

void LoadComputerDetails(Connection& connection, InstalledItems items, std::optional<int> comNo,
                         ReportData& data)
{
    const DetailsQuery q = queryOf(items);
    const QString itemNo =
        QLatin1String(items == InstalledItems::Hardware ? "i.HardNo" : "i.SoftNo");
    QString stations = QStringLiteral("SELECT ComNo,AsDate,IPAddr FROM Computer");
    QString detail = QString::fromLatin1(q.detail);
    QVariantList params;
    if (comNo) {
        stations += QStringLiteral(" WHERE ComNo=?1");
        detail += QStringLiteral(" WHERE i.ComNo=?1");
        params << *comNo;
    }
    stations += QStringLiteral(" ORDER BY ComNo");
    // Installations have no key of their own: one item installed twice keeps the order in
    // which it was recorded.
    detail += QStringLiteral(" ORDER BY i.ComNo,%1,i.rowid").arg(itemNo);
    data.loadGrouped(connection, stations, detail, params, QStringLiteral("ComNo"),
                     {{QLatin1String(q.sumName), QLatin1String(q.sumColumn)}});
}
