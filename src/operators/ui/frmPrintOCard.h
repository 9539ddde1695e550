#pragma once

#include "windows/PrintPreviewForm.h"
#include "windows/PrintSources.h"

// The staff card of the operator on screen, over the background and title pictures the
// user steps through, with a line for the manager's signature.
class frmPrintOCard : public PrintPreviewForm
{
    Q_OBJECT
public:
    explicit frmPrintOCard(const OperatorCardRequest& request, QWidget* parent = nullptr);

    const OperatorCardRequest& request() const { return m_request; }

private:
    void Load();

    OperatorCardRequest m_request;
};
