#pragma once

#include "bookings/ReceiptLayout.h"
#include "windows/PrintPreviewForm.h"
#include "windows/PrintSources.h"

class QLineEdit;

// The receipt of the booking on screen, with an extra charge typed on the receipt alone,
// printed whole, as logo, as empty form or as values alone.
class frmPrintBRcpt : public PrintPreviewForm
{
    Q_OBJECT
public:
    explicit frmPrintBRcpt(const BookingReceiptRequest& request, QWidget* parent = nullptr);

    const BookingReceiptRequest& request() const { return m_request; }
    QLineEdit* extraChargeBox() const { return Text1; }

    // Prints one part of the receipt.
    void PrintReceipt(ReceiptPart part);

private:
    void Load();
    void ShowReceiptParts(ReceiptPart part, bool visible);
    void Text1_Change();

    BookingReceiptRequest m_request;
    QLineEdit* Text1;
};
