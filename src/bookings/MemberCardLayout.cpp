/*
 * Fills a MemberCardFace for either card kind. The id row and its colour are shared by both. The
 * membership card splits the name over up to two 20-character rows, and the prepaid card shows the
 * position number and an amount with the currency.
 */
#include "bookings/MemberCardLayout.h"

#include "bookings/CardText.h"
#include "data/Codecs.h"

using namespace MemberCard;

QString PrepaidNumber(const QVariant& position)
{
    bool ok = false;
    const qlonglong n = position.toLongLong(&ok);
    // A null or non-numeric position gives "".
    if (position.isNull() || !ok)
        return {};
    return QStringLiteral("PE%1").arg(n, 10, 10, QLatin1Char('0'));
}

MemberCardFace LayMemberCard(MemberCardKind kind, const MemberCardValues& v,
                             const QString& currency)
{
    MemberCardFace face;
    const QString id = CardIdText(v.MemID);
    face.values[0] = CardRow(id, 1, 20);
    face.idColour = CardIdColour(v.MemIDColor);
    if (kind == MemberCardKind::Membership) {
        face.captions = {QStringLiteral("Mem. ID:"), QStringLiteral("Mem. Name:"),
                         QStringLiteral("Contact:")};
        const QString name = CardText(v.MemName);
        face.values[1] = CardRow(name, 1, 20);
        // Example: a 25-character name fills row one with characters 1 to 20 and row two with 21
        // to 25, and the third row moves down to kThirdRowTop; 20 characters or fewer keep it at
        // kSecondNameRowTop.
        face.secondNameRow = name.size() > 20;
        if (face.secondNameRow)
            face.values[2] = CardRow(name, 21, 20);
        face.thirdRowTop = face.secondNameRow ? kThirdRowTop : kSecondNameRowTop;
        // The contact is cut to its first 25 characters.
        face.values[3] = CardRow(CardText(v.MemCon), 1, 25);
        face.titleLeft = kTitleLeft;
        face.ruleEnd = kRuleEnd;
        face.photoFrame = true;
    } else {
        face.captions = {QStringLiteral("Prep. ID:"), QStringLiteral("Prep. #:"),
                         QStringLiteral("Amount:")};
        face.values[1] = PrepaidNumber(v.TotalMem);
        face.secondNameRow = false;
        face.thirdRowTop = kSecondNameRowTop;
        bool ok = false;
        const double amount = v.MemUsg.toDouble(&ok);
        // An amount that is null or no number leaves values[3] empty; values[2] stays empty on
        // this card.
        if (!v.MemUsg.isNull() && ok)
            face.values[3] = currency + QLatin1Char(' ') + FormatMoney(amount);
        face.titleLeft = kPrepaidTitleLeft;
        // kPrepaidRuleEnd works out to 60 + 4785 - 30 = 4815, and kPrepaidTitleLeft to (4785 -
        // 3270) / 2 = 757.
        face.ruleEnd = kPrepaidRuleEnd;
        face.photoFrame = false;
    }
    return face;
}
