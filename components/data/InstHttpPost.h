// Http Post (605): form data POSTed to a web server; the reply is kept as
// text with an Ok flag that is true only for a 2xx answer.
#pragma once
#include "core/Inst.h"

class CInstFactory;

// Inputs: URL (host, optionally "http://" before it and ":port" after it),
// Page, Names, Values (string arrays), Submit. Outputs: Ok, Data. Names and
// values are form-encoded, so no text of them can add a field.
class CInstHttpPost : public CInst
{
public:
    using CInst::CInst;

    // The request on the main thread, ended by the settings' HTTP limits (a
    // time-out or a too long answer leaves Ok false and Data holding what
    // was kept); both outputs fire in every case.
    void Post();

    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    bool TriggerOnConnect(int inIndex) override { return false; }
    bool R2L_GetBoolean(uint32_t triggerId, int outIndex) override { return outIndex == 0 && m_success; }
    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override;
    CString GetDisplayName() override { return "Http Post"; }
    CString GetDescription() override { return "Allows you to send data to a web server using http post"; }

private:
    bool m_success = false;
    CString m_response;
};

// The host and port of a URL text: "http://" dropped, the number after the
// first ':' as a 16-bit port (80 without one).
void SplitHostAndPort(const CString& server, CString* pHost, int* pPort);

void RegisterHttpPostKinds(CInstFactory& factory);
