// The document load's preset steps with the real components: the stored
// path of a manager inside a sub-module makes it the top module's manager,
// and once everything is loaded it numbers the parameters behind it.
#include "app/ExeApp.h"
#include "app/ExeDocument.h"
#include "app/SchematicArchive.h"
#include "components/Registry.h"
#include "components/data/InstPresetManager.h"
#include "core/IndexPath.h"
#include "core/InstFactory.h"
#include "core/InstOutput.h"
#include "core/Link.h"
#include "settings/ProcessFlags.h"

#include "core/ModuleTestSupport.h"

#include "support/AppTestSupport.h"

namespace
{

// Top module "Synth" holding the module "Voice" with a manager linked to
// two Preset Parameters; the stream names the manager by its path.
Bytes StreamWithManager()
{
    CSynth synth;
    auto pTop = std::make_unique<CInstCustom>(&synth, nullptr, GetSymbolByKind(1), 10, 10);
    pTop->SetCaption("Synth");
    CInstCustom* pVoice = PlaceModule(pTop.get(), 20, 2, "Voice");
    CInst* pManager = Place(pVoice, 190, 2, 2, "Presets");
    for (int i = 0; i < 2; i++)
    {
        CInst* pParam = Place(pVoice, 189, 12, 2 + 6 * i, "param");
        pVoice->AddLink(pManager, pParam, 0, 0);
    }
    CDocumentStreamTail tail;
    EXPECT_TRUE(GetPathIndices(pManager, pTop.get(), tail.m_presetManagerPath));
    CMemFile file(1024);
    CArchive ar(&file, CArchive::store);
    CDocumentStreamHeader().Write(ar);
    CDocumentStreamFields().Write(ar);
    synth.GetBitmapStore().PrepareSave();
    synth.GetBitmapStore().SaveBin(ar);
    synth.GetBitmapStore().RestoreAfterSave();
    pTop->SaveBin(ar);
    tail.Write(ar);
    ar.Close();
    return ContentOf(file);
}

}

TEST(ExePresetLoadTest, TheStoredManagerBecomesTheTopModulesAndNumbersItsParameters)
{
    SymbolLibrary::Build();
    RegisterAllKinds(CInstFactory::Instance());
    Bytes bytes = StreamWithManager();
    CMessageRecorder messages;
    {
        CEXEDoc doc;
        CMemFile file(bytes.data(), bytes.size());
        CArchive ar(&file, CArchive::load);
        doc.ReadDocumentStream(ar);
        auto* pManager = dynamic_cast<CInstPresetManager*>(doc.GetPresetManager());
        ASSERT_NE(nullptr, pManager);
        EXPECT_EQ(pManager, doc.GetTopModule()->GetOwnPresetManager());
        EXPECT_EQ(2u, pManager->GetPresetEntries().size()) << "the lists were rebuilt after the load";
        EXPECT_EQ(2u, pManager->GetAutomationEntries().size());
        EXPECT_EQ(0u, messages.GetCount());
    }
    SetApplicationMode(false);
    FreeSchematicFile();
}
