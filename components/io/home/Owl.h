// OWL (1032): reads the current sensors of an OWL energy monitor through
// its bridge (platform/devices/OwlLink.h: the simulated monitor while the
// settings simulate the devices, else the bridge library). Every call runs
// on the main thread inside the component's input triggers.
#pragma once
#include "components/io/devices/IOComponentBases.h"
#include "core/ValueTypes.h"

#include <memory>
#include <string>

class CInstFactory;
class COwlLink;

// The readings of a "query" reply: devices and their currents in reply
// order, and the chosen device's current (the first device's for 0; 0 when
// the chosen one is not there). A count beyond the pairs present stops at
// the last complete pair.
struct COwlReadings
{
    IntVector ids;
    FloatVector currents;
    float selected = 0.0f;
};
COwlReadings ParseOwlReply(const CString& reply, int selectedId);

class CInstOWL : public CInstIOComponentBase
{
public:
    CInstOWL(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstOWL() override;

    CString GetDisplayName() override { return "OWL Energy Monitor"; }
    CString GetDescription() override
    {
        return "Allows you to connect to an OWL wireless energy monitor and read current sensor data";
    }
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    bool R2L_GetBoolean(uint32_t triggerId, int outIndex) override { return m_started; }
    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override;
    IntVector* R2L_GetIntArray(uint32_t triggerId, int outIndex) override;
    FloatVector* R2L_GetFloatArray(uint32_t triggerId, int outIndex) override;
    float R2L_GetFloat(uint32_t triggerId, int outIndex) override { return outIndex == 4 ? m_selected : 0.0f; }
    void AfterDuplicate() override;

private:
    enum class EBridgeCall { Init, Available, Query };
    // One bridge call; the link is opened on first use. False when the call
    // failed (the status says how).
    bool CallBridge(EBridgeCall call, int* pResult, std::string* pReply);
    void ReleaseBridge();
    void Init();
    bool CheckAvailable();
    void Query();
    void FireFrom(int first, uint32_t triggerId);

    std::unique_ptr<COwlLink> m_pLink;
    bool m_started = false;
    bool m_connected = false;
    CString m_status = "Not Started";
    float m_selected = 0.0f;
    IntVector m_ids;
    FloatVector m_currents;
};

void RegisterOwlKinds(CInstFactory& factory);
