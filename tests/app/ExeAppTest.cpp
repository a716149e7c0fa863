// The payload step of start-up: a program file exported with a plain or a
// zipped schematic gives the same header; no payload and a damaged
// schematic start without one; a missing interpreter library shows its two
// messages and stops start-up; the shutdown frees the schematic file.
#include "app/ExeApp.h"
#include "app/SchematicArchive.h"
#include "app/SelfExtractor.h"
#include "settings/ProcessFlags.h"
#include "platform/file/Archive.h"
#include "platform/ui/MessageRecorder.h"

#include "support/AppTestSupport.h"

#include <cstring>

namespace
{
// A document stream's first fields: the header and the document fields,
// with a long about text so that the zip form is smaller.
Bytes StreamBytes(int32_t width, int32_t height, uint8_t fullScreen, int32_t options)
{
    CDocumentStreamHeader header;
    header.m_windowWidth = width;
    header.m_windowHeight = height;
    header.m_fullScreen = fullScreen;
    header.m_optionBits = options;
    CDocumentStreamFields fields;
    fields.m_title = "Test";
    fields.m_aboutText = CString(std::string(3000, 'a'));
    CMemFile file(1024);
    CArchive ar(&file, CArchive::store);
    header.Write(ar);
    fields.Write(ar);
    ar.Close();
    return ContentOf(file);
}

// The stored form of a stream: zipped through the schematic archive, or plain.
Bytes StoredForm(const Bytes& stream, bool zipped)
{
    if (!zipped)
        return stream;
    CMemFile target(1024);
    SchematicZipArchive zip(&target, false);
    zip.GetArchive().Write(stream.data(), stream.size());
    zip.Close();
    return ContentOf(target);
}

class CExeAppTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        FreeSchematicFile();
    }

    // A program file: a stub with "mod.kvd" holding schematic (when given)
    // and a library entry, as the exporter writes them.
    CString ExportedProgram(const Bytes* pSchematic)
    {
        WriteBytes(m_folder / "stub", NoiseBytes(2048));
        if (pSchematic == nullptr)
            return m_folder.SystemPath("stub");
        WriteBytes(m_folder / kInterpreterLibraryEntry, NoiseBytes(100));
        CMemFile memFile(1024);
        memFile.Write(pSchematic->data(), pSchematic->size());
        memFile.SeekToBegin();
        CSelfExtractor writer;
        writer.AddMemFile(&memFile, "mod.kvd");
        writer.AddFile(m_folder.SystemPath(kInterpreterLibraryEntry));
        EXPECT_EQ(kPayloadSuccess, writer.Create(m_folder.SystemPath("stub"), m_folder.SystemPath("program")));
        return m_folder.SystemPath("program");
    }

    CAppTempFolder m_folder;
    CMessageRecorder m_messages;
};

TEST_F(CExeAppTest, PlainAndZippedSchematicsGiveTheSameHeader)
{
    const Bytes stream = StreamBytes(640, 360, 1, kOptionNoMenuBar | kOptionEscapeQuits);
    for (bool zipped : { false, true })
    {
        const Bytes stored = StoredForm(stream, zipped);
        ASSERT_EQ(zipped, stored[0] == 'P' && stored[1] == 'K');
        CEXEApp app;
        ASSERT_TRUE(app.LoadPayload(ExportedProgram(&stored)));
        int width = 0, height = 0;
        GetWindowSize(&width, &height);
        EXPECT_EQ(640, width);
        EXPECT_EQ(360, height);
        EXPECT_TRUE(IsFullScreenStart());
        EXPECT_EQ(kOptionNoMenuBar | kOptionEscapeQuits, GetOptionBits());
        ASSERT_NE(nullptr, GetSchematicFile());
        EXPECT_EQ(0u, GetSchematicFile()->GetPosition()) << "left at its start for the document";
        EXPECT_EQ(stored, ContentOf(*GetSchematicFile()));
        EXPECT_EQ(m_folder.SystemPath("program"), GetAppPath());
        app.ExitInstance();
        EXPECT_EQ(nullptr, GetSchematicFile());
    }
    EXPECT_EQ(0u, m_messages.GetCount());
}

TEST_F(CExeAppTest, ZeroSizeBecomesTwoHundredByOneHundred)
{
    const Bytes stream = StreamBytes(0, 0, 2, 0);
    CEXEApp app;
    ASSERT_TRUE(app.LoadPayload(ExportedProgram(&stream)));
    int width = 0, height = 0;
    GetWindowSize(&width, &height);
    EXPECT_EQ(200, width);
    EXPECT_EQ(100, height);
    EXPECT_FALSE(IsFullScreenStart()) << "only 1 means full screen";
}

// A program without a payload is the plain run-time: nothing is shown here
// (the caller says it in one sentence) and nothing counts as refused.
TEST_F(CExeAppTest, ProgramWithoutPayloadStartsWithoutSchematic)
{
    CEXEApp app;
    ASSERT_TRUE(app.LoadPayload(ExportedProgram(nullptr)));
    EXPECT_EQ(nullptr, GetSchematicFile());
    EXPECT_FALSE(IsSchematicRefused());
    int width = 0, height = 0;
    GetWindowSize(&width, &height);
    EXPECT_EQ(200, width);
    EXPECT_EQ(100, height);
    EXPECT_EQ(0u, m_messages.GetCount());
}

// A damaged trailer has its one message from the extractor and counts as a
// refused schematic, so that no second message follows.
TEST_F(CExeAppTest, DamagedTrailerIsReportedOnceAndRefused)
{
    const Bytes stream = StreamBytes(300, 300, 0, 0);
    ExportedProgram(&stream);
    Bytes program = ReadBytes(m_folder / "program");
    ASSERT_GT(program.size(), 8u);
    const uint32_t count = 300;
    std::memcpy(&program[program.size() - 8], &count, sizeof count);
    WriteBytes(m_folder / "program", program);
    CEXEApp app;
    ASSERT_TRUE(app.LoadPayload(m_folder.SystemPath("program")));
    EXPECT_EQ(nullptr, GetSchematicFile());
    EXPECT_TRUE(IsSchematicRefused());
    ASSERT_EQ(1u, m_messages.GetCount());
    EXPECT_STREQ("Damaged payload", m_messages.GetMessages()[0].text);
}

TEST_F(CExeAppTest, SchematicTooShortForItsHeaderIsReportedAndDropped)
{
    for (const Bytes& stored : { Bytes { 1, 2, 3, 4, 5 }, Bytes { 'P', 'K', 1, 2, 3, 4, 5, 6, 7, 8, 9 } })
    {
        CMessageRecorder messages;
        CEXEApp app;
        ASSERT_TRUE(app.LoadPayload(ExportedProgram(&stored)));
        EXPECT_EQ(nullptr, GetSchematicFile());
        int width = 0, height = 0;
        GetWindowSize(&width, &height);
        EXPECT_EQ(200, width);
        ASSERT_EQ(1u, messages.GetCount());
        EXPECT_EQ(0, messages.GetMessages()[0].text.Find("The schematic of this program cannot be read"));
    }
}

TEST_F(CExeAppTest, MissingInterpreterLibraryEndsStartUpWithItsTwoMessages)
{
    const Bytes stream = StreamBytes(300, 300, 0, 0);
    CEXEApp app;
    app.SetInterpreterLibraryNames({ "libschematic-no-such-interpreter.so.9" });
    EXPECT_FALSE(app.LoadPayload(ExportedProgram(&stream)));
    const std::vector<CRecordedMessage> messages = m_messages.GetMessages();
    ASSERT_EQ(2u, messages.size());
    EXPECT_EQ(0, messages[0].text.Find("Could not find msvcr90-ruby191.dll. There are 3 possible solutions:\n\n1. Acquire"));
    EXPECT_EQ(0, messages[1].text.Find("LoadSchematic failed with error "));
    EXPECT_NE(-1, messages[1].text.Find("libschematic-no-such-interpreter"));
    EXPECT_STREQ("Error", messages[1].caption);
    int width = 0, height = 0;
    GetWindowSize(&width, &height);
    EXPECT_EQ(200, width);
    EXPECT_EQ(100, height);
    EXPECT_EQ(nullptr, GetSchematicFile());
}

TEST_F(CExeAppTest, SystemInterpreterLibraryLoads)
{
    // The default name is the system's libruby, which set-up installs.
    const Bytes stream = StreamBytes(10, 10, 0, 0);
    CEXEApp app;
    EXPECT_TRUE(app.LoadPayload(ExportedProgram(&stream)));
    EXPECT_EQ(0u, m_messages.GetCount());
}

TEST_F(CExeAppTest, InitInstanceSetsTheRunTimeFlags)
{
    CEXEApp app;
    ASSERT_TRUE(app.InitInstance(ExportedProgram(nullptr)));
    EXPECT_TRUE(IsApplicationMode());
    EXPECT_TRUE(IsRunTime());
    SetApplicationMode(false);
}

TEST(CReportLastErrorTest, FormatsOperationCodeAndText)
{
    CMessageRecorder messages;
    ReportLastError("LoadSchematic", 2, "No such file or directory");
    ReportLastError("Open", 13);
    ASSERT_EQ(2u, messages.GetCount());
    EXPECT_STREQ("LoadSchematic failed with error 2: No such file or directory", messages.GetMessages()[0].text);
    EXPECT_STREQ("Open failed with error 13: Permission denied", messages.GetMessages()[1].text);
    EXPECT_STREQ("Error", messages.GetMessages()[0].caption);
}

TEST(CAboutTest, DefaultsAndChanges)
{
    EXPECT_STREQ("About This Application", GetAboutTitle());
    EXPECT_STREQ("", GetAboutText());
    SetAboutTitle("About Drone");
    SetAboutText("text");
    EXPECT_STREQ("About Drone", GetAboutTitle());
    EXPECT_STREQ("text", GetAboutText());
    SetAboutTitle("About This Application");
    SetAboutText("");
}
}
