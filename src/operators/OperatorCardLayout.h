#pragma once

#include <QString>
#include <QVariant>
#include <array>

// The staff card of one operator: which texts stand where (twips inside the card). A short
// name takes one row and the rows below it move up by one.
struct OperatorCardValues
{
    QVariant OptrID;
    bool OptrIDColor = false;
    QVariant OptrName;
    QVariant OptrLogName;
    QVariant OptrCon;
};

struct OperatorCardFace
{
    std::array<QString, 5> values; // Label2(0)..Label2(4)
    unsigned idColour = 0;         // behind Label2(0), 0xRRGGBB
    bool secondNameRow = false;    // Label2(2) shown
    int screenNameTop = 0;         // Label1(2) "Scr. Name:"
    int contactTop = 0;            // Label1(3) "Contact:"
    int loginTop = 0;              // Label2(3)
    int contactValueTop = 0;       // Label2(4)
};

namespace OperatorCard {
constexpr int kSecondRowTop = 1590;
constexpr int kScreenNameTop = 1920;
constexpr int kContactTop = 2250;
} // namespace OperatorCard

OperatorCardFace LayOperatorCard(const OperatorCardValues& values);
