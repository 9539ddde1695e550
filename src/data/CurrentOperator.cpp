/*
 * Keeps one process-wide operator session that callers read by reference and replace whole.
 */
#include "operators/CurrentOperator.h"

int CurrentOpCode = kNobodyLoggedIn;

namespace {
OperatorSession g_session;
}

const OperatorSession& CurrentOperatorSession()
{
    return g_session;
}

void SetCurrentOperatorSession(const OperatorSession& session)
{
    g_session = session;
}
