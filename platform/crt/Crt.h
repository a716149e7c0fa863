// All of the C-runtime compatibility module: random sequence, number
// parsing and formatting. Include the single headers where one is enough.
#pragma once
#include "platform/crt/CrtFormat.h"
#include "platform/crt/CrtNumber.h"
#include "platform/crt/CrtRand.h"
