/*
 * Holds one program-wide set of preview openers, which the owning areas fill in, and tells the
 * Print drop-down whether an entry has an opener set.
 */
#include "windows/PrintSources.h"

PrintTargets& PrintPreviewTargets()
{
    // Created on the first call; every later caller gets this same object by reference.
    static PrintTargets targets;
    return targets;
}

bool HasPrintTarget(int entry)
{
    const PrintTargets& t = PrintPreviewTargets();
    switch (entry) {
    case 1:
    case 5:
        return bool(t.memberCard);
    case 2:
        return bool(t.operatorCard);
    case 3:
        return bool(t.bookingReceipt);
    case 4:
        return bool(t.computerDetails);
    // Any entry outside 1..5, such as 0 or 6, has no preview.
    default:
        return false;
    }
}
