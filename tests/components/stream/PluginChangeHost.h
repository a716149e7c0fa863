// The schematic window as the plug-in component sees it, registered with an
// engine while it lives: the changes no edit records, and the redraws and
// navigator updates the component asks for.
#pragma once
#include "audio/ComponentWindowHost.h"
#include "audio/RedrawQueue.h"
#include "audio/Synth.h"

#include <vector>

class CChangeHost : public CRedrawTarget, public CComponentWindowHost
{
public:
    explicit CChangeHost(CSynth& synth) : m_synth(synth) { synth.SetSchematicWnd(this); }
    ~CChangeHost() { m_synth.SetSchematicWnd(nullptr); }

    bool IsVisible() override { return true; }
    void RedrawItemNow(CInst*) override {}
    void RedrawItemAreaNow(CInst*, const RedrawRect&) override {}
    void RedrawAllNow() override { m_wholeRedraws++; }
    void UpdateNavigator(int flag) override { m_navigatorUpdates += flag == 1 ? 1 : 0; }

    CWnd* GetHostWnd() override { return nullptr; }
    void SetMenuCallback(MenuCallback, void*) override {}
    void RepaintBackBuffer() override {}
    void RecordFileChoice(CInst*, const CString&, const CString&) override {}
    void RecordColourChoice(CInst*, uint32_t, uint32_t, int) override {}
    bool PanelToClient(CInstCustom*, float*, float*, float*, float*) override { return false; }
    void NoteChangeOutsideEdits(CInst* pInst) override { m_changes.push_back(pInst); }

    CSynth& m_synth;
    std::vector<CInst*> m_changes;
    int m_wholeRedraws = 0;
    int m_navigatorUpdates = 0;
};
