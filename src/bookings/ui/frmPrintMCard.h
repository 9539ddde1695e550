#pragma once

#include "bookings/MemberCardLayout.h"
#include "windows/PrintPreviewForm.h"
#include "windows/PrintSources.h"

// The membership card and the prepaid card of the member on screen, over the background
// and title pictures the user steps through; the Layout menu and the Print button's
// drop-down switch between the two cards.
class frmPrintMCard : public PrintPreviewForm
{
    Q_OBJECT
public:
    explicit frmPrintMCard(const MemberCardRequest& request, QWidget* parent = nullptr);

    const MemberCardRequest& request() const { return m_request; }
    bool membershipShown() const { return m_shown == Shown::Membership; }
    bool prepaidShown() const { return m_shown == Shown::Prepaid; }

public Q_SLOTS:
    void MemberCardLayout();
    void PrepaidCardLayout();

private:
    enum class Shown
    {
        None,
        Membership,
        Prepaid
    };
    void Load();
    void lay(MemberCardKind kind);

    MemberCardRequest m_request;
    Shown m_shown = Shown::None;
};
