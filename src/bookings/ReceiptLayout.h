#pragma once

#include <QDate>
#include <QString>
#include <QVariant>
#include <array>
#include <optional>

// The booking receipt: its values, the extra charge typed on it alone, its total, and what
// each of its four prints leaves out.

// What one print shows of the receipt.
enum class ReceiptPart
{
    All = 0,
    Logo = 1,    // background and logo
    Outline = 2, // the empty form: background, logo, captions and lines
    Data = 3     // background and values
};

struct ReceiptHidden
{
    bool values = false; // currency symbols and the operator code included
    bool captions = false;
    bool lines = false;
    bool logo = false;
};
ReceiptHidden HiddenWhilePrinting(ReceiptPart part);

// What the print command passed from the booking window.
struct ReceiptValues
{
    QVariant BookNum;
    QVariant UserID;
    QVariant BookDate;  // day number
    QVariant BookDur;   // minutes
    QVariant TimeStart; // seconds since midnight
    QVariant TimeEnd;
    QVariant Payment;
    QVariant OPayment;
};

struct ReceiptFace
{
    std::array<QString, 15> labels; // Label1(0)..Label1(14)
    bool operatorOnGrey = false;    // nobody logged in
};

// The receipt at load: the extra charge not yet typed, the total of the two charges.
ReceiptFace FillReceipt(const ReceiptValues& values, int currentOpCode, const QString& currency,
                        const QDate& today);

// An extra charge as the box takes it: digits with at most one "." and two decimals, ten
// characters at most.
bool IsExtraChargeText(const QString& text);
// The amount of such a text ("." alone is 0); nothing for any other text.
std::optional<double> ExtraCharge(const QString& text);
// Both charges of the booking and the extra charge, each to the cent as shown, added, "0.00";
// "" when a charge is missing.
QString ReceiptTotal(const QVariant& payment, const QVariant& oPayment, double extra);
