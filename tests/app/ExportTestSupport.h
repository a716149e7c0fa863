// What the export tests share: a module in an engine's root module, and the
// export settings they change, given back afterwards.
#pragma once
#include "audio/Synth.h"
#include "catalogue/SymbolLibrary.h"
#include "components/Registry.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "settings/AppSettings.h"

#include "core/ModuleTestSupport.h"

// The settings an export reads or writes, as they were when it was made.
class CExportSettingsGuard
{
public:
    CExportSettingsGuard() : m_settings(CAppSettings::Instance()), m_saved(Take(m_settings)) {}
    ~CExportSettingsGuard() { Put(m_saved, m_settings); }
    CExportSettingsGuard(const CExportSettingsGuard&) = delete;
    CExportSettingsGuard& operator=(const CExportSettingsGuard&) = delete;

private:
    struct CValues
    {
        bool full, menu, rightClick, audio, esc, compression, tables, launch, warn, sse;
        float zoom;
        CString exeFolder, iconPath, lastExeName, aboutText;
    };
    static CValues Take(const CAppSettings& s)
    {
        return { s.m_startExeFullScreen, s.m_showDevicesMenu, s.m_showRightClickMenu,
                 s.m_startDefaultAudioOnLaunch, s.m_allowEscToQuit, s.m_fileCompression,
                 s.m_createWavetableDatFiles, s.m_launchExeOnCompletion, s.m_warnOverwrites,
                 s.m_saveSseWithPlugin, s.m_defaultZoom, s.m_exeFolder, s.m_iconPath, s.m_lastExeName,
                 s.m_aboutText };
    }
    static void Put(const CValues& v, CAppSettings& s)
    {
        s.m_startExeFullScreen = v.full;
        s.m_showDevicesMenu = v.menu;
        s.m_showRightClickMenu = v.rightClick;
        s.m_startDefaultAudioOnLaunch = v.audio;
        s.m_allowEscToQuit = v.esc;
        s.m_fileCompression = v.compression;
        s.m_createWavetableDatFiles = v.tables;
        s.m_launchExeOnCompletion = v.launch;
        s.m_warnOverwrites = v.warn;
        s.m_saveSseWithPlugin = v.sse;
        s.m_defaultZoom = v.zoom;
        s.m_exeFolder = v.exeFolder;
        s.m_iconPath = v.iconPath;
        s.m_lastExeName = v.lastExeName;
        s.m_aboutText = v.aboutText;
    }

    CAppSettings& m_settings;
    CValues m_saved;
};

// An engine whose root module holds the module "Synth", seen at the root's
// zoom.
class CExportModuleFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SymbolLibrary::Build();
        RegisterAllKinds(CInstFactory::Instance());
        m_pRoot = m_synth.GetRootModule();
        m_pModule = PlaceModule(m_pRoot, 10, 10, "Synth");
    }

    CExportSettingsGuard m_settingsGuard;
    CSynth m_synth;
    CInstCustom* m_pRoot = nullptr;
    CInstCustom* m_pModule = nullptr;
};
