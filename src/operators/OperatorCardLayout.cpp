/*
 * Fills the five value rows of an operator's card and picks the tops of the rows below the name. A
 * name longer than 20 characters spills into a second row, and the screen-name and contact rows
 * then sit one row lower.
 */
#include "operators/OperatorCardLayout.h"

#include "bookings/CardText.h"

using namespace OperatorCard;

OperatorCardFace LayOperatorCard(const OperatorCardValues& v)
{
    OperatorCardFace face;
    face.values[0] = CardRow(CardIdText(v.OptrID), 1, 20);
    face.idColour = CardIdColour(v.OptrIDColor);
    const QString name = CardText(v.OptrName);
    face.values[1] = CardRow(name, 1, 20);
    face.secondNameRow = name.size() > 20;
    // For example, a 25-character name puts its characters from position 21 on into row 2, and the
    // screen-name row moves from 1590 down to 1920.
    if (face.secondNameRow) {
        face.values[2] = CardRow(name, 21, 20);
        face.screenNameTop = face.loginTop = kScreenNameTop;
        face.contactTop = face.contactValueTop = kContactTop;
    } else {
        face.screenNameTop = face.loginTop = kSecondRowTop;
        face.contactTop = face.contactValueTop = kScreenNameTop;
    }
    face.values[3] = CardRow(CardText(v.OptrLogName), 1, 20);
    face.values[4] = CardRow(CardText(v.OptrCon), 1, 25);
    return face;
}
