#include "CurrentOperator.h"

int CurrentOpCode = kNobodyLoggedIn;
