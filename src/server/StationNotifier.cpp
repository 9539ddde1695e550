#include "server/StationNotifier.h"

StationNotifier& StationNotifier::instance()
{
    static StationNotifier notifier;
    return notifier;
}
