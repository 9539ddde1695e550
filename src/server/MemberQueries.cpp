/*
 * Answers three station requests about a member, each given by member number: reading the member's
 * password, storing a new one and reading the bonus points. Each parses the number, runs one query
 * on the shared connection and turns every database failure into a reported error and a fallback
 * answer (kNoPass, false or 0), so nothing is thrown to the caller.
 */
#include "data/Connection.h"
#include "data/Database.h"
#include "data/DbError.h"
#include "data/Statement.h"
#include "server/ServerErrors.h"
#include "server/Sessions.h"
#include "server/StationFrame.h"

namespace {
const QString kNoPass = QStringLiteral("?%");
}

QString GetMemberPass(const QString& msg)
{
    QString f1, f2, f3, f4;
    SplitFields(msg, f1, f2, f3, f4);
    // A first field that is not a whole number answers kNoPass without touching the database.
    const auto memNo = ParseWholeNumber(f1);
    if (!memNo)
        return kNoPass;
    try {
        Statement& st =
            SharedConnection().cached(QStringLiteral("SELECT MPass FROM Member WHERE MemNo=?"));
        st.bind(1, *memNo);
        QVariant pass;
        const bool found = st.step();
        if (found)
            pass = st.value(0);
        // The value is copied out before the reset, so the cached statement is left ready for its
        // next use on every path below.
        st.reset();
        if (!found)
            return kNoPass;
        // A member whose password is NULL counts as a failure: the DbError is caught below,
        // reported, and kNoPass is sent.
        if (pass.isNull())
            throw DbError(QStringLiteral("Invalid use of Null"));
        return pass.toString();
    } catch (const DbError& e) {
        ReportServerError(e.text(), false);
        return kNoPass;
    }
}

bool SetMemberPass(const QString& msg)
{
    QString f1, f2, f3, f4;
    SplitFields(msg, f1, f2, f3, f4);
    const auto memNo = ParseWholeNumber(f1);
    if (!memNo)
        return false;
    try {
        // True only when a row changed, so an unknown member number gives false; the second field
        // is stored as it came.
        return SharedConnection().execute(QStringLiteral("UPDATE Member SET MPass=? WHERE MemNo=?"),
                                          {f2, *memNo}) > 0;
    } catch (const DbError& e) {
        ReportServerError(e.text(), false);
        return false;
    }
}

int GetBonusPoint(const QString& msg)
{
    const auto memNo = ParseWholeNumber(msg);
    if (!memNo)
        return 0;
    try {
        const QVariant v = SharedConnection().scalar(
            QStringLiteral("SELECT BonusPoint FROM Member WHERE MemNo=?"), {*memNo});
        // No row gives an invalid QVariant and 0 points, while a NULL column is reported as an
        // error.
        if (!v.isValid())
            return 0;
        if (v.isNull())
            throw DbError(QStringLiteral("Invalid use of Null"));
        return v.toInt();
    } catch (const DbError& e) {
        ReportServerError(e.text(), false);
        return 0;
    }
}
