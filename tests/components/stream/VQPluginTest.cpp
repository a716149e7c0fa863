// The plug-in component with real shared objects that CMake builds beside
// the tests: connectors from the plug-in, refused names and files, frames
// for the active lanes only, its output run through the engine, triggers
// forwarded, the object released by the plug-in when the component goes,
// and the selection a click opens over the install folder's plug-ins.
#include "CodeEditFixture.h"
#include "PluginDialogAnswer.h"

#include "audio/SoundProcess.h"
#include "catalogue/ConnType.h"
#include "components/stream/InstVQPlugin.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/MouseEvent.h"
#include "settings/AppFolders.h"
#include "settings/RegistryKey.h"
#include "support/BuildFolder.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace
{
// Mirrors the record in TestGainPlugin.c.
struct TestGainRecord
{
    // The test reads the plug-in's own memory through this type, so the order, types and array
    // sizes of the fields must stay the same as on the C side.
    int frames[4];
    int lastSampleCount;
    // Lane numbers in the order the plug-in was called for them; entry 0 is the first call since
    // the record was cleared.
    int laneOrder[16];
    int laneCalls;
    int initLanes;
    int allocated;
    // A running count, so a test compares it with an earlier reading and not with a fixed number.
    int released;
};

class VQPluginTest : public CodeEditFixture
{
protected:
    VQPluginTest() : m_folder(BuildFolderFile("VQPlugins").string()) {}

    // Goes through the factory by type id 150. The cast gives null if that id makes another class.
    CInstVQPlugin* AddPlugin()
    {
        CInst* p = CreateInstByType(m_h.Module(), &m_h.Synth(), m_h.Module(), 150, 0, 0);
        m_h.Module()->GetContents()->AddInstance(p);
        return dynamic_cast<CInstVQPlugin*>(p);
    }

    // The plug-in's record, reset; the plug-in must have been loaded.
    TestGainRecord* Record()
    {
        // RTLD_NOLOAD yields a handle only if the module is already in the process, so this lookup
        // never loads the plug-in itself.
        void* module = dlopen((m_folder + "/TestGainPlugin.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (!module)
            return nullptr;
        auto recordOf = reinterpret_cast<TestGainRecord* (*)()>(dlsym(module, "TestGainRecordOf"));
        // Gives back the reference that dlopen just took. The loaded component holds its own,
        // which keeps the module and the returned pointer in place; without this call the module
        // would stay loaded after the component is gone.
        dlclose(module);
        return recordOf ? recordOf() : nullptr;
    }

    std::string m_folder;
};

// The install folder in the settings pointed at the folder that holds the
// test plug-ins' "VQPlugins" while a test runs. This test program keeps its
// settings in a temporary folder of its own (support/AppTestEnvironment.cpp).
class CScopedInstallFolder
{
public:
    explicit CScopedInstallFolder(const std::string& folder)
    {
        if (m_key.SetRootKey(HKEY_LOCAL_MACHINE) && m_key.SetKeyPath(GetAppKeyPath(), true))
        {
            // The old value has to be read before the write below replaces it. If the key cannot
            // be opened, m_written stays false and nothing is touched.
            m_saved = m_key.ReadString("Install Folder", "");
            m_written = m_key.WriteString("Install Folder", SystemPathFromPosix(folder).GetString());
        }
    }
    // Writes the old value back only if the constructor replaced it, also when an assertion leaves
    // the test early.
    ~CScopedInstallFolder()
    {
        if (m_written)
            m_key.WriteString("Install Folder", m_saved.GetString());
    }
    bool IsWritten() const { return m_written; }

private:
    CRegistryKey m_key;
    CString m_saved;
    bool m_written = false;
};
}

TEST_F(VQPluginTest, ConnectorsComeFromThePlugin)
{
    CInstVQPlugin* p = AddPlugin();
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(CString("plugin"), p->GetDisplayName());
    // The same point is tested before and after loading: it belongs to the browse area only as
    // long as no plug-in is loaded.
    EXPECT_TRUE(p->HitTestControl(1.0f, 7.0f)) << "the browse area before loading";
    ASSERT_TRUE(p->LoadPluginFrom(m_folder, "TestGainPlugin.so"));
    EXPECT_TRUE(p->IsLoaded());
    EXPECT_FALSE(p->HitTestControl(1.0f, 7.0f));
    ASSERT_EQ(2, p->GetInputCount());
    ASSERT_EQ(3, p->GetOutputCount());
    // Connector rows start at 3 and go up in steps of 2, for inputs and outputs alike.
    const int inRows[] = { 3, 5 };
    const int outRows[] = { 3, 5, 7 };
    const char* const outNames[] = { "a", "b", "c" };
    for (int i = 0; i < 2; i++)
    {
        EXPECT_EQ(inRows[i], p->GetInputAt(short(i))->GetYOffset());
        EXPECT_EQ(ConnPoly, p->GetInputAt(short(i))->GetType());
    }
    EXPECT_EQ(CString("in2"), p->GetInputAt(1)->GetName());
    for (int k = 0; k < 3; k++)
    {
        EXPECT_EQ(outRows[k], p->GetOutputAt(short(k))->GetYOffset());
        EXPECT_EQ(8, p->GetOutputAt(short(k))->GetXOffset());
        EXPECT_EQ(CString(outNames[k]), p->GetOutputAt(short(k))->GetName());
    }
    int x = 0, y = 0, w = 0, h = 0;
    // Drawn at scale 2, so 20 by 16 stands for 10 by 8 units, and 8 is the minimum height.
    p->GetRect(&x, &y, &w, &h, 2.0f);
    EXPECT_EQ(20, w);
    EXPECT_EQ(16, h) << "the largest of 8 and the area height + 2, times the scale";
    // Index 3 is one past the three outputs and -1 lies below the first input. Both are answered
    // with -1.
    EXPECT_EQ(-1, CInstVQPlugin::HostOutputOffset(p, 3));
    EXPECT_EQ(-1, CInstVQPlugin::HostInputOffset(p, -1));

    // A second plug-in is refused; the first keeps its connectors.
    EXPECT_FALSE(p->LoadPluginFrom(m_folder, "TestGainPlugin.so"));
    EXPECT_EQ(3, p->GetOutputCount());
}

struct CRefusal
{
    const char* name;
    const char* message;        // the start of the message shown
};

TEST_F(VQPluginTest, BadNamesAndFilesAreRefused)
{
    // The backslash row matters because Linux takes that character as part of a plain file name,
    // and it is refused all the same. The second and third rows cover a parent folder and a
    // subfolder.
    const CRefusal cases[] = {
        { "NoMainPlugin.so", "error trying to find plugin's main" },
        { "../x", "plugin names are plain file names" },
        { "sub/TestGainPlugin.so", "plugin names are plain file names" },
        { "..\\TestGainPlugin.so", "plugin names are plain file names" },
        { "", "plugin names are plain file names" },
        { "Missing.so", "error loading " },
    };
    for (const CRefusal& c : cases)
    {
        CInstVQPlugin* p = AddPlugin();
        // Messages pile up over the loop, so each refusal is measured against the count just
        // before it and must add exactly one.
        const size_t before = m_h.Messages().GetCount();
        EXPECT_FALSE(p->LoadPluginFrom(m_folder, c.name)) << c.name;
        EXPECT_FALSE(p->IsLoaded()) << c.name;
        EXPECT_EQ(0, p->GetOutputCount() + p->GetInputCount()) << c.name;
        ASSERT_EQ(before + 1, m_h.Messages().GetCount()) << c.name;
        // Find must answer 0, meaning the message starts with this text; whatever follows it is
        // left open.
        EXPECT_EQ(0, m_h.Messages().GetMessages().back().text.Find(c.message)) << c.name;
    }
    // With RTLD_NOLOAD a null result means that the module is no longer in the process. A handle
    // left open by the failed load would show here.
    EXPECT_EQ(nullptr, dlopen((m_folder + "/NoMainPlugin.so").c_str(), RTLD_NOW | RTLD_NOLOAD))
        << "a plug-in without main is unloaded again";
}

TEST_F(VQPluginTest, FramesRunForActiveLanesAndReachTheOutputs)
{
    CInstVQPlugin* p = AddPlugin();
    ASSERT_TRUE(p->LoadPluginFrom(m_folder, "TestGainPlugin.so"));
    TestGainRecord* pRecord = Record();
    ASSERT_NE(nullptr, pRecord);
    // The record outlives single components, so counts from loading or from earlier tests are
    // cleared. This must come before Compile, whose set-up calls are checked next.
    std::memset(pRecord, 0, sizeof *pRecord);

    CInstCodeEdit* pSource = AddCodeEdit(154, "polyout y; y = 0.5;");
    m_h.Link(pSource, 1, p, 0);
    CTestStreamSink* pSink = m_h.AddSink();
    m_h.Link(p, 0, pSink, 0);
    ASSERT_TRUE(m_h.Compile());
    // Set-up covers all four lanes at compile time, before any lane mask is written; only the
    // frames later depend on the mask.
    EXPECT_EQ(4, pRecord->initLanes);
    EXPECT_GT(pRecord->allocated, 0);

    // Lanes 0 and 2 active.
    *reinterpret_cast<int32_t*>(m_h.Data() + CSoundProcess::kLaneMaskOffset + 8) = -1;
    // A single sample is enough to start a frame: the plug-in is called once for lane 0 and once
    // for lane 2, each time for 256 samples.
    m_h.RunAndRecordSink(pSink, 1, 0);
    EXPECT_EQ(2, pRecord->laneCalls);
    EXPECT_EQ(0, pRecord->laneOrder[0]);
    EXPECT_EQ(2, pRecord->laneOrder[1]);
    EXPECT_EQ(256, pRecord->lastSampleCount);
    for (int k = 0; k < 3; k++)
    {
        for (int lane : { 0, 2 })
        {
            const float* pLane = CInstFrameBase::FrameLane(m_h.Data(), p->R2L_GetOffset(k), lane);
            // Output k carries the input of 0.5 times k + 1, so 0.5, 1.0 and 1.5. Checking samples
            // 0 and 255 shows that the frame is filled from end to end.
            EXPECT_EQ(0.5f * float(k + 1), pLane[0]) << k << " " << lane;
            EXPECT_EQ(0.5f * float(k + 1), pLane[255]) << k << " " << lane;
        }
        // Lane 1 was not active, so its frame still holds zero.
        EXPECT_EQ(0.0f, CInstFrameBase::FrameLane(m_h.Data(), p->R2L_GetOffset(k), 1)[0]);
    }

    // A trigger reaches the plug-in: the next frame has twice the gain.
    p->L2R_TriggerId(m_h.Synth().NewTriggerId(), 0);
    // Another 256 samples reach the next frame and no further: two more lane calls, four in all.
    m_h.RunAndRecordSink(pSink, 256, 1);
    EXPECT_EQ(4, pRecord->laneCalls);
    // Output 2 at twice the gain: 0.5 * 3 * 2 = 3.
    EXPECT_EQ(3.0f, CInstFrameBase::FrameLane(m_h.Data(), p->R2L_GetOffset(2), 0)[17]);
}

TEST_F(VQPluginTest, TheComponentReleasesThePluginObject)
{
    // Made with new and without a module, so that the test itself can delete it.
    auto* p = new CInstVQPlugin(&m_h.Synth(), nullptr, nullptr, 0, 0);
    ASSERT_TRUE(p->LoadPluginFrom(m_folder, "TestGainPlugin.so"));
    TestGainRecord* pRecord = Record();
    ASSERT_NE(nullptr, pRecord);
    // Taken just before the delete, so that releases made by earlier tests do not count.
    const int released = pRecord->released;
    delete p;
    EXPECT_EQ(released + 1, pRecord->released);
}

TEST_F(VQPluginTest, AClickListsTheInstallFoldersPluginsAndAPickLoadsOne)
{
    // The setting names the parent, because the component looks for a "VQPlugins" folder inside
    // the install folder. The object must last through both clicks.
    CScopedInstallFolder install(BuildFolderFile("VQPlugins").parent_path().string());
    ASSERT_TRUE(install.IsWritten());
    CInstVQPlugin* p = AddPlugin();
    std::vector<std::string> listed;
    // The answer is prepared before the click, since OnEditMouse opens the dialog and needs the
    // reply within the same call.
    AnswerPluginDialog(&listed, "TestGainPlugin.so");
    MouseEvent click;
    click.m_kind = 0;
    p->OnEditMouse(&click);
    EXPECT_EQ((std::vector<std::string>{ "NoMainPlugin.so", "TestGainPlugin.so" }), listed)
        << "the folder's files, by name";
    EXPECT_TRUE(p->IsLoaded());
    EXPECT_EQ(3, p->GetOutputCount());

    // Cancel loads nothing.
    CInstVQPlugin* q = AddPlugin();
    // Emptied so that the second click's list is counted by itself.
    listed.clear();
    AnswerPluginDialog(&listed, "");
    q->OnEditMouse(&click);
    // The two files are listed this time too: cancelling comes after the list is filled and only
    // prevents the load.
    EXPECT_EQ(2u, listed.size());
    EXPECT_FALSE(q->IsLoaded());
    EXPECT_EQ(0, q->GetOutputCount());
}
