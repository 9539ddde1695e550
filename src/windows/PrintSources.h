#pragma once

#include <QVariant>
#include <QtPlugin>
#include <functional>

// What the print command of the main window reads of the active table window, and what it
// hands to the card and receipt previews. A table window offers its getters by
// implementing the interface of its kind (with Q_INTERFACES), and each getter gives an
// empty value when there is no current row.

// "Membership Details"
class MemberCardSource
{
public:
    virtual ~MemberCardSource() = default;
    virtual QVariant GetMID() const = 0;
    virtual QVariant GetMName() const = 0;
    virtual QVariant GetMCon() const = 0;
    virtual QVariant GetMUsg() const = 0;
    virtual QVariant GetMRec() const = 0;
};

// "Operator Details"
class OperatorCardSource
{
public:
    virtual ~OperatorCardSource() = default;
    virtual QVariant GetOID() const = 0;
    virtual QVariant GetOName() const = 0;
    virtual QVariant GetOCon() const = 0;
    virtual QVariant GetOLogName() const = 0;
};

// "Booking Details"
class BookingReceiptSource
{
public:
    virtual ~BookingReceiptSource() = default;
    virtual QVariant GetBookNo() const = 0;
    virtual QVariant GetUserID() const = 0;
    virtual QVariant GetBDate() const = 0;
    virtual QVariant GetBDur() const = 0;
    virtual QVariant GetBStart() const = 0;
    virtual QVariant GetBEnd() const = 0;
    virtual QVariant GetBPay() const = 0;
    virtual QVariant GetBOPay() const = 0;
};

// "Computer Details"
class ComputerDetailsSource
{
public:
    virtual ~ComputerDetailsSource() = default;
    virtual int GetComNo() const = 0;
};

#define MemberCardSource_iid "kov.MemberCardSource"
Q_DECLARE_INTERFACE(MemberCardSource, MemberCardSource_iid)
#define OperatorCardSource_iid "kov.OperatorCardSource"
Q_DECLARE_INTERFACE(OperatorCardSource, OperatorCardSource_iid)
#define BookingReceiptSource_iid "kov.BookingReceiptSource"
Q_DECLARE_INTERFACE(BookingReceiptSource, BookingReceiptSource_iid)
#define ComputerDetailsSource_iid "kov.ComputerDetailsSource"
Q_DECLARE_INTERFACE(ComputerDetailsSource, ComputerDetailsSource_iid)

// The variables of the previews, filled in the order of the getters above.
struct MemberCardRequest
{
    QVariant MemName;
    bool MemIDColor = false; // the member number is 0 or more
    QVariant MemID;
    QVariant MemCon;
    QVariant MemUsg;
    QVariant TotalMem;
    int nCardType = 0; // 1 membership card layout, 0 prepaid card layout
};

struct OperatorCardRequest
{
    QVariant OptrName;
    bool OptrIDColor = false;
    QVariant OptrID;
    QVariant OptrLogName;
    QVariant OptrCon;
};

struct BookingReceiptRequest
{
    QVariant BookNum;
    QVariant UserID;
    QVariant BookDate;
    QVariant BookDur;
    QVariant TimeStart;
    QVariant TimeEnd;
    QVariant Payment;
    QVariant OPayment;
};

// Who opens each preview (a new window per request) or the computer details report. The
// areas that own them put them in place; an empty one means: nothing to print yet.
struct PrintTargets
{
    std::function<void(const MemberCardRequest&)> memberCard;         // frmPrintMCard
    std::function<void(const OperatorCardRequest&)> operatorCard;     // frmPrintOCard
    std::function<void(const BookingReceiptRequest&)> bookingReceipt; // frmPrintBRcpt
    std::function<void(int comNo)> computerDetails;                   // PrintComputerDetails
};
PrintTargets& PrintPreviewTargets();
// True when entry (1..5) of the main toolbar's Print drop-down has a preview or report to
// open: 1 and 5 the member card, 2 the operator card, 3 the receipt, 4 the computer details.
bool HasPrintTarget(int entry);
