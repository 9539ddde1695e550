#include "operators/CurrentOperator.h"

int CurrentOpCode = kNobodyLoggedIn;
