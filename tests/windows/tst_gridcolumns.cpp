#include "windows/GridColumns.h"

#include <QAbstractItemDelegate>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QtTest>

class TestGridColumns : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A fitted column is as wide as its grid draws the widest value: the room the item
    // delegate asks for, and the grid line the view takes off each cell. A column narrower
    // than that cuts its value short ("000000-00-00...").
    void columnHoldsItsWidestValue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("identity card") << QStringLiteral("000000-00-0000");
        QTest::newRow("date") << QStringLiteral("19-02-2026");
        QTest::newRow("name") << QStringLiteral("Siti Aminah binti Abdullah");
        QTest::newRow("address") << QStringLiteral("12 Lorong Maju, Petaling Jaya");
    }
    void columnHoldsItsWidestValue()
    {
        QFETCH(QString, text);
        QStandardItemModel model(3, 2);
        model.setHorizontalHeaderLabels({QStringLiteral("ID"), QStringLiteral("V")});
        for (int r = 0; r < 3; ++r) {
            model.setItem(r, 0, new QStandardItem(QString::number(r + 1)));
            model.setItem(r, 1, new QStandardItem(r == 1 ? text : QStringLiteral("x")));
        }
        for (const bool grid : {true, false}) {
            QTableView view;
            view.setShowGrid(grid);
            view.setModel(&model);
            FitColumnsToContents(&view);
            QStyleOptionViewItem option;
            option.initFrom(&view);
            option.font = view.font();
            option.fontMetrics = view.fontMetrics();
            const QSize needed = view.itemDelegate()->sizeHint(option, model.index(1, 1));
            QVERIFY2(view.columnWidth(1) >= needed.width() + (grid ? 1 : 0),
                     qPrintable(QStringLiteral("%1 < %2")
                                    .arg(view.columnWidth(1))
                                    .arg(needed.width() + (grid ? 1 : 0))));
        }
    }
};

QTEST_MAIN(TestGridColumns)
#include "tst_gridcolumns.moc"
