// The process-wide transport values.
#include "audio/HostTransport.h"

CTransportValues& GetTransportValues()
{
    // Leaked on purpose: compiled code may hold the addresses until exit.
    static CTransportValues* s_pValues = new CTransportValues();
    return *s_pValues;
}
