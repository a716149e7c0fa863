// CSynthLists: the engine's companion object of per-engine lists and modes.
// It holds the trigger-limit mode, which also sets the process-wide link
// loop limits, the wireless pair the editor highlights, and the load marks.
#pragma once
#include "settings/AppSettings.h"

class CInst;

// One per engine, created and deleted by it; main thread.
class CSynthLists : public CTriggerModeTarget
{
public:
    CSynthLists();

    // Takes the "Trigger Limit" setting as the mode (and sets the limits).
    void Reset();

    int GetTriggerMode() const { return m_triggerMode; }
    // Stores the mode and sets the link loop limits: mode 1 gives 1000 and
    // 10, any other mode 20 and 1. The document loader and the trigger-limit
    // dialog set it through here.
    void SetTriggerMode(int mode) override;

    // While the user steps through a wireless component's partners: the
    // component and the partner shown now (null when none; not owned).
    CInst* GetWirelessSource() const { return m_pWirelessSource; }
    CInst* GetWirelessPartner() const { return m_pWirelessPartner; }
    void SetWirelessHighlight(CInst* pSource, CInst* pPartner)
    {
        m_pWirelessSource = pSource;
        m_pWirelessPartner = pPartner;
    }

    // Load marks, set by code components while a document loads: stage
    // directives of an old document were renumbered, or code was compiled
    // again (old document, or saved on a processor of the other kind).
    // Reset clears them; what the loader tells the user is its business.
    bool IsCodeRecompiled() const { return m_codeRecompiled; }
    bool AreStagesRenumbered() const { return m_stagesRenumbered; }
    void MarkCodeRecompiled() { m_codeRecompiled = true; }
    void MarkStagesRenumbered() { m_stagesRenumbered = true; }

    // The first of the engine's state flags; Reset clears it. Nothing in the
    // program sets it yet (its meaning is not settled): while it is set,
    // Redraw Limiter lets every trigger through at once.
    bool IsFirstStateFlagSet() const { return m_firstStateFlag; }
    void SetFirstStateFlag(bool set) { m_firstStateFlag = set; }

private:
    int m_triggerMode;
    bool m_codeRecompiled = false;
    bool m_stagesRenumbered = false;
    bool m_firstStateFlag = false;
    CInst* m_pWirelessSource = nullptr;
    CInst* m_pWirelessPartner = nullptr;
};
