/*
 * Qt Test cases for frmVendor. Before each case, init creates a fresh TestDatabase and
 * ScriptedPrompter and logs in as kSupervisorCode, and cleanup removes them afterwards. Rows go
 * straight into the Vendor, Hardware and Software tables through db() before the window is built,
 * so the window loads them. Results are read back from widgets found by object name and from the
 * table through stored(). Errors are the texts of prompts titled "Error Result". The cases cover
 * how a stored phone is split into area and number boxes and joined back, which keys the phone
 * boxes take, and how the two grids follow the shown vendor.
 */
#include "ScriptedPrompter.h"
#include "TestDatabase.h"
#include "data/Connection.h"
#include "inventory/ui/frmVendor.h"
#include "operators/CurrentOperator.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QtTest>

// The vendor window: three phone numbers in area and number boxes, and the hardware and
// software bought from the shown vendor.
class TestVendor : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> m_fx;
    // Records the prompts shown during a case, so errors() can read their texts back.
    std::unique_ptr<ScriptedPrompter> m_prompts;

    Connection& db() { return m_fx->db(); }
    // Finds line edit i by its object name Text1_<i>. In these cases 0 holds the vendor name, 3 to
    // 8 hold the three phones as area and number pairs, and 9 takes free text.
    static QLineEdit* box(QWidget& w, int i)
    {
        return w.findChild<QLineEdit*>(QStringLiteral("Text1_%1").arg(i));
    }
    static QTableView* grid(QWidget& w, const char* name) { return w.findChild<QTableView*>(name); }
    QStringList errors() const { return m_prompts->textsTitled(QStringLiteral("Error Result")); }
    // Inserts a Vendor row with null phones where none is given and returns the last insert row
    // id, which stored() uses as VenNo. phonesJoined expects this first add to be 1 and a saved
    // new vendor to be 2.
    int addVendor(const QString& name, const QVariant& phone1 = {}, const QVariant& phone2 = {},
                  const QVariant& fax = {})
    {
        db().execute("INSERT INTO Vendor (VName,VPhone1,VPhone2,VFax) VALUES (?,?,?,?)",
                     {name, phone1, phone2, fax});
        return int(db().lastInsertRowId());
    }
    // Reads one column of one vendor from the table rather than the window. The column name is
    // pasted into the SQL, so only the literal names used in these cases are passed.
    QVariant stored(const char* column, int venNo)
    {
        return db().scalar(
            QStringLiteral("SELECT %1 FROM Vendor WHERE VenNo=?").arg(QLatin1String(column)),
            {venNo});
    }

private Q_SLOTS:
    void init()
    {
        m_fx = std::make_unique<TestDatabase>();
        m_prompts = std::make_unique<ScriptedPrompter>();
        CurrentOpCode = kSupervisorCode;
    }
    // The prompter is destroyed before the database, the reverse of init. The login is reset so
    // that no later case inherits it.
    void cleanup()
    {
        m_prompts.reset();
        m_fx.reset();
        CurrentOpCode = kNobodyLoggedIn;
    }

    // The area box shows the stored text before its first hyphen, and the number box shows
    // everything after it, including any further hyphens. So "03-555-12" shows "03" and "555-12".
    // A text with no hyphen is all number, and null shows two empty boxes.
    void phonesShownAndKept_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("area");
        QTest::addColumn<QString>("number");
        QTest::newRow("area and number") << QVariant("03-555") << "03"
                                         << "555";
        QTest::newRow("no area") << QVariant("-555") << ""
                                 << "555";
        QTest::newRow("a lone hyphen") << QVariant("-") << ""
                                       << "";
        QTest::newRow("no hyphen") << QVariant("0355512345") << ""
                                   << "0355512345";
        QTest::newRow("no number") << QVariant("03-") << "03"
                                   << "";
        QTest::newRow("further hyphens") << QVariant("03-555-12") << "03"
                                         << "555-12";
        QTest::newRow("null") << QVariant() << ""
                              << "";
    }
    void phonesShownAndKept()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, area);
        QFETCH(QString, number);
        // The same value goes into all three phone columns, so one row checks every pair of boxes.
        const int ven = addVendor("Acme", stored, stored, stored);
        frmVendor w;
        for (int p = 0; p < 3; ++p) {
            // Phone p uses boxes 3+2p and 4+2p, giving the pairs 3/4, 5/6 and 7/8.
            QCOMPARE(box(w, 3 + 2 * p)->text(), area);
            QCOMPARE(box(w, 4 + 2 * p)->text(), number);
        }
        // Saving the vendor with other changes keeps every phone exactly as stored.
        w.EditRec();
        box(w, 0)->setText("Acme Sdn Bhd");
        w.UpdateRec();
        QCOMPARE(errors(), QStringList());
        // Comparing with the original QVariant means "-", "03-" and null must come back unchanged,
        // even though typing their boxes afresh would join them differently. Typing an area alone
        // stores an empty text.
        for (const char* column : {"VPhone1", "VPhone2", "VFax"})
            QCOMPARE(this->stored(column, ven), stored);
        QCOMPARE(this->stored("VName", ven).toString(), QStringLiteral("Acme Sdn Bhd"));
    }

    // Both a new vendor and the shown vendor get each typed fax. The stored text is area, a hyphen
    // and number, so "" with "555" gives "-555". An area with no number stores an empty text.
    void phonesJoined_data()
    {
        QTest::addColumn<bool>("adding");
        QTest::addColumn<QString>("area");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("stored");
        for (bool adding : {false, true}) {
            const char* how = adding ? "new vendor" : "shown vendor";
            QTest::addRow("%s, area and number", how) << adding << "03"
                                                      << "555"
                                                      << "03-555";
            QTest::addRow("%s, number only", how) << adding << ""
                                                  << "555"
                                                  << "-555";
            QTest::addRow("%s, area only", how) << adding << "03"
                                                << ""
                                                << "";
        }
    }
    void phonesJoined()
    {
        QFETCH(bool, adding);
        QFETCH(QString, area);
        QFETCH(QString, number);
        QFETCH(QString, stored);
        addVendor("Acme", "09-111", "09-222", "09-333");
        frmVendor w;
        // EditRec works on vendor 1, inserted just above. AddRec starts a blank record.
        adding ? w.AddRec() : w.EditRec();
        // Only the fax is typed; a new vendor starts with every box empty.
        for (int i = 3; i <= 6; ++i)
            QCOMPARE(box(w, i)->text().isEmpty(), adding);
        // Boxes 7 and 8 are the third pair, which is saved to VFax.
        box(w, 7)->setText(area);
        box(w, 8)->setText(number);
        w.UpdateRec();
        QCOMPARE(errors(), QStringList());
        // After saving, currentKey is the key of the record shown, so the new vendor follows the
        // one inserted above.
        const int ven = w.currentKey().toInt();
        QCOMPARE(ven, adding ? 2 : 1);
        QCOMPARE(this->stored("VFax", ven).toString(), stored);
        // A new vendor's other phones stay null, which reads as an empty text. The shown vendor
        // keeps its own phones.
        QCOMPARE(this->stored("VPhone1", ven).toString(), adding ? QString() : "09-111");
        // After the save, the area box shows the stored text up to its first hyphen: "03" for
        // "03-555", and "" for "-555" or for the empty text an area alone stores.
        QCOMPARE(box(w, 7)->text(), stored.section('-', 0, 0));
    }

    void phoneBoxesTakeDigitsOnly()
    {
        addVendor("Acme");
        frmVendor w;
        w.EditRec();
        // Letters, the hyphen and the space are dropped as they are typed, so "5a-5 " leaves "55".
        // Box 9 applies no such filter.
        QTest::keyClicks(box(w, 4), "5a-5 ");
        QCOMPARE(box(w, 4)->text(), QStringLiteral("55"));
        QTest::keyClicks(box(w, 9), "sales@acme.example");
        QCOMPARE(box(w, 9)->text(), QStringLiteral("sales@acme.example"));
    }

    void gridsFollowTheCurrentVendor()
    {
        const int acme = addVendor("Acme");
        const int beta = addVendor("Beta");
        // Acme gets three hardware rows and no software, and Beta gets one of each, so moving
        // between them changes both grid counts.
        for (int i = 0; i < 3; ++i)
            db().execute("INSERT INTO Hardware (HName,HVNo) VALUES ('part',?)", {acme});
        db().execute("INSERT INTO Software (SName,SVNo) VALUES ('title',?)", {beta});
        db().execute("INSERT INTO Hardware (HName,HVNo) VALUES ('part',?)", {beta});
        frmVendor w;
        // As the row counts below show, grdDataGrid lists hardware and DataGrid1 lists software.
        QTableView* hardware = grid(w, "grdDataGrid");
        QTableView* software = grid(w, "DataGrid1");
        QCOMPARE(hardware->model()->rowCount(), 3);
        QCOMPARE(software->model()->rowCount(), 0);
        QCOMPARE(hardware->model()->headerData(7, Qt::Horizontal).toString(),
                 QStringLiteral("Warranty Expiry Date"));
        // Acme is shown first, and cmdNext moves to Beta.
        w.cmdNext_Click();
        QCOMPARE(hardware->model()->rowCount(), 1);
        QCOMPARE(software->model()->rowCount(), 1);
        QCOMPARE(software->model()->headerData(3, Qt::Horizontal).toString(),
                 QStringLiteral("License"));
        // Adding shows both grids empty; a new vendor has nothing bought yet.
        w.AddRec();
        QCOMPARE(hardware->model()->rowCount(), 0);
        QCOMPARE(software->model()->rowCount(), 0);
        // The saved empty vendor becomes the third record, and it still lists no hardware.
        w.UpdateRec();
        QCOMPARE(w.statusText(), QStringLiteral("Record: 3"));
        QCOMPARE(hardware->model()->rowCount(), 0);
        // Software saved elsewhere shows after Refresh, on the same row.
        w.cmdFirst_Click();
        // This row is written after the window has loaded Acme's grids, so it can show only after
        // a requery.
        db().execute("INSERT INTO Software (SName,SVNo) VALUES ('later',?)", {acme});
        w.RefreshRec();
        QCOMPARE(w.statusText(), QStringLiteral("Record: 1"));
        QCOMPARE(software->model()->rowCount(), 1);
    }
};

// QTEST_MAIN builds the application and runs each private slot as a case. The moc include supplies
// the Q_OBJECT code for a class declared in a .cpp file.
QTEST_MAIN(TestVendor)
#include "tst_vendor.moc"
