// A document saved where its plug-in was installed, opened where it is not:
// the plug-in component keeps placeholders for its connectors and every
// link through them, a click names the missing plug-in, and the document
// saved again is the file it was, byte for byte (the plug-in's record, its
// saved state and the links included).
#include "app/DocumentStream.h"
#include "app/ExeDocument.h"
#include "catalogue/ConnType.h"
#include "components/Registry.h"
#include "components/stream/InstVst2.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/MouseEvent.h"
#include "platform/ui/MessageRecorder.h"
#include "platform/window/UserInterface.h"
#include "settings/ProcessFlags.h"

#include "core/ModuleTestSupport.h"

#include "support/AppTestSupport.h"
#include "support/ComponentKinds.h"
#include "support/ExportedProgram.h"

#include <algorithm>

namespace
{
constexpr int kPluginKind = 140;
constexpr const char* kInstalled = "http://drobilla.net/plugins/mda/Overdrive";
// As long as the installed one's URI, so the stream's other bytes stay put.
constexpr const char* kMissing = "http://drobilla.net/plugins/mda/Overdrivx";

// Adder -> both inputs of the plug-in; its outputs -> two adders; the
// drive parameter moved away from its default so the state is its own.
Bytes SongWithPlugin()
{
    CSynth synth;
    auto pTop = std::make_unique<CInstCustom>(&synth, nullptr, GetSymbolByKind(1), 10, 10);
    pTop->SetCaption("Song");
    CInst* pSource = Place(pTop.get(), ComponentKinds::kAddKind, 4, 4, "source");
    auto* pPlugin = dynamic_cast<CInstVst2*>(Place(pTop.get(), kPluginKind, 20, 4, "effect"));
    CInst* pLeft = Place(pTop.get(), ComponentKinds::kAddKind, 40, 4, "left");
    CInst* pRight = Place(pTop.get(), ComponentKinds::kAddKind, 40, 14, "right");
    EXPECT_TRUE(pPlugin && pPlugin->LoadPlugin(kInstalled)) << (pPlugin ? pPlugin->GetLoadError().Std() : "");
    if (!pPlugin || !pPlugin->GetPlugin())
        return {};
    pPlugin->GetPlugin()->SetParameter(0, 0.75f);
    EXPECT_TRUE(pTop->AddLink(pSource, pPlugin, 0, 0));
    EXPECT_TRUE(pTop->AddLink(pSource, pPlugin, 0, 1));
    EXPECT_TRUE(pTop->AddLink(pPlugin, pLeft, 0, 0));
    EXPECT_TRUE(pTop->AddLink(pPlugin, pRight, 1, 0));
    CDocumentStreamHeader header;
    CDocumentStreamFields fields;
    fields.m_title = "Song";
    return ExportedStreamBytes(synth, *pTop, header, fields);
}

// The stream with every copy of one text replaced by another as long.
Bytes Replaced(Bytes bytes, const std::string& from, const std::string& to)
{
    int count = 0;
    for (auto it = std::search(bytes.begin(), bytes.end(), from.begin(), from.end()); it != bytes.end();
         it = std::search(it, bytes.end(), from.begin(), from.end()))
    {
        std::copy(to.begin(), to.end(), it);
        count++;
    }
    // The record's URI and the one its saved state names.
    EXPECT_EQ(2, count) << from;
    return bytes;
}

class MissingPluginDocumentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitUserInterface(false);
        SymbolLibrary::Build();
        RegisterAllKinds(CInstFactory::Instance());
        m_savedMode = IsApplicationMode();
        SetApplicationMode(false);
    }
    void TearDown() override { SetApplicationMode(m_savedMode); }

    CAppTempFolder m_folder;
    bool m_savedMode = false;
};

TEST_F(MissingPluginDocumentTest, TheLinksStayTheClickNamesItAndTheSaveIsTheFile)
{
    const Bytes installed = SongWithPlugin();
    ASSERT_FALSE(installed.empty());
    const std::string path = m_folder / "song.kvb";
    const Bytes missing = Replaced(installed, kInstalled, kMissing);
    WriteBytes(path, missing);

    // Where it was installed, the document has these links.
    std::vector<std::string> linksThere;
    {
        const std::string there = m_folder / "there.kvb";
        WriteBytes(there, installed);
        CEXEDoc doc;
        CString error;
        ASSERT_TRUE(doc.OpenForEdit(there, &error)) << error.Std();
        linksThere = Links(doc.GetTopModule());
        ASSERT_EQ(4u, linksThere.size());
    }

    CEXEDoc doc;
    CString error;
    ASSERT_TRUE(doc.OpenForEdit(path, &error)) << error.Std();
    CModuleContents* pContents = doc.GetTopModule()->GetContents();
    CInstVst2* pPlugin = nullptr;
    for (int i = 0; i < pContents->GetInstCount() && !pPlugin; i++)
        pPlugin = dynamic_cast<CInstVst2*>(pContents->GetInstAt(i));
    ASSERT_NE(nullptr, pPlugin);
    EXPECT_TRUE(pPlugin->HasLoadFailed());
    EXPECT_EQ(nullptr, pPlugin->GetPlugin());
    ASSERT_EQ(2, pPlugin->GetInputCount());
    ASSERT_EQ(2, pPlugin->GetOutputCount());
    for (int i = 0; i < 2; i++)
    {
        EXPECT_EQ(ConnTemplate, pPlugin->GetInputAt(short(i))->GetType()) << "input " << i;
        EXPECT_EQ(ConnTemplate, pPlugin->GetOutputAt(short(i))->GetType()) << "output " << i;
    }
    EXPECT_EQ(linksThere, Links(doc.GetTopModule()));

    CMessageRecorder messages;
    MouseEvent click;
    click.m_kind = 0;
    pPlugin->OnEditMouse(&click);
    ASSERT_EQ(1u, messages.GetCount());
    const std::string text = messages.GetMessages()[0].text.Std();
    EXPECT_NE(std::string::npos, text.find("Failed to load the VST plugin:")) << text;
    EXPECT_NE(std::string::npos, text.find(kMissing)) << text;

    const std::string saved = doc.WriteEditedStream();
    EXPECT_TRUE(Bytes(saved.begin(), saved.end()) == missing) << "the saved document differs from the file read";
}
}
