#pragma once

#include <QString>
#include <QVariant>
#include <array>

// The membership card and the prepaid card of one member: which texts stand where. Places
// are in twips inside the card.
enum class MemberCardKind
{
    Membership,
    Prepaid
};

// What the print command passed from the member window.
struct MemberCardValues
{
    QVariant MemID;
    bool MemIDColor = false;
    QVariant MemName;
    QVariant MemCon;
    QVariant MemUsg;
    QVariant TotalMem;
};

struct MemberCardFace
{
    std::array<QString, 3> captions; // Label1(0)..Label1(2)
    std::array<QString, 4> values;   // Label2(0)..Label2(3)
    unsigned idColour = 0;           // behind Label2(0), 0xRRGGBB
    bool secondNameRow = false;      // Label2(2) shown
    int thirdRowTop = 0;             // Label1(2) and Label2(3)
    int titleLeft = 0;               // the title box
    int ruleEnd = 0;                 // the right end of the rule under the title
    bool photoFrame = false;
};

namespace MemberCard {
constexpr int kTitleLeft = 30;
constexpr int kRuleEnd = 3315;
constexpr int kThirdRowTop = 2175;
constexpr int kSecondNameRowTop = 1830;
constexpr int kCardWidth = 4785;
constexpr int kTitleWidth = 3270;
// The prepaid card's rule runs to the card's right edge (its place in the window, less 30).
constexpr int kCardLeftInWindow = 60;
constexpr int kPrepaidRuleEnd = kCardLeftInWindow + kCardWidth - 30;
constexpr int kPrepaidTitleLeft = (kCardWidth - kTitleWidth) / 2;
} // namespace MemberCard

// The face of the card of the given kind; currency is the symbol the amount is shown with.
MemberCardFace LayMemberCard(MemberCardKind kind, const MemberCardValues& values,
                             const QString& currency);

// "PE" and the number with at least ten digits (5 gives PE0000000005); "" for no number.
QString PrepaidNumber(const QVariant& position);
