// Figures of the table-window framework on the member window: opening over many members,
// moving row by row (each move reads the member's first bookings for the grid; the last run
// has members with 10,000 bookings each), Refresh, and saving one changed field, with the
// bare reads of a move beside them.
#include "TestDatabase.h"
#include "bookings/ui/frmMember.h"
#include "data/Connection.h"
#include "data/Statement.h"
#include "data/Transaction.h"
#include "operators/CurrentOperator.h"
#include "platform/Prompter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <algorithm>
#include <cstdio>

namespace {
void fill(Connection& db, int members, int bookingsPerMember)
{
    Transaction t(db);
    for (int m = 1; m <= members; ++m) {
        db.execute(QStringLiteral("INSERT INTO Member (MName, MemIC, MPhone, MEmail, MaxUsage, "
                                  "MEDate) VALUES (?, ?, '012-3456789', 'm@cafe.my', 20, 40000)"),
                   {QStringLiteral("Member %1").arg(m),
                    QStringLiteral("%1-12-3456").arg(m % 1000000, 6, 10, QLatin1Char('0'))});
        for (int b = 0; b < bookingsPerMember; ++b)
            db.execute(QStringLiteral("INSERT INTO Booking (ComNo, MemNo, CustIC, BDate, BDur) "
                                      "VALUES (?, ?, '000000-00-0000', ?, 60)"),
                       {b % 20 + 1, m, 39000 + b});
    }
    t.commit();
}

double ms(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    LogPrompter prompter;
    Prompter::setInstance(&prompter);
    CurrentOpCode = 0;
    // The last: members with a long history, read a page at a time as the grid shows it.
    for (const auto& [members, perMember] :
         {std::pair{1000, 5}, std::pair{10000, 5}, std::pair{12, 10000}}) {
        TestDatabase fx;
        fill(fx.db(), members, perMember);

        QElapsedTimer t;
        t.start();
        auto* f = new frmMember;
        const double load = ms(t);
        // A second window: the shared connection of the settings reads is open by now.
        t.restart();
        delete new frmMember;
        const double second = ms(t);

        const int moves = std::min(1000, members - 1);
        double worst = 0;
        t.restart();
        for (int i = 0; i < moves; ++i) {
            QElapsedTimer one;
            one.start();
            f->cmdNext_Click();
            worst = std::max(worst, ms(one));
        }
        const double perMove = ms(t) / moves;
        // The bare reads of a move on the same file: the member's row, its bookings' keys in
        // order and the first page of them.
        t.restart();
        for (int m = 1; m <= moves; ++m) {
            Statement row(fx.db(), QStringLiteral("SELECT * FROM Member WHERE MemNo=?"));
            row.bind(1, m);
            while (row.step())
                row.value(0);
            Statement keys(fx.db(), QStringLiteral("SELECT BookNo FROM Booking WHERE MemNo=? "
                                                   "ORDER BY BookNo"));
            keys.bind(1, m);
            while (keys.step())
                keys.value(0);
            Statement page(fx.db(), QStringLiteral("SELECT * FROM Booking WHERE MemNo=? ORDER BY "
                                                   "BookNo LIMIT 100"));
            page.bind(1, m);
            while (page.step())
                for (int c = 0; c < page.columnCount(); ++c)
                    page.value(c);
        }
        const double bareMove = ms(t) / moves;

        t.restart();
        f->cmdRefresh_Click();
        const double refresh = ms(t);

        t.restart();
        const int saves = 100;
        for (int i = 0; i < saves; ++i) {
            f->cmdEdit_Click();
            f->findChild<QLineEdit*>(QStringLiteral("Text1_0"))
                ->setText(QStringLiteral("N%1").arg(i));
            f->cmdUpdate_Click();
        }
        const double perSave = ms(t) / saves;

        std::printf("%6d members, %6d bookings: open %.1f ms (second window %.1f ms), move %.3f "
                    "ms (worst %.1f ms; bare row, history keys and first page %.3f ms), refresh "
                    "%.1f ms, edit+update %.3f ms\n",
                    members, members * perMember, load, second, perMove, worst, bareMove, refresh,
                    perSave);
        delete f;
    }
    Prompter::setInstance(nullptr);
    return 0;
}
