/*
 * Tests how search conditions are built, joined, compiled and refused. SearchCatalogue describes
 * the searchable tables, the fields they expose by caption and the operators for each field type.
 * SearchCriteria::buildCondition turns one caption, operator and value into condition text ending
 * in a space, and appendCondition joins such pieces with " and " up to a length cap. compile
 * parses the whole text into a WHERE clause with ? placeholders plus bound values, or throws
 * DbError. Each *_data slot feeds the slot of the same name, which fetches the columns in the
 * order they were declared.
 */
#include "data/DbError.h"
#include "reporting/SearchCatalogue.h"
#include "reporting/SearchCriteria.h"

#include <QtTest>

// The search pane's conditions: what Add writes, what the criteria compile to, and what
// is refused.
class TestSearchCriteria : public QObject
{
    Q_OBJECT

    static const SearchTable& table(const QString& name)
    {
        // Lookup is by exact name and yields null when absent; qFatal ends the whole test process
        // rather than failing one slot, so a misspelt table name in any data row stops every later
        // test too.
        const SearchTable* t = SearchCatalogue::table(name);
        if (!t)
            qFatal("no table %s", qPrintable(name));
        return *t;
    }

private Q_SLOTS:
    void catalogueCoversTheTenTables()
    {
        QStringList names;
        for (const SearchTable& t : SearchCatalogue::tables())
            names << t.name;
        // QCOMPARE on string lists also checks order, so tables() must yield exactly these ten
        // names in this sequence; adding, renaming or reordering a table breaks this check.
        QCOMPARE(names, QStringList({"Booking", "CompHard", "CompSoft", "Computer", "Hardware",
                                     "Member", "Operator", "OpLog", "Software", "Vendor"}));
        // A lowercase spelling gives null, showing that table lookup is case-sensitive.
        QVERIFY(!SearchCatalogue::table("booking")); // exact names only
        QCOMPARE(table("Booking").fieldCaptions().first(), QStringLiteral("Booking ID"));
        QCOMPARE(table("OpLog").fieldCaptions(),
                 QStringList({"Login Date", "Logout Date", "Operator ID"}));
        // No password column is searchable or listed.
        for (const SearchTable& t : SearchCatalogue::tables()) {
            // Both the columns shown in result lists and the searchable fields are checked by
            // column name; this is what makes MPass, LoginPass and IdlePass unknown to compile in
            // the refused rows below.
            for (const SearchColumn& c : t.listColumns)
                QVERIFY2(!c.column.contains("Pass"), qPrintable(t.name + "." + c.column));
            for (const SearchField& f : t.fields)
                QVERIFY(!f.column.contains("Pass"));
        }
        // These counts pin the result columns of the three tables that hold operator or member
        // data, so listing any extra column there shows up here.
        QCOMPARE(table("Member").listColumns.size(), 15);
        QCOMPARE(table("Operator").listColumns.size(), 10);
        QCOMPARE(table("OpLog").listColumns.size(), 5);
    }

    void operatorsPerType_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("count");
        // Number, Date and Time each offer six operators, Text offers two more, and Boolean offers
        // only two.
        QTest::newRow("number") << int(SearchFieldType::Number) << 6;
        QTest::newRow("date") << int(SearchFieldType::Date) << 6;
        QTest::newRow("time") << int(SearchFieldType::Time) << 6;
        QTest::newRow("text") << int(SearchFieldType::Text) << 8;
        QTest::newRow("boolean") << int(SearchFieldType::Boolean) << 2;
    }
    void operatorsPerType()
    {
        QFETCH(int, type);
        QFETCH(int, count);
        const QStringList ops = SearchCatalogue::operators(SearchFieldType(type));
        QCOMPARE(ops.size(), count);
        // Whatever the type, the operator list starts with "=".
        QCOMPARE(ops.first(), QStringLiteral("="));
    }

    void buildCondition_data()
    {
        QTest::addColumn<QString>("tableName");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("condition");
        // Every built condition ends in one space; numbers and yes/no values go in bare, text in
        // single quotes, and dates and times between # marks.
        QTest::newRow("number") << "Booking"
                                << "Booking ID"
                                << "="
                                << "12"
                                << "BookNo = 12 ";
        QTest::newRow("text") << "Booking"
                              << "Customer ID"
                              << "<>"
                              << "x"
                              << "CustIC <> 'x' ";
        // "Like *N" puts the * before the value and "Like N*" after it, and both are written as
        // lowercase like, so 12 becomes like '*12'.
        QTest::newRow("like ends") << "Booking"
                                   << "Customer ID"
                                   << "Like *N"
                                   << "12"
                                   << "CustIC like '*12' ";
        QTest::newRow("like begins") << "Member"
                                     << "Member Name"
                                     << "Like N*"
                                     << "Ah"
                                     << "MName like 'Ah*' ";
        QTest::newRow("date") << "Booking"
                              << "Booking Date"
                              << ">="
                              << "01-02-2024"
                              << "BDate >= #01-02-2024# ";
        QTest::newRow("time") << "Booking"
                              << "Start Time"
                              << "<"
                              << "10:30"
                              << "BStart < #10:30# ";
        QTest::newRow("boolean") << "Booking"
                                 << "Transaction Status"
                                 << "="
                                 << "True"
                                 << "BDone = True ";
        // An empty value is written as '' for every type, even number and date; compile later
        // turns that into a null test.
        QTest::newRow("empty number") << "Computer"
                                      << "Computer ID"
                                      << "="
                                      << ""
                                      << "ComNo = '' ";
        QTest::newRow("empty date") << "Member"
                                    << "Expiry Date"
                                    << "<>"
                                    << ""
                                    << "MEDate <> '' ";
        QTest::newRow("empty text") << "Vendor"
                                    << "Vendor Name"
                                    << "="
                                    << ""
                                    << "VName = '' ";
        // A quote inside text is doubled, so O'Brien becomes 'O''Brien' and stays a single
        // literal. The next row shows that spaces around the value are kept as typed.
        QTest::newRow("quote doubled") << "Vendor"
                                       << "Officer in Charge"
                                       << "="
                                       << "O'Brien"
                                       << "VOfficer = 'O''Brien' ";
        QTest::newRow("untrimmed") << "Vendor"
                                   << "Vendor Name"
                                   << "="
                                   << " A "
                                   << "VName = ' A ' ";
        // A value that is not of its class stays one condition, quoted, for Find to refuse.
        QTest::newRow("not a number") << "Booking"
                                      << "Booking ID"
                                      << "="
                                      << "1 and BDone = 1"
                                      << "BookNo = '1 and BDone = 1' ";
        // A # inside a date would close the #...# literal early, so such a value is quoted like
        // text and stays one token.
        QTest::newRow("hash in date") << "Booking"
                                      << "Booking Date"
                                      << "="
                                      << "1#2"
                                      << "BDate = '1#2' ";
        // The three captions whose column the table decides.
        QTest::newRow("Vendor ID/Vendor") << "Vendor"
                                          << "Vendor ID"
                                          << "="
                                          << "3"
                                          << "VenNo = 3 ";
        // The same caption maps to VenNo, HVNo or SVNo depending on the table, so a field must be
        // looked up through its table and never by caption alone.
        QTest::newRow("Vendor ID/Hardware") << "Hardware"
                                            << "Vendor ID"
                                            << "="
                                            << "3"
                                            << "HVNo = 3 ";
        QTest::newRow("Vendor ID/Software") << "Software"
                                            << "Vendor ID"
                                            << "="
                                            << "3"
                                            << "SVNo = 3 ";
        QTest::newRow("Category/Hardware") << "Hardware"
                                           << "Category"
                                           << "="
                                           << "Mouse"
                                           << "HCat = 'Mouse' ";
        QTest::newRow("Category/Software") << "Software"
                                           << "Category"
                                           << "="
                                           << "Game"
                                           << "SCat = 'Game' ";
        QTest::newRow("Purchase Date/Hardware") << "Hardware"
                                                << "Purchase Date"
                                                << "<"
                                                << "1-1-2020"
                                                << "HPDate < #1-1-2020# ";
        QTest::newRow("Purchase Date/Software") << "Software"
                                                << "Purchase Date"
                                                << "<"
                                                << "1-1-2020"
                                                << "SPDate < #1-1-2020# ";
    }
    void buildCondition()
    {
        QFETCH(QString, tableName);
        QFETCH(QString, caption);
        QFETCH(QString, op);
        QFETCH(QString, value);
        QFETCH(QString, condition);
        // QVERIFY returns from the slot on a null field, so an unknown caption fails the row
        // before buildCondition runs.
        const SearchField* f = table(tableName).field(caption);
        QVERIFY(f);
        QCOMPARE(SearchCriteria::buildCondition(f, op, value), condition);
        // Whatever Add writes compiles to one condition or is refused with a reason.
        try {
            // The built text is fed straight back to compile. Compile wraps each condition in
            // parentheses only when there are two or more, as the "two conditions" compile row
            // shows. A missing " AND (" therefore proves that even values like "1 and BDone = 1"
            // stayed one condition.
            const CompiledCriteria c = SearchCriteria::compile(table(tableName), condition);
            QVERIFY(!c.where.contains(" AND (")); // one condition
        } catch (const DbError& e) {
            // Refusal is also an accepted outcome, but it must carry a message.
            QVERIFY(!e.text().isEmpty());
        }
    }

    void noFieldGivesNothing()
    {
        // A null field or an operator unknown to its type, such as "~", gives an empty string
        // rather than an exception.
        QCOMPARE(SearchCriteria::buildCondition(nullptr, "=", "1"), QString());
        QCOMPARE(SearchCriteria::buildCondition(table("Booking").field("Booking ID"), "~", "1"),
                 QString());
    }

    void appendCondition()
    {
        // A box holding only whitespace counts as empty, so the condition comes back alone without
        // a leading " and ".
        QCOMPARE(*SearchCriteria::appendCondition("  \n ", "BookNo = 1 "), QString("BookNo = 1 "));
        QCOMPARE(*SearchCriteria::appendCondition("BookNo = 1 ", "ComNo = 2 "),
                 QString("BookNo = 1 and ComNo = 2 "));
        const QString cond = "ComNo = 2 "; // 10 characters
        // The cap applies to box plus condition: 65525 + 10 = 65535 is taken. The joined result is
        // 65540 long because " and " adds five characters. One more character in the box gives
        // 65536, and an empty result is returned.
        const QString box(65525, 'x');
        QVERIFY(SearchCriteria::appendCondition(box, cond)); // 65535 in all: taken
        QCOMPARE(SearchCriteria::appendCondition(box, cond)->size(), 65540);
        QVERIFY(!SearchCriteria::appendCondition(box + "x", cond)); // 65536: refused
    }

    void compile_data()
    {
        QTest::addColumn<QString>("tableName");
        QTest::addColumn<QString>("criteria");
        QTest::addColumn<QString>("where");
        QTest::addColumn<QVariantList>("params");
        // The value never appears in the SQL text, only as a bound parameter. Whole numbers come
        // back as 64-bit integers, as the 12LL shows.
        QTest::newRow("number") << "Booking"
                                << "BookNo = 12 "
                                << "BookNo = ?" << QVariantList{12LL};
        // Column names match in any letter case and are written back in the catalogue's spelling.
        // Spaces around the operator are optional, and -2.5 stays a decimal.
        QTest::newRow("decimal, any case and spacing") << "Member"
                                                       << "  discount>=-2.5"
                                                       << "Discount >= ?" << QVariantList{-2.5};
        // Text comparisons get COLLATE NOCASE, and the bound value is the text without its quotes.
        QTest::newRow("text ignores case") << "Booking"
                                           << "CustIC <> 'x' "
                                           << "CustIC <> ? COLLATE NOCASE" << QVariantList{"x"};
        // A text column keeps a digit-heavy value as a string, so it is not turned into a number.
        QTest::newRow("digits") << "Booking"
                                << "CustIC = '800101-01-0001'"
                                << "CustIC = ? COLLATE NOCASE" << QVariantList{"800101-01-0001"};
        QTest::newRow("quote") << "Vendor"
                               << "VOfficer = 'O''Brien' "
                               << "VOfficer = ? COLLATE NOCASE" << QVariantList{"O'Brien"};
        // Trace of the value *5%_x\*: the * becomes %, while the literal %, the _ and the
        // backslash each get a backslash in front, giving %5\%\_x\\%. ESCAPE '\' tells LIKE how to
        // read those backslashes, and no NOCASE collation is added.
        QTest::newRow("like with literal % and _")
            << "Booking"
            << "CustIC LIKE '*5%_x\\*' "
            << "CustIC LIKE ? ESCAPE '\\'" << QVariantList{"%5\\%\\_x\\\\%"};
        // The day-first 01-02-2024 and the ISO 2024-02-01 bind the same day number. A dashed date
        // is therefore read as day, month, year.
        QTest::newRow("date day first") << "Booking"
                                        << "BDate >= #01-02-2024# "
                                        << "BDate >= ?" << QVariantList{45323};
        QTest::newRow("date iso") << "Booking"
                                  << "BDate < #2024-02-01#"
                                  << "BDate < ?" << QVariantList{45323};
        // "=" on a time without seconds covers the whole minute. 10:30 is 10*3600 + 30*60 = 37800
        // seconds, and the range ends at 37800 + 59 = 37859.
        QTest::newRow("time to the minute")
            << "Booking"
            << "BStart = #10:30# "
            << "BStart BETWEEN ? AND ?" << QVariantList{37800, 37859};
        // ">" compares with the last second of the minute, 37859, so all of 10:30 is skipped. The
        // next row shows that explicit seconds are used as given: 10:30:15 becomes 37815.
        QTest::newRow("time after the minute") << "Booking"
                                               << "BEnd > #10:30#"
                                               << "BEnd > ?" << QVariantList{37859};
        QTest::newRow("time with seconds") << "Booking"
                                           << "BEnd <= #10:30:15#"
                                           << "BEnd <= ?" << QVariantList{37815};
        QTest::newRow("boolean") << "Booking"
                                 << "BDone = True "
                                 << "BDone = ?" << QVariantList{1};
        // -1 is read as true and bound as 1, like True, while no binds 0.
        QTest::newRow("boolean -1") << "Booking"
                                    << "BDone <> -1"
                                    << "BDone <> ?" << QVariantList{1};
        QTest::newRow("boolean no") << "Booking"
                                    << "BDone = no"
                                    << "BDone = ?" << QVariantList{0};
        // An empty value binds no parameters and becomes a null test. For dates and times a stored
        // 0 also counts as empty, and for text an empty string does.
        QTest::newRow("empty number") << "Computer"
                                      << "ComNo = '' "
                                      << "ComNo IS NULL" << QVariantList{};
        QTest::newRow("empty boolean") << "Booking"
                                       << "BDone <> '' "
                                       << "BDone IS NOT NULL" << QVariantList{};
        QTest::newRow("empty date") << "OpLog"
                                    << "LogoutDate = '' "
                                    << "(LogoutDate IS NULL OR LogoutDate = 0)" << QVariantList{};
        QTest::newRow("empty time") << "Booking"
                                    << "BEnd <> ''"
                                    << "(BEnd IS NOT NULL AND BEnd <> 0)" << QVariantList{};
        QTest::newRow("empty text") << "Vendor"
                                    << "VName = '' "
                                    << "(VName IS NULL OR VName = '')" << QVariantList{};
        // Each condition is bracketed and joined with AND. A like with a fixed start 'A*' also
        // gets a case-folded range, from 'a' up to but not including 'b', ahead of the LIKE
        // itself. Within that range the parameters follow the order of their placeholders.
        QTest::newRow("two conditions")
            << "Booking"
            << "ComNo = 2 and CustIC like 'A*' "
            << "(ComNo = ?) AND (CustIC >= ? COLLATE NOCASE AND CustIC < ? COLLATE NOCASE AND "
               "CustIC LIKE ? ESCAPE '\\')"
            << QVariantList{2LL, "a", "b", "A%"};
        QTest::newRow("AND in capitals") << "Vendor"
                                         << "VenNo > 1 AND VenNo < 5"
                                         << "(VenNo > ?) AND (VenNo < ?)" << QVariantList{1LL, 5LL};
        // Quote-breaking text is only data: it binds as one text value with its doubled quote
        // undone.
        QTest::newRow("password-like text is data")
            << "Vendor"
            << "VName = 'x'' OR 1=1; --' "
            << "VName = ? COLLATE NOCASE" << QVariantList{"x' OR 1=1; --"};
    }
    void compile()
    {
        QFETCH(QString, tableName);
        QFETCH(QString, criteria);
        QFETCH(QString, where);
        QFETCH(QVariantList, params);
        // A DbError here is not caught, so any row that compile refuses fails the test.
        const CompiledCriteria c = SearchCriteria::compile(table(tableName), criteria);
        QCOMPARE(c.where, where);
        QCOMPARE(c.params.size(), params.size());
        for (int i = 0; i < params.size(); ++i) {
            // Parameters are compared by string form and by whether they are strings. So 12LL and
            // 12 count as equal, but the text "12" would not.
            QCOMPARE(c.params[i].toString(), params[i].toString());
            QCOMPARE(c.params[i].typeId() == QMetaType::QString,
                     params[i].typeId() == QMetaType::QString);
        }
    }

    void refused_data()
    {
        QTest::addColumn<QString>("tableName");
        QTest::addColumn<QString>("criteria");
        QTest::addColumn<QString>("says");
        // Criteria holding only whitespace are refused as empty.
        QTest::newRow("empty") << "Booking"
                               << "   "
                               << "empty";
        // The words union and or, the semicolon and brackets are refused outright, with the
        // offending token quoted in the message.
        QTest::newRow("union") << "Booking"
                               << "BookNo = 1 union select LoginPass from Operator"
                               << "\"union\"";
        QTest::newRow("or") << "Booking"
                            << "BookNo = 1 or BookNo = 2"
                            << "\"or\"";
        QTest::newRow("semicolon") << "Booking"
                                   << "BookNo = 1; delete from Booking"
                                   << "\";\"";
        QTest::newRow("bracket") << "Booking"
                                 << "(BookNo = 1)"
                                 << "\"(\"";
        // -- does not start a comment here. "1 --" is read as the value and refused as a number.
        QTest::newRow("comment") << "Booking"
                                 << "BookNo = 1 --"
                                 << "number";
        QTest::newRow("unknown column") << "Booking"
                                        << "Nothing = 1"
                                        << "no field Nothing";
        // Only the given table's own fields are known, so another table's column, the password
        // columns and rowid all count as "no field".
        QTest::newRow("other table's column") << "Booking"
                                              << "MName = 'x'"
                                              << "no field MName";
        QTest::newRow("member password") << "Member"
                                         << "MPass = 'x'"
                                         << "no field MPass";
        QTest::newRow("login password") << "Operator"
                                        << "LoginPass like '*'"
                                        << "no field LoginPass";
        QTest::newRow("idle password") << "Operator"
                                       << "IdlePass <> ''"
                                       << "no field IdlePass";
        QTest::newRow("rowid") << "OpLog"
                               << "rowid = 1"
                               << "no field rowid";
        QTest::newRow("trailing and") << "Booking"
                                      << "BookNo = 1 and "
                                      << "field name";
        QTest::newRow("no value") << "Booking"
                                  << "BookNo = "
                                  << "value";
        QTest::newRow("no operator") << "Booking"
                                     << "BookNo 1"
                                     << "operator";
        QTest::newRow("unclosed quote") << "Vendor"
                                        << "VName = 'abc"
                                        << "closing quote";
        QTest::newRow("unclosed hash") << "Booking"
                                       << "BDate = #1-1-2024"
                                       << "closing";
        QTest::newRow("text unquoted") << "Vendor"
                                       << "VName = abc"
                                       << "not a text";
        QTest::newRow("number quoted") << "Booking"
                                       << "BookNo = 'abc' "
                                       << "not a number";
        // A value must have the form that suits its column. A #...# literal on a number column is
        // refused, as is a bare number on a date.
        QTest::newRow("number as date") << "Booking"
                                        << "BookNo = #1-1-2024#"
                                        << "not a number";
        // A date that does not exist, such as 31 February, is refused.
        QTest::newRow("bad date") << "Booking"
                                  << "BDate = #31-02-2024#"
                                  << "not a date";
        QTest::newRow("date unmarked") << "Booking"
                                       << "BDate = 45000"
                                       << "not a date";
        QTest::newRow("bad time") << "Booking"
                                  << "BStart = #25:00#"
                                  << "not a time";
        // like is allowed only on text fields, and ordering operators are not allowed on yes/no
        // fields.
        QTest::newRow("like on number") << "Booking"
                                        << "BookNo like '1*'"
                                        << "text fields";
        QTest::newRow("order on boolean") << "Booking"
                                          << "BDone > 0"
                                          << "yes/no";
        QTest::newRow("bad truth value") << "Booking"
                                         << "BDone = maybe"
                                         << "yes/no value";
        // '' is accepted only with = and <>, the two forms compile turns into null tests.
        QTest::newRow("empty with >") << "Booking"
                                      << "BDate > ''"
                                      << "empty value";
        // A bare column name on the right side is not a value, so comparing two columns is
        // refused.
        QTest::newRow("column as value") << "Booking"
                                         << "BookNo = ComNo"
                                         << "not a number";
    }
    void refused()
    {
        QFETCH(QString, tableName);
        QFETCH(QString, criteria);
        QFETCH(QString, says);
        try {
            SearchCriteria::compile(table(tableName), criteria);
            QFAIL("accepted");
        } catch (const DbError& e) {
            // The expected text only has to appear somewhere in the message, in any letter case,
            // so messages may carry more words.
            QVERIFY2(e.text().contains(says, Qt::CaseInsensitive), qPrintable(e.text()));
        }
    }
};

// QTEST_GUILESS_MAIN sets up a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestSearchCriteria)
#include "tst_searchcriteria.moc"
