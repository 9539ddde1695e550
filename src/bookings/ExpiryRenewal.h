#pragma once

#include <QVariant>
#include <QtPlugin>
#include <optional>

// A window that can renew a member's expiry for the top-up strip: the member's expiry
// column alone is stored at once. The new expiry day, or nothing when the member has no
// expiry yet (not saved) or the write failed (reported by the window).
class ExpiryRenewal
{
public:
    virtual ~ExpiryRenewal() = default;
    virtual std::optional<int> RenewExpiry(const QVariant& memNo, int days) = 0;
};

#define ExpiryRenewal_iid "kov.ExpiryRenewal"
Q_DECLARE_INTERFACE(ExpiryRenewal, ExpiryRenewal_iid)
