/*
 * Holds a fixed list of searchable tables. Each entry gives the table's name, the column that
 * identifies a row, a list of columns, the fields a search can test (caption, column and kind) and
 * the columns a result shows (column, caption and an optional format). The list is built on first
 * use and only read afterwards, so the pointers that table, field and fieldByColumn return stay
 * valid for the whole run. Lookups walk their list in order and return the first match, and
 * operators picks the comparisons offered for a field's kind.
 */
#include "reporting/SearchCatalogue.h"

namespace {
using T = SearchFieldType;
using D = SearchDisplay;

// Builds the tables in the order tables() returns them. Each entry is aggregate-initialised, so
// its values must follow the member order of SearchTable and of its field and display entries. A
// display entry given without a third value keeps that member's default format.
QVector<SearchTable> makeTables()
{
    QVector<SearchTable> t;
    // Booking rows are identified by BookNo. Eight fields can be searched, but the result shows
    // twelve columns, among them BDur, Pay, OPay and OLog, which cannot be searched. The captions
    // of the two lists differ: Start Time is searched and Time Start shown. The name must stay
    // "Booking" for RefuseResultDelete to apply its booking rule.
    t.append({QStringLiteral("Booking"),
              QStringLiteral("BookNo"),
              {QStringLiteral("BookNo")},
              {{QStringLiteral("Booking ID"), QStringLiteral("BookNo"), T::Number},
               {QStringLiteral("Computer ID"), QStringLiteral("ComNo"), T::Number},
               {QStringLiteral("Customer ID"), QStringLiteral("CustIC"), T::Text},
               {QStringLiteral("Membership ID"), QStringLiteral("MemNo"), T::Number},
               {QStringLiteral("Booking Date"), QStringLiteral("BDate"), T::Date},
               {QStringLiteral("Start Time"), QStringLiteral("BStart"), T::Time},
               {QStringLiteral("End Time"), QStringLiteral("BEnd"), T::Time},
               {QStringLiteral("Transaction Status"), QStringLiteral("BDone"), T::Boolean}},
              {{QStringLiteral("BookNo"), QStringLiteral("Booking ID")},
               {QStringLiteral("ComNo"), QStringLiteral("Computer ID")},
               {QStringLiteral("MemNo"), QStringLiteral("Membership ID")},
               {QStringLiteral("CustIC"), QStringLiteral("Customer ID")},
               {QStringLiteral("BDate"), QStringLiteral("Booking Date"), D::Date},
               {QStringLiteral("BDur"), QStringLiteral("Booking Duration")},
               {QStringLiteral("BStart"), QStringLiteral("Time Start"), D::Time},
               {QStringLiteral("BEnd"), QStringLiteral("Time End"), D::Time},
               {QStringLiteral("Pay"), QStringLiteral("Payment"), D::Money},
               {QStringLiteral("OPay"), QStringLiteral("Overdue Payment"), D::Money},
               {QStringLiteral("OLog"), QStringLiteral("Last Operator")},
               {QStringLiteral("BDone"), QStringLiteral("Transaction Status"), D::YesNo}}});
    // CompHard is keyed by rowid rather than by one of its listed columns, and its third list puts
    // ComNo before rowid. Three fields can be searched, and the result adds OLog as a fourth
    // column.
    t.append({QStringLiteral("CompHard"),
              QStringLiteral("rowid"),
              {QStringLiteral("ComNo"), QStringLiteral("rowid")},
              {{QStringLiteral("Computer ID"), QStringLiteral("ComNo"), T::Number},
               {QStringLiteral("Hardware ID"), QStringLiteral("HardNo"), T::Number},
               {QStringLiteral("Install Date"), QStringLiteral("IDate"), T::Date}},
              {{QStringLiteral("ComNo"), QStringLiteral("Computer ID")},
               {QStringLiteral("HardNo"), QStringLiteral("Hardware ID")},
               {QStringLiteral("IDate"), QStringLiteral("Install Date"), D::Date},
               {QStringLiteral("OLog"), QStringLiteral("Last Operator")}}});
    // Has the same shape as CompHard, with SoftNo and the Software ID caption in place of HardNo
    // and Hardware ID.
    t.append({QStringLiteral("CompSoft"),
              QStringLiteral("rowid"),
              {QStringLiteral("ComNo"), QStringLiteral("rowid")},
              {{QStringLiteral("Computer ID"), QStringLiteral("ComNo"), T::Number},
               {QStringLiteral("Software ID"), QStringLiteral("SoftNo"), T::Number},
               {QStringLiteral("Install Date"), QStringLiteral("IDate"), T::Date}},
              {{QStringLiteral("ComNo"), QStringLiteral("Computer ID")},
               {QStringLiteral("SoftNo"), QStringLiteral("Software ID")},
               {QStringLiteral("IDate"), QStringLiteral("Install Date"), D::Date},
               {QStringLiteral("OLog"), QStringLiteral("Last Operator")}}});
    // Computer is keyed by ComNo. IPAddr and ComStatus are searched as text, so they are offered
    // the Like operators; Pay, OPay and Remark are shown only. The status caption differs between
    // the lists: Status when searched, Computer Status when shown.
    t.append({QStringLiteral("Computer"),
              QStringLiteral("ComNo"),
              {QStringLiteral("ComNo")},
              {{QStringLiteral("Computer ID"), QStringLiteral("ComNo"), T::Number},
               {QStringLiteral("Assembly Date"), QStringLiteral("AsDate"), T::Date},
               {QStringLiteral("IP Address"), QStringLiteral("IPAddr"), T::Text},
               {QStringLiteral("Status"), QStringLiteral("ComStatus"), T::Text}},
              {{QStringLiteral("ComNo"), QStringLiteral("Computer ID")},
               {QStringLiteral("IPAddr"), QStringLiteral("IP Address")},
               {QStringLiteral("AsDate"), QStringLiteral("Assembly Date"), D::Date},
               {QStringLiteral("ComStatus"), QStringLiteral("Computer Status")},
               {QStringLiteral("Pay"), QStringLiteral("Payment"), D::Money},
               {QStringLiteral("OPay"), QStringLiteral("Overdue Payment"), D::Money},
               {QStringLiteral("Remark"), QStringLiteral("Remark")},
               {QStringLiteral("OLog"), QStringLiteral("Last Operator")}}});
    // Hardware offers two date fields and searches HVNo as a number under the caption Vendor ID,
    // the same caption Software uses for SVNo. HUnit and HUCost are shown but not searched, and
    // HUCost is shown as money.
    t.append({QStringLiteral("Hardware"),
              QStringLiteral("HardNo"),
              {QStringLiteral("HardNo")},
              {{QStringLiteral("Hardware ID"), QStringLiteral("HardNo"), T::Number},
               {QStringLiteral("Hardware Name"), QStringLiteral("HName"), T::Text},
               {QStringLiteral("Purchase Date"), QStringLiteral("HPDate"), T::Date},
               {QStringLiteral("Warranty Expiry Date"), QStringLiteral("HWEDate"), T::Date},
               {QStringLiteral("Vendor ID"), QStringLiteral("HVNo"), T::Number},
               {QStringLiteral("Category"), QStringLiteral("HCat"), T::Text}},
              {{QStringLiteral("HardNo"), QStringLiteral("Hardware ID")},
               {QStringLiteral("HName"), QStringLiteral("Hardware Name")},
               {QStringLiteral("HCat"), QStringLiteral("Category")},
               {QStringLiteral("HVNo"), QStringLiteral("Vendor ID")},
               {QStringLiteral("HUnit"), QStringLiteral("Unit")},
               {QStringLiteral("HUCost"), QStringLiteral("Unit Cost"), D::Money},
               {QStringLiteral("HPDate"), QStringLiteral("Purchase Date"), D::Date},
               {QStringLiteral("HWEDate"), QStringLiteral("Warranty Expiry Date"), D::Date},
               {QStringLiteral("OLog"), QStringLiteral("Last Operator")}}});
    // The station password MPass is never listed.
    t.append({QStringLiteral("Member"),
              QStringLiteral("MemNo"),
              {QStringLiteral("MemNo")},
              {{QStringLiteral("Membership ID"), QStringLiteral("MemNo"), T::Number},
               {QStringLiteral("Member Name"), QStringLiteral("MName"), T::Text},
               {QStringLiteral("Member IC No."), QStringLiteral("MemIC"), T::Text},
               {QStringLiteral("Bonus Point"), QStringLiteral("BonusPoint"), T::Number},
               {QStringLiteral("Discount"), QStringLiteral("Discount"), T::Number},
               {QStringLiteral("Expiry Date"), QStringLiteral("MEDate"), T::Date}},
              {{QStringLiteral("MemNo"), QStringLiteral("Membership ID")},
               {QStringLiteral("MName"), QStringLiteral("Member Name")},
               {QStringLiteral("MSex"), QStringLiteral("Sex")},
               {QStringLiteral("MAge"), QStringLiteral("Age")},
               {QStringLiteral("MemIC"), QStringLiteral("Member IC")},
               {QStringLiteral("MAddr"), QStringLiteral("Address")},
               {QStringLiteral("MPhone"), QStringLiteral("Phone Number")},
               {QStringLiteral("MEmail"), QStringLiteral("Email")},
               {QStringLiteral("MHompage"), QStringLiteral("Homepage")},
               {QStringLiteral("BonusPoint"), QStringLiteral("Bonus Point")},
               {QStringLiteral("CurUsage"), QStringLiteral("Current Usage"), D::Money},
               {QStringLiteral("MaxUsage"), QStringLiteral("Maximum Usage"), D::Money},
               {QStringLiteral("Discount"), QStringLiteral("Discount")},
               {QStringLiteral("MEDate"), QStringLiteral("Expiry Date"), D::Date},
               {QStringLiteral("OLog"), QStringLiteral("Last Operator")}}});
    // LoginPass and IdlePass are never listed.
    t.append({QStringLiteral("Operator"),
              QStringLiteral("OCode"),
              {QStringLiteral("OCode")},
              {{QStringLiteral("Operator ID"), QStringLiteral("OCode"), T::Number},
               {QStringLiteral("Operator Name"), QStringLiteral("OpName"), T::Text},
               {QStringLiteral("Operator IC No."), QStringLiteral("OICNum"), T::Text},
               {QStringLiteral("Login Name"), QStringLiteral("LoginName"), T::Text},
               {QStringLiteral("Registration Date"), QStringLiteral("ORegDate"), T::Date}},
              {{QStringLiteral("OCode"), QStringLiteral("Operator ID")},
               {QStringLiteral("OpName"), QStringLiteral("Operator Name")},
               {QStringLiteral("OSex"), QStringLiteral("Sex")},
               {QStringLiteral("OAge"), QStringLiteral("Age")},
               {QStringLiteral("OICNum"), QStringLiteral("Operator IC")},
               {QStringLiteral("OAddr"), QStringLiteral("Address")},
               {QStringLiteral("OPhone"), QStringLiteral("Phone Number")},
               {QStringLiteral("OEmail"), QStringLiteral("Email")},
               {QStringLiteral("LoginName"), QStringLiteral("Login Name")},
               {QStringLiteral("ORegDate"), QStringLiteral("Registration Date"), D::Date}}});
    // OpLog is keyed by rowid; its third list runs OCode, the login date and time, the logout date
    // and time, then rowid. Its result has no OLog column. Its search fields list the two dates
    // before Operator ID, and fieldCaptions returns them in that order.
    t.append({QStringLiteral("OpLog"),
              QStringLiteral("rowid"),
              {QStringLiteral("OCode"), QStringLiteral("LoginDate"), QStringLiteral("LoginTime"),
               QStringLiteral("LogoutDate"), QStringLiteral("LogoutTime"), QStringLiteral("rowid")},
              {{QStringLiteral("Login Date"), QStringLiteral("LoginDate"), T::Date},
               {QStringLiteral("Logout Date"), QStringLiteral("LogoutDate"), T::Date},
               {QStringLiteral("Operator ID"), QStringLiteral("OCode"), T::Number}},
              {{QStringLiteral("OCode"), QStringLiteral("Operator ID")},
               {QStringLiteral("LoginDate"), QStringLiteral("Login Date"), D::Date},
               {QStringLiteral("LoginTime"), QStringLiteral("Login Time"), D::Time},
               {QStringLiteral("LogoutDate"), QStringLiteral("Logout Date"), D::Date},
               {QStringLiteral("LogoutTime"), QStringLiteral("Logout Time"), D::Time}}});
    // Software searches SLicense as text alongside two dates, the vendor number and the category.
    // SVer, SUnit and SUCost are shown only, and SUCost is formatted as money.
    t.append({QStringLiteral("Software"),
              QStringLiteral("SoftNo"),
              {QStringLiteral("SoftNo")},
              {{QStringLiteral("Software ID"), QStringLiteral("SoftNo"), T::Number},
               {QStringLiteral("Software Name"), QStringLiteral("SName"), T::Text},
               {QStringLiteral("License"), QStringLiteral("SLicense"), T::Text},
               {QStringLiteral("Design Date"), QStringLiteral("SDDate"), T::Date},
               {QStringLiteral("Purchase Date"), QStringLiteral("SPDate"), T::Date},
               {QStringLiteral("Vendor ID"), QStringLiteral("SVNo"), T::Number},
               {QStringLiteral("Category"), QStringLiteral("SCat"), T::Text}},
              {{QStringLiteral("SoftNo"), QStringLiteral("Software ID")},
               {QStringLiteral("SName"), QStringLiteral("Software Name")},
               {QStringLiteral("SCat"), QStringLiteral("Category")},
               {QStringLiteral("SVNo"), QStringLiteral("Vendor ID")},
               {QStringLiteral("SLicense"), QStringLiteral("License")},
               {QStringLiteral("SVer"), QStringLiteral("Version")},
               {QStringLiteral("SDDate"), QStringLiteral("Design Date"), D::Date},
               {QStringLiteral("SPDate"), QStringLiteral("Purchase Date"), D::Date},
               {QStringLiteral("SUnit"), QStringLiteral("Unit")},
               {QStringLiteral("SUCost"), QStringLiteral("Unit Cost"), D::Money},
               {QStringLiteral("OLog"), QStringLiteral("Last Operator")}}});
    // Vendor's result has nine columns and, unlike most tables here, no OLog column. Only three
    // fields can be searched: the number and two text columns.
    t.append({QStringLiteral("Vendor"),
              QStringLiteral("VenNo"),
              {QStringLiteral("VenNo")},
              {{QStringLiteral("Vendor ID"), QStringLiteral("VenNo"), T::Number},
               {QStringLiteral("Vendor Name"), QStringLiteral("VName"), T::Text},
               {QStringLiteral("Officer in Charge"), QStringLiteral("VOfficer"), T::Text}},
              {{QStringLiteral("VenNo"), QStringLiteral("Vendor ID")},
               {QStringLiteral("VName"), QStringLiteral("Vendor Name")},
               {QStringLiteral("VOfficer"), QStringLiteral("Officer in Charge")},
               {QStringLiteral("VAddr"), QStringLiteral("Address")},
               {QStringLiteral("VPhone1"), QStringLiteral("Phone Number")},
               {QStringLiteral("VPhone2"), QStringLiteral("Ex. Phone Number")},
               {QStringLiteral("VFax"), QStringLiteral("Fax Number")},
               {QStringLiteral("VEmail"), QStringLiteral("Email")},
               {QStringLiteral("VHompage"), QStringLiteral("Homepage")}}});
    return t;
}
} // namespace

// Matches a search caption exactly and with case, as picked from fieldCaptions. It returns null
// when nothing matches, so a display caption such as Time End finds nothing in Booking, where the
// search field is End Time.
const SearchField* SearchTable::field(const QString& caption) const
{
    for (const SearchField& f : fields)
        if (f.caption == caption)
            return &f;
    return nullptr;
}

// Matches columns without regard to case, so "bdate" finds Booking Date. A column that is only
// shown, such as Pay, gives null.
const SearchField* SearchTable::fieldByColumn(const QString& column) const
{
    for (const SearchField& f : fields)
        if (f.column.compare(column, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

// Gives one caption per search field, in the order makeTables lists them, keeping any duplicates.
QStringList SearchTable::fieldCaptions() const
{
    QStringList captions;
    for (const SearchField& f : fields)
        captions << f.caption;
    return captions;
}

const QVector<SearchTable>& SearchCatalogue::tables()
{
    // Built on the first call, which C++ initialises only once even across threads. Nothing
    // modifies it afterwards, so its elements never move.
    static const QVector<SearchTable> all = makeTables();
    return all;
}

// Names are matched exactly and with case; an unknown name gives null.
const SearchTable* SearchCatalogue::table(const QString& name)
{
    for (const SearchTable& t : tables())
        if (t.name == name)
            return &t;
    return nullptr;
}

// Every kind gets = and <>. All kinds but Boolean add the four orderings, and only Text adds the
// two Like forms. So Date gets six operators, Text eight and Boolean two.
QStringList SearchCatalogue::operators(SearchFieldType type)
{
    QStringList ops{QStringLiteral("="), QStringLiteral("<>")};
    if (type != SearchFieldType::Boolean)
        ops << QStringLiteral(">") << QStringLiteral("<") << QStringLiteral(">=")
            << QStringLiteral("<=");
    if (type == SearchFieldType::Text)
        ops << QStringLiteral("Like *N") << QStringLiteral("Like N*");
    return ops;
}
