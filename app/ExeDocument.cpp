// CEXEDoc: the document load in its order of steps, and the resolution of
// a stored component path. The stream's fields are DocumentStream.cpp's,
// the bitmap and module records the core's.
#include "app/ExeDocument.h"
#include "app/ExportScopes.h"

#include "settings/AppSettings.h"
#include "app/ExeApp.h"
#include "app/AppResources.h"
#include "app/MainFrame.h"
#include "app/SchematicArchive.h"
#include "app/Splash.h"
#include "catalogue/Symbol.h"
#include "editor/modifier/SchematicModifier.h"
#include "core/BitmapStore.h"
#include "core/InstCustom.h"
#include "core/ModuleContents.h"
#include "midi/MidiDevices.h"
#include "settings/ProcessFlags.h"
#include "platform/file/Archive.h"
#include "platform/file/MemFile.h"
#include "platform/ui/MessageService.h"

#include <initializer_list>
#include <memory>

namespace
{
// The version every part of an exported stream is read with, whatever
// field 22 says: exports always write it.
constexpr int kExportedFileVersion = 131;
// Where the top module sits in the root module.
constexpr int kTopModuleX = 10;
constexpr int kTopModuleY = 10;
// The splash an export asks for stays at least this long.
constexpr int kSplashDurationMs = 100;

// Both audio paths play silence while the schematic is replaced; the flags
// come down on every way out, a damaged stream included.
class CDriverMuteScope
{
public:
    explicit CDriverMuteScope(CSynth& synth) : m_synth(synth) { Set(true); }
    ~CDriverMuteScope() { Set(false); }
    CDriverMuteScope(const CDriverMuteScope&) = delete;
    CDriverMuteScope& operator=(const CDriverMuteScope&) = delete;

private:
    void Set(bool muted)
    {
        m_synth.LockCallback();
        SetDriverMuteFlags(muted);
        m_synth.UnlockCallback();
    }

    CSynth& m_synth;
};
}

CInst* ResolveComponentPath(CInstCustom* pModule, const std::vector<int32_t>& path)
{
    CInst* pInst = nullptr;
    for (size_t i = path.size(); i-- > 0;)
    {
        if (pModule == nullptr)
            return nullptr;
        pInst = pModule->GetContents()->GetInstAt(path[i]);
        if (pInst == nullptr)
            return nullptr;
        pModule = pInst->IsModule() ? static_cast<CInstCustom*>(pInst) : nullptr;
    }
    return pInst;
}

CEXEDoc::CEXEDoc() = default;

CEXEDoc::~CEXEDoc()
{
    // Nothing of the closed document may keep sounding or hold a port
    // another program could use: the audio stops before the engine and its
    // components go, and every MIDI port is closed.
    // (The engine leaves the DirectSound stream itself as it goes.)
    StopDocumentAudio();
    CMIDIDevices::Reopen(nullptr);
}

void CEXEDoc::UpdateTitle(CMainFrame& frame)
{
    frame.SetTitle(GetTitle());
    frame.SetDocument(this);
}

void CEXEDoc::LoadFromPayload()
{
    CMemFile* pFile = GetSchematicFile();
    if (pFile == nullptr)
        return;
    try
    {
        pFile->SeekToBegin();
        ReadSchematicFile(pFile, [this](CArchive& ar) { ReadDocumentStream(ar); });
    }
    catch (const CException& e)
    {
        ShowMessage(e.GetErrorMessage(), MB_OK | MB_ICONERROR);
    }
    FreeSchematicFile();
}

void CEXEDoc::ReadDocumentStream(CArchive& ar)
{
    if (!m_editing)
    {
        SetApplicationMode(true);
        SetRunTime(true);
    }
    CDriverMuteScope muted(m_synth);

    // Fields 1 to 4 were read at start-up; the full-screen flag is taken
    // again. The editor keeps them to write them back as they were.
    m_header.Read(ar);
    m_fields.Read(ar);
    // The exporter's messages and splash belong to the exported program.
    if (m_fields.m_debugExport != 0 && !m_editing)
        ShowMessage(kDebugExportMessage);
    if (m_fields.m_splash != 0 && !m_editing)
        StartSplash(kSplashBitmap, kSplashDurationMs, 0, CString());
    ApplyFields();

    CInstCustom* pRoot = m_synth.GetRootModule();
    pRoot->SetZoom(m_viewScale);
    m_synth.GetBitmapStore().LoadBin(ar, kExportedFileVersion);

    CDocumentStreamTail& tail = m_tail;
    try
    {
        {
            // The loading flag comes down on every way out: a damaged stream
            // leaves an engine that is not loading.
            CLoadingScope loading(m_synth);
            LoadTopModule(ar);
            AutoWireDevices();
            tail.Read(ar);
            FindPresetManager(tail.m_presetManagerPath);
            // The stored receiver paths become links before the components
            // finish their load: what they push then reaches the receivers.
            m_synth.ResolveAllWireless();
            m_synth.RunAfterLoad();
        }
        m_synth.GetBitmapStore().RemoveUnused(true);
        // Every parameter is loaded and linked: the manager numbers them.
        m_pTopModule->UpdatePresetManager();
        m_synth.Recompile(true);
    }
    catch (...)
    {
        // A stream that ends after the top module (in the tail) fails the
        // load as much as one that ends inside it: nothing of it may play.
        DiscardTopModule();
        throw;
    }
    // The schematic is read and its engine started: the After Load
    // components announce it.
    m_synth.FireAfterLoad();
    ApplyViewOrigin(1.0f);
    ChooseDefaultAudio();
    m_backgroundColour = tail.GetBackgroundColour();
}

uint32_t CEXEDoc::GetBackgroundColour() const
{
    ArgbColour colour = m_backgroundColour;
    FindExeBackgroundColour(m_pTopModule, &colour);
    return colour;
}

bool CEXEDoc::IsEmpty() const
{
    return m_pTopModule == nullptr || m_pTopModule->CountGuiStarts() == 0;
}

bool CEXEDoc::IsControlPanel() const
{
    // The engine registers every ASIO Out and DirectSound Out, those the
    // wiring made included.
    return !IsEmpty() && m_synth.GetAsioOut() == nullptr && m_synth.GetDirectSoundOut() == nullptr;
}

void CEXEDoc::ApplyViewOrigin(float factor)
{
    // The panel's top-left corner lands at the window's top-left corner.
    const float scale = m_viewScale * factor;
    const float x = (m_pTopModule->GetPanelOffsetX() + float(m_pTopModule->GetX())) * scale;
    const float y = (m_pTopModule->GetPanelOffsetY() + float(m_pTopModule->GetY())) * scale;
    m_synth.GetRootModule()->SetViewOrigin(x, y);
}

void CEXEDoc::SetZoomFactor(float factor)
{
    if (m_pTopModule == nullptr)
        return;
    m_synth.GetRootModule()->SetZoom(factor * m_viewScale);
    ApplyViewOrigin(factor);
}

void CEXEDoc::DiscardTopModule()
{
    if (m_pTopModule == nullptr)
        return;
    CModuleContents* pRootContents = m_synth.GetRootModule()->GetContents();
    pRootContents->DeleteLoaded(m_pTopModule);
    m_pTopModule = nullptr;
    m_pPresetManager = nullptr;
    // Devices found inside the top module went with it (their memory serves
    // the next component); those made beside it in the root module stay.
    for (CInst** ppDevice : { &m_pAsioIn, &m_pAsioOut, &m_pDirectSoundIn, &m_pDirectSoundOut, &m_pMidiIn, &m_pMidiOut })
    {
        if (*ppDevice != nullptr && !pRootContents->ContainsInst(*ppDevice))
            *ppDevice = nullptr;
    }
}

void CEXEDoc::ApplyFields()
{
    m_viewScale = m_fields.m_viewScale;
    m_title = m_fields.m_title;
    m_progressTotal = m_fields.m_progressTotal;
    if (!m_fields.m_aboutText.IsEmpty())
        SetAboutText(m_fields.m_aboutText);
    if (!m_fields.m_title.IsEmpty())
        SetAboutTitle("About " + m_fields.m_title);
    CAppSettings& settings = CAppSettings::Instance();
    settings.m_defaultZoom = m_fields.m_defaultZoom;
    SetMaxCodeSize(m_fields.m_codeBufferSize);
    settings.SetTriggerLimit(m_synth.GetLists(), m_fields.m_triggerLimitMode);
}

void CEXEDoc::LoadTopModule(CArchive& ar)
{
    // Field 24, the top module's type id: it is always built as a module.
    int16_t typeId = 0;
    ar >> typeId;
    CInstCustom* pRoot = m_synth.GetRootModule();
    auto top = std::unique_ptr<CInstCustom>(new CInstCustom(&m_synth, pRoot, nullptr, kTopModuleX, kTopModuleY));
    top->LoadBin(ar, kExportedFileVersion);
    m_pTopModule = top.release();
    pRoot->GetContents()->AddInstance(m_pTopModule);
}

void CEXEDoc::FindPresetManager(const std::vector<int32_t>& path)
{
    if (path.empty())
        return;
    CInst* pFound = ResolveComponentPath(m_pTopModule, path);
    if (pFound == nullptr)
        return;
    if (pFound->GetSymbol() != nullptr && pFound->GetSymbol()->m_kindId == kPresetManagerKindId)
    {
        // The top module's manager is the one the program's presets go by.
        m_pPresetManager = pFound;
        m_pTopModule->SetPresetManager(pFound);
    }
    else
        ShowMessage("Could not find preset manager");
}
