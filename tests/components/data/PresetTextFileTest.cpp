// The Preset Text File component: the exact bytes it writes, the layouts it
// reads, the program names it reports, and damaged files refused whole.
#include "DataTestSupport.h"
#include "components/data/InstPresetManager.h"
#include "components/data/InstPresetParams.h"
#include "components/data/InstPresetSave.h"
#include "settings/AppFolders.h"
#include "support/BuildFolder.h"
#include "support/CaseNames.h"

#include <clocale>
#include <fstream>
#include <locale.h>
#include <map>
#include <sstream>
#include <unistd.h>

namespace
{

// A Preset Text File with sources on Path, Curr, Order, Names and Opts;
// parameters hang on its Preset output without a manager.
class PresetFileTest : public CDataTest
{
protected:
    // Ports on the file component, as used here and below: inputs 0 Path, 1 save, 2 load, 3 Curr,
    // 4 Order, 5 Names; outputs 0 Preset, 1 program names, 2 Before, 3 After. The Names source is
    // created but left unlinked, so a plain save heads its columns 1, 2 and so on until a test
    // calls NamesInput.
    PresetFileTest()
    {
        m_pFile = MakeAs<CInstPresetSave>(191);
        m_pPath = Source(ConnString);
        m_pCurrent = Source(ConnBoolean);
        m_pOrder = Source(ConnBoolean);
        m_pNames = Source(ConnString);
        Link(m_pPath, 0, m_pFile, 0);
        Link(m_pCurrent, 0, m_pFile, 3);
        Link(m_pOrder, 0, m_pFile, 4);
        // The file is named after the running test, so two tests of this fixture never share one.
        // It is removed here as well as in the destructor, because a leftover from an aborted run
        // could pass for freshly written output.
        m_path = BuildFolderFile("preset-" + TestNameOf(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".txt");
        std::filesystem::remove(m_path);
        m_pPath->m_text = SystemPathFromPosix(m_path.string());
        m_pBefore = Sink();
        m_pAfter = Sink();
        Link(m_pFile, 2, m_pBefore, 0);
        Link(m_pFile, 3, m_pAfter, 0);
    }
    ~PresetFileTest() override { std::filesystem::remove(m_path); }

    // A kind named name on the file's Preset output with `programs` programs.
    template <class T>
    T* Param(int typeId, const char* name, int programs)
    {
        // T has to be the class behind typeId; the pairs used are 189 with CInstPreset, 536 with
        // CInstPresetString and 409 with CInstPresetArray.
        auto* p = MakeAs<T>(typeId);
        Link(m_pFile, 0, p, 0);
        CTestSource* pName = Source(ConnString);
        pName->m_text = name;
        // The array takes its name on input 4, the other two kinds on input 2.
        Link(pName, 0, p, typeId == 409 ? 4 : 2);
        // With no manager upstream, the program count is handed over by a direct call. Tests that
        // fill an array through LoadSavedData pass 0 here and let the record bring the count.
        p->L2R_SetNProgs(programs, 0);
        return p;
    }
    // The number of values is also the number of programs: { 0.25f, 1.0f } gives two programs,
    // with 0.25 in program 0 and 1.0 in program 1. Only the stored program values are set, not the
    // current one.
    CInstPreset* Float(const char* name, std::initializer_list<float> values)
    {
        auto* p = Param<CInstPreset>(189, name, int(values.size()));
        int i = 0;
        for (float v : values)
            p->SetProgramValue(i++, v);
        return p;
    }
    void Save() { m_pFile->L2R_TriggerId(Id(), 1); }
    void Load() { m_pFile->L2R_TriggerId(Id(), 2); }
    std::string Written()
    {
        // Binary mode keeps every CR and LF as stored, which the byte comparisons depend on. A
        // file that does not exist reads as an empty string.
        std::ifstream in(m_path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void Write(const std::string& bytes)
    {
        std::ofstream out(m_path, std::ios::binary);
        out << bytes;
    }
    void NamesInput(const char* text)
    {
        m_pNames->m_text = text;
        // The link is made on the first call only; a later call just changes the text on the
        // existing link.
        if (m_pFile->GetInputConnector(5)->GetLinkCount() == 0)
            Link(m_pNames, 0, m_pFile, 5);
    }

    CInstPresetSave* m_pFile = nullptr;
    CTestSource* m_pPath = nullptr;
    CTestSource* m_pCurrent = nullptr;
    CTestSource* m_pOrder = nullptr;
    CTestSource* m_pNames = nullptr;
    CTestSink* m_pBefore = nullptr;
    CTestSink* m_pAfter = nullptr;
    std::filesystem::path m_path;
};

// What a save of Vol with 0.25 and 1.0 must produce. The column heading line ends in a tab before
// its CR LF while the value row does not, and numbers carry six decimals.
const char kTwoPrograms[] =
    "Preset Table Format\r\nNumber of programs = 2\r\nNumber of parameters = 1\r\n\r\n"
    "Parameter\tType\t1\t2\t\r\nVol\tFloat\t0.250000\t1.000000\r\n";

}

TEST_F(PresetFileTest, SavesTheTableLayoutByteForByte)
{
    Float("Vol", { 0.25f, 1.0f });
    Save();
    EXPECT_EQ(kTwoPrograms, Written());
    EXPECT_EQ(1, m_pBefore->Count());
    EXPECT_EQ(1, m_pAfter->Count());
}

TEST_F(PresetFileTest, SavesAndReadsTheSameBytesUnderACommaLocale)
{
    CInstPreset* p = Float("Vol", { 0.25f, 1.0f });
    // Copied into a string, because the buffer setlocale returns may be overwritten by the next
    // setlocale call.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    locale_t comma = newlocale(LC_ALL_MASK, "de_DE.utf8", static_cast<locale_t>(0));
    // Skipping is only harmless at this point, while neither the process locale nor the thread
    // locale has been changed.
    if (comma == static_cast<locale_t>(0))
        GTEST_SKIP() << "no comma-decimal locale installed (de_DE.UTF-8, package \"locales\")";
    // Both locales are switched: setlocale changes the one for the whole process, uselocale the
    // one for this thread, which takes precedence in the C library's number formatting and
    // parsing.
    std::setlocale(LC_ALL, "de_DE.utf8");
    locale_t previous = uselocale(comma);
    Save();
    // Taken before Write replaces the file with the input for the load.
    const std::string written = Written();
    // These values differ from the saved 0.25 and 1.0, so finding them proves the load took
    // effect. A parser that expected a comma would stop at the point and read 0.75 as 0.
    Write("Preset Table Format\nNumber of programs = 2\nNumber of parameters = 1\n\nParameter\tType\t1\t2\n"
          "Vol\tFloat\t0.75\t1.5\n");
    Load();
    // The thread has to leave the comma locale before it is freed, since freeing a locale still in
    // use is undefined. All is restored ahead of the checks, so they and later tests run under the
    // usual locale.
    uselocale(previous);
    freelocale(comma);
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(kTwoPrograms, written);
    EXPECT_FLOAT_EQ(0.75f, p->GetProgramValue(0)) << "read with a point whatever the locale";
    EXPECT_FLOAT_EQ(1.5f, p->GetProgramValue(1));
}

TEST_F(PresetFileTest, OrderingLayoutCarriesOrdersAndReadsBackWithOrderOff)
{
    CInstPreset* pVol = Float("Vol", { 0.5f });
    pVol->SetOrder(3);
    auto* pArray = Param<CInstPresetArray>(409, "Env", 0);
    // The record reads: one program, two entries, the entries of each program (0.1, 0.2), one
    // byte, two more entry values, and last the order, 5. That order and the entry count come out
    // again in the row "Float Array (2)" followed by 5.
    LoadSavedData(pArray, CBytes().I32(1).I32(2).F32(0.1f).F32(0.2f).U8(0).F32(0.1f).F32(0.2f).I32(5).Get(), 131);
    m_pOrder->m_bool = true;
    Save();
    // An array's own row holds no values. Each entry follows on a row of its own, numbered from 1,
    // with the type and order cells left empty so that the value lands under program column 1.
    EXPECT_EQ("Preset Table Format with Ordering\r\nNumber of programs = 1\r\nNumber of parameters = 2\r\n\r\n"
              "Parameter\tType\tOrder\t1\t\r\n"
              "Vol\tFloat\t3\t0.500000\r\n"
              "Env\tFloat Array (2)\t5\t\r\n"
              "1\t\t\t0.100000\r\n"
              "2\t\t\t0.200000\r\n",
              Written());
    // Order, value and one array entry are all disturbed, so each check after the load can tell a
    // restored value from one that was never touched.
    pVol->SetOrder(-1);
    pVol->SetProgramValue(0, 0.0f);
    pArray->SetProgramEntry(0, 1, 0.0f);
    m_pOrder->m_bool = false;
    Load();
    EXPECT_EQ(-1, pVol->GetOrder()) << "Order off: orders stay";
    EXPECT_FLOAT_EQ(0.5f, pVol->GetProgramValue(0));
    EXPECT_FLOAT_EQ(0.2f, pArray->GetProgramEntry(0, 1));
    EXPECT_FLOAT_EQ(0.2f, pArray->GetCurrentEntry(1)) << "the current program reloaded";
    m_pOrder->m_bool = true;
    Load();
    EXPECT_EQ(3, pVol->GetOrder());
}

// The column holds the current value, not a stored program: programs 0 and 1 were set to 0.25 and
// 1.0, but the current value is still 0, hence 0.000000. In this mode the heading line has no
// closing tab.
TEST_F(PresetFileTest, CurrentProgramOnlyWithOneNameWritesThatColumn)
{
    Float("Vol", { 0.25f, 1.0f });
    NamesInput("Bright");
    m_pCurrent->m_bool = true;
    Save();
    EXPECT_EQ("Preset Table Format\r\nNumber of programs = 1\r\nNumber of parameters = 1\r\n\r\n"
              "Parameter\tType\tBright\r\nVol\tFloat\t0.000000\r\n",
              Written());
}

TEST_F(PresetFileTest, ReadsATableFileOfMoreProgramsAndReportsTheirNames)
{
    // Two programs against three columns in the file: 0.1 and 0.2 are taken and 0.3 has no place
    // to go, yet the names output still lists all three. The closing tab of the heading line adds
    // no fourth name.
    CInstPreset* p = Float("Vol", { 0.0f, 0.0f });
    CTestSink* pNames = Sink();
    Link(m_pFile, 1, pNames, 0);
    Write("Preset Table Format\tx\nNumber of programs = 3\nNumber of parameters = 1\n\n"
          "Parameter\tType\tSoft\tMid\tHard\t\nVol\tFloat\t0.1\t0.2\t0.3\n");
    Load();
    EXPECT_FLOAT_EQ(0.1f, p->GetProgramValue(0));
    EXPECT_FLOAT_EQ(0.2f, p->GetProgramValue(1));
    EXPECT_FLOAT_EQ(0.1f, p->GetValue()) << "the current program reloaded";
    EXPECT_STREQ("Soft\r\nMid\r\nHard", PullText(m_pFile, 1));
    EXPECT_EQ(1, pNames->Count());
}

TEST_F(PresetFileTest, StringsComeBackTrimmedAndAnEmptyLastValueKeepsTheStored)
{
    auto* p = Param<CInstPresetString>(536, "Title", 2);
    p->SetProgramString(1, "kept");
    // The Title row has two cells: the first is text with blanks around it, the second is empty.
    // An empty cell leaves the stored string alone, so program 1 stays "kept".
    Write("Preset Table Format\r\nNumber of programs = 2\r\nNumber of parameters = 1\r\n\r\n"
          "Parameter\tType\t1\t2\t\r\nTitle\tString\t  padded  \t\r\n");
    Load();
    EXPECT_STREQ("padded", p->GetProgramString(0));
    EXPECT_STREQ("kept", p->GetProgramString(1));
}

TEST_F(PresetFileTest, AStringRowWithoutValuesIsRefusedWholeInCurrentProgramMode)
{
    auto* pTitle = Param<CInstPresetString>(536, "Title", 1);
    pTitle->SetProgramString(0, "kept");
    // Brings "kept" into the current value too, so that both the current and the stored string can
    // show an unwanted change.
    pTitle->ReloadCurrent();
    CInstPreset* pVol = Float("Vol", { 0.125f });
    m_pCurrent->m_bool = true;
    // The good Vol row stands before the bad Title row. Vol staying at 0.125 therefore shows that
    // the rows are checked before any value is applied, not taken one by one until the fault.
    Write("Preset Table Format\nNumber of programs = 1\nNumber of parameters = 2\n\nParameter\tType\t1\n"
          "Vol\tFloat\t0.5\nTitle\tString (1)\n");
    Load();
    EXPECT_STREQ("kept", pTitle->GetValue());
    EXPECT_STREQ("kept", pTitle->GetProgramString(0));
    EXPECT_FLOAT_EQ(0.125f, pVol->GetProgramValue(0)) << "nothing of the file is taken";
    EXPECT_EQ(0, m_pAfter->Count());
    ASSERT_EQ(1u, s.Messages().GetCount());
    EXPECT_NE(std::string::npos, s.Messages().GetMessages()[0].text.Std().find("the row of Title holds no values"));
}

// Counterpart of the refused row: "Title", "String" and two empty cells is what the component
// itself writes for two empty strings, so it has to load without a message.
TEST_F(PresetFileTest, EmptyStringsAsWrittenStillLoadAndKeepTheStored)
{
    auto* pTitle = Param<CInstPresetString>(536, "Title", 2);
    CInstPreset* pVol = Float("Vol", { 0.25f, 1.0f });
    Save();
    EXPECT_NE(std::string::npos, Written().find("Title\tString\t\t\r\n"));
    pTitle->SetProgramString(0, "later");
    // Changed after the save, so that reading 1.0 again proves the load ran and did not merely
    // stay silent.
    pVol->SetProgramValue(1, 0.0f);
    Load();
    EXPECT_EQ(0u, s.Messages().GetCount());
    EXPECT_FLOAT_EQ(1.0f, pVol->GetProgramValue(1));
    EXPECT_STREQ("later", pTitle->GetProgramString(0)) << "a row of empty strings overwrites nothing";
}

TEST_F(PresetFileTest, ADuplicateNameFillsTheFirstOnly)
{
    CInstPreset* pFirst = Float("Vol", { 0.0f });
    CInstPreset* pSecond = Float("Vol", { 0.0f });
    Write("Preset Table Format\nNumber of programs = 1\nNumber of parameters = 1\n\nParameter\tType\t1\nVol\tFloat\t0.5\n");
    Load();
    EXPECT_FLOAT_EQ(0.5f, pFirst->GetProgramValue(0));
    EXPECT_FLOAT_EQ(0.0f, pSecond->GetProgramValue(0));
}

TEST_F(PresetFileTest, ReadsTheOlderColumnLayout)
{
    CInstPreset* p = Float("Vol", { 0.0f, 0.0f });
    auto* pArray = Param<CInstPresetArray>(409, "Env", 0);
    LoadSavedData(pArray, CBytes().I32(2).I32(2).F32(0).F32(0).F32(0).F32(0).U8(0).F32(0).F32(0).I32(-1).Get(), 131);
    // A column file lists one block per parameter. "Skipped" matches no parameter, and its single
    // value must still be read past or the Vol block would start on the wrong line. Array values
    // run program by program: 1 and 2 belong to program 0, 3 and 4 to program 1, so program 1
    // entry 1 is 4 and the current program's entry 1 is 2.
    Write("Preset Column Format\nNumber of programs = 2\nNumber of parameters = 3\nx\n"
          "Skipped\nFloat\nSize = 1\n9\n"
          "Vol\nFloat\nSize = 2\n0.25\n0.5\n"
          "Env\nFloat Array\nNumber of arrays = 2\nArray size = 2\n1\n2\n3\n4\n");
    Load();
    EXPECT_FLOAT_EQ(0.5f, p->GetProgramValue(1));
    EXPECT_FLOAT_EQ(4.0f, pArray->GetProgramEntry(1, 1));
    EXPECT_FLOAT_EQ(2.0f, pArray->GetCurrentEntry(1));
    EXPECT_STREQ("", PullText(m_pFile, 1)) << "a column file names no programs";
}

// No parameter hangs on the Preset output, so there is nothing to store; the save then neither
// opens the old file for writing nor fires Before.
TEST_F(PresetFileTest, NothingStoredLeavesTheOldFile)
{
    Write("old");
    Save();
    EXPECT_EQ("old", Written());
    EXPECT_EQ(0, m_pBefore->Count());
}

TEST_F(PresetFileTest, TabsAndLineBreaksInTextsAreWrittenAsSpacesAndSaidOnce)
{
    auto* p = Param<CInstPresetString>(536, "Ti\ttle", 1);
    // Each offending character becomes one space: "a", tab, "b", CR, LF, "c" turns into "a b  c",
    // with two spaces for the line break. The name is altered as well, yet a single message covers
    // both.
    p->SetProgramString(0, "a\tb\r\nc");
    Save();
    EXPECT_NE(std::string::npos, Written().find("Ti tle\tString\ta b  c\r\n"));
    EXPECT_EQ(1u, s.Messages().GetCount());
}

// ---- Targets that cannot be written

namespace
{

namespace fs = std::filesystem;

struct TargetCase
{
    const char* name;
    // Prepares the scratch folder and answers the path to save to.
    fs::path (*make)(const fs::path& folder);
    // Selects which half of the test applies: a replaced target with both triggers, or an
    // untouched folder with one message.
    bool writable;
    bool needsPermissions;      // the superuser writes there anyway
};

// Found by GoogleTest through the argument's type; it prints the row's name in place of a raw byte
// dump of the struct.
void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.name; }

void WriteFile(const fs::path& path, const char* bytes)
{
    // The temporary stream is closed at the end of the statement, so the bytes are on file before
    // a caller goes on to change permissions.
    std::ofstream(path, std::ios::binary) << bytes;
}

const TargetCase kTargets[] = {
    { "FolderMissing", [](const fs::path& folder) { return folder / "missing" / "p.txt"; }, false, false },
    { "PathUnderARegularFile",
      [](const fs::path& folder)
      {
          WriteFile(folder / "plain", "plain");
          return folder / "plain" / "p.txt";
      },
      false, false },
    { "ReadOnlyFolder",
      [](const fs::path& folder)
      {
          // Read and execute let the test list the folder and step into it, while the missing
          // write permission forbids creating anything there.
          fs::create_directory(folder / "locked");
          fs::permissions(folder / "locked", fs::perms::owner_read | fs::perms::owner_exec);
          return folder / "locked" / "p.txt";
      },
      false, true },
    { "ExistingReadOnlyFile",
      [](const fs::path& folder)
      {
          // The file has to be written before it is made read-only; the other way round this setup
          // could not fill it.
          WriteFile(folder / "p.txt", "old");
          fs::permissions(folder / "p.txt", fs::perms::owner_read);
          return folder / "p.txt";
      },
      false, true },
    { "WritableOverAnOldFile",
      [](const fs::path& folder)
      {
          WriteFile(folder / "p.txt", "old");
          return folder / "p.txt";
      },
      true, false },
};

class PresetSaveTargets : public PresetFileTest, public ::testing::WithParamInterface<TargetCase>
{
protected:
    // Clearing in the constructor handles what an aborted run left behind. m_folder is already set
    // by then, as members are initialised before the constructor's body runs.
    PresetSaveTargets() { Clear(); }
    ~PresetSaveTargets() override { Clear(); }

    void Clear()
    {
        // With an error code passed, a folder that does not exist yields an empty iteration
        // instead of an exception, which is the normal case on the first run.
        std::error_code ignored;
        // Write permission is given back before the removal, because the contents of a folder its
        // owner may not write to cannot be deleted.
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(m_folder, ignored))
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(m_folder, ignored);
    }
    // Everything in the scratch folder with the bytes of its regular files.
    std::map<std::string, std::string> Contents()
    {
        std::map<std::string, std::string> found;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(m_folder))
        {
            std::stringstream bytes;
            if (entry.is_regular_file())
                bytes << std::ifstream(entry.path(), std::ios::binary).rdbuf();
            // Folders are listed too, with empty bytes, so a stray folder changes the map just as
            // a stray file does.
            found[fs::relative(entry.path(), m_folder).string()] = bytes.str();
        }
        return found;
    }

    const fs::path m_folder = BuildFolderFile("preset-targets-" + TestNameOf(GetParam().name));
};

}

TEST_P(PresetSaveTargets, AnUnwritablePathFiresNothingAndSaysSo)
{
    const TargetCase& c = GetParam();
    // Permission bits do not stop the superuser, so the two read-only rows would wrongly report a
    // successful save.
    if (c.needsPermissions && ::geteuid() == 0)
        GTEST_SKIP() << "running as the superuser, who writes there anyway";
    fs::create_directories(m_folder);
    const fs::path target = c.make(m_folder);
    m_pPath->m_text = SystemPathFromPosix(target.string());
    Float("Vol", { 0.25f, 1.0f });
    // Taken after make has run, so files and folders the row itself prepared count as the starting
    // state.
    const std::map<std::string, std::string> before = Contents();
    Save();
    if (c.writable)
    {
        // The starting state with just the target's bytes set. Comparing whole maps also catches a
        // temporary file left next to the target, which would appear as an extra key.
        std::map<std::string, std::string> expected = before;
        expected[fs::relative(target, m_folder).string()] = kTwoPrograms;
        EXPECT_EQ(expected, Contents()) << "the target replaced, nothing left beside it";
        EXPECT_EQ(1, m_pBefore->Count());
        EXPECT_EQ(1, m_pAfter->Count());
        EXPECT_EQ(0u, s.Messages().GetCount());
        return;
    }
    EXPECT_EQ(before, Contents()) << "nothing written, created or left beside the target";
    EXPECT_EQ(0, m_pBefore->Count());
    EXPECT_EQ(0, m_pAfter->Count());
    ASSERT_EQ(1u, s.Messages().GetCount());
    EXPECT_NE(std::string::npos, s.Messages().GetMessages()[0].text.Std().find("Could not save"));
}

INSTANTIATE_TEST_SUITE_P(Targets, PresetSaveTargets, ::testing::ValuesIn(kTargets), RowName());

// ---- Damaged files

namespace
{

struct DamagedCase
{
    const char* name;
    // A std::string rather than a C string, since the Binary row contains a zero byte that would
    // end a C string early.
    std::string bytes;
};

void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.name; }

class DamagedPresetFiles : public PresetFileTest, public ::testing::WithParamInterface<DamagedCase> {};

// Stops after the program count, so each row adds its own parameter count. It must stay above
// kDamaged, whose initialisation uses it: objects in one source file are initialised from top to
// bottom.
const std::string kHead = "Preset Table Format\nNumber of programs = 1\n";

// Binary passes its length, 23: 19 characters of heading, a line feed and three raw bytes.
// TwoToThe31 is one more than a signed 32-bit integer holds. ColumnArraysOverflow asks for 65536
// times 65536 values, which is 2 to the 32nd and wraps to 0 in 32 bits, so a size check on the
// wrapped product would let it through. Where a row includes a good Vol line, its 0.5 must not be
// applied either.
const DamagedCase kDamaged[] = {
    { "Empty", "" },
    { "Binary", std::string("Preset Table Format\n\0\x01\x02", 23) },
    { "TruncatedInTheCounts", "Preset Table Format\nNumber of programs = 1\n" },
    { "TruncatedInTheRows", kHead + "Number of parameters = 2\n\nParameter\tType\t1\nVol\tFloat\t0.5\n" },
    { "ParametersPastTheEnd", kHead + "Number of parameters = 99999\n\nParameter\tType\t1\nVol\tFloat\t0.5\n" },
    { "ArrayPastTheEnd", kHead + "Number of parameters = 2\n\nParameter\tType\t1\nVol\tFloat\t0.5\nEnv\tFloat Array (1000000)\n1\t\t0.5\n" },
    { "TwoToThe31", "Preset Table Format\nNumber of programs = 2147483648\nNumber of parameters = 1\n\nParameter\tType\t1\nVol\tFloat\t0.5\n" },
    { "NoParameters", kHead + "Number of parameters = 0\n\n" },
    { "ColumnValuesPastTheEnd", "Preset Column Format\nNumber of programs = 1\nNumber of parameters = 1\nx\nVol\nFloat\nSize = 2147483647\n0.5\n" },
    { "ColumnArraysOverflow", "Column\n= 1\n= 1\nx\nEnv\nFloat Array\n= 65536\n= 65536\n1\n" },
    // A type word that asks for values and a row that holds none.
    { "StringTypeWithoutValues", kHead + "Number of parameters = 2\n\nParameter\tType\t1\nVol\tFloat\t0.5\nTitle\tString (1)\n" },
    { "StringTypeWithoutValuesAfterTabs", kHead + "Number of parameters = 2\n\nParameter\tType\t1\nVol\tFloat\t0.5\nTitle\tStrings\t\t\n" },
    { "FloatTypeWithoutValues", kHead + "Number of parameters = 2\n\nParameter\tType\t1\nVol\tFloat\t0.5\nGain\tFloat32\n" },
    { "StringTypeWithOnlyAnOrder",
      "Preset Table Format with Ordering\nNumber of programs = 1\nNumber of parameters = 2\n\nParameter\tType\tOrder\t1\n"
      "Vol\tFloat\t0\t0.5\nTitle\tString (1)\t4\n" },
};

}

TEST_P(DamagedPresetFiles, AreRefusedWithAMessageAndChangeNothing)
{
    // Carries the name the damaged files use, so any row applied by mistake would turn 0.125 into
    // 0.5.
    CInstPreset* p = Float("Vol", { 0.125f });
    Write(GetParam().bytes);
    Load();
    EXPECT_FLOAT_EQ(0.125f, p->GetProgramValue(0));
    EXPECT_EQ(0, m_pBefore->Count());
    EXPECT_EQ(0, m_pAfter->Count());
    ASSERT_EQ(1u, s.Messages().GetCount());
    EXPECT_NE(std::string::npos, s.Messages().GetMessages()[0].text.Std().find("cannot be loaded"));
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedPresetFiles, ::testing::ValuesIn(kDamaged), RowName());

namespace
{

// One document's presets wired as the user wires them: a manager with four
// programs, a section carrying a Preset Parameter and a Preset String, a
// Preset Parameter Array on the manager itself, and a Preset Text File whose
// own Preset output reaches the same section and array.
struct CPresetDocument
{
    // The document passed in must outlive this struct, which keeps a reference to its synth and
    // plain pointers to the components placed in its module.
    CPresetDocument(CTestSchematic& doc, const std::filesystem::path& path) : m_synth(doc.Synth())
    {
        CInstCustom* pTop = doc.Module();
        auto link = [pTop](CInst* pFrom, int out, CInst* pTo, int in)
        {
            EXPECT_NE(nullptr, LinkAsEditor(pTop, pFrom, out, pTo, in)) << "output " << out << " to input " << in;
        };
        auto constant = [&](int typeId, const char* text, CInst* pTo, int in)
        {
            CInst* p = Place(pTop, typeId, 0, 0);
            TypeLine(p, text);
            link(p, 0, pTo, in);
        };
        // static_cast checks nothing at run time, so each type number has to stay paired with its
        // class here and in the lines below.
        m_pManager = static_cast<CInstPresetManager*>(Place(pTop, 190, 10, 0));
        m_pFile = static_cast<CInstPresetSave*>(Place(pTop, 191, 10, 10));
        CInst* pSection = Place(pTop, 192, 20, 0);
        m_pVol = static_cast<CInstPreset*>(Place(pTop, 189, 30, 0));
        m_pTitle = static_cast<CInstPresetString*>(Place(pTop, 536, 30, 10));
        m_pEnv = static_cast<CInstPresetArray*>(Place(pTop, 409, 30, 20));
        // Its entry count comes from its saved record: one program of three.
        LoadSavedData(m_pEnv, CBytes().I32(1).I32(3).F32(0).F32(0).F32(0).U8(0).F32(0).F32(0).F32(0).I32(0).Get(), 131);
        // The section and the array each get two links on input 0. One lets the manager switch
        // programs, the other lets the file component reach the same parameters to save and load
        // them.
        for (CInst* pFrom : { static_cast<CInst*>(m_pManager), static_cast<CInst*>(m_pFile) })
        {
            link(pFrom, 0, pSection, 0);
            link(pFrom, 0, m_pEnv, 0);
        }
        link(pSection, 0, m_pVol, 0);
        link(pSection, 0, m_pTitle, 0);
        constant(88, "Vol", m_pVol, 2);
        constant(88, "Title", m_pTitle, 2);
        constant(88, "Env", m_pEnv, 4);
        constant(88, SystemPathFromPosix(path.string()).GetString(), m_pFile, 0);
        // Linked last, when the routes are complete, so that the count has a way to every
        // parameter: Env goes from the one program of its record to four.
        constant(29, "4", m_pManager, 0);
    }
    // Trigger ids come from this document's own synth, as two documents are alive at once in the
    // test.
    void Save() { m_pFile->L2R_TriggerId(m_synth.NewTriggerId(), 1); }
    void Load() { m_pFile->L2R_TriggerId(m_synth.NewTriggerId(), 2); }

    CSynth& m_synth;
    CInstPresetManager* m_pManager = nullptr;
    CInstPresetSave* m_pFile = nullptr;
    CInstPreset* m_pVol = nullptr;
    CInstPresetString* m_pTitle = nullptr;
    CInstPresetArray* m_pEnv = nullptr;
};

class PresetFileAcrossDocumentsTest : public CDataTest
{
protected:
    // Removed beforehand so that the check for the file after the first save cannot be met by one
    // from an earlier run.
    PresetFileAcrossDocumentsTest() { std::filesystem::remove(m_path); }
    ~PresetFileAcrossDocumentsTest() override { std::filesystem::remove(m_path); }

    const std::filesystem::path m_path = BuildFolderFile("preset-across-documents.txt");
};

}

TEST_F(PresetFileAcrossDocumentsTest, AFileSavedByOneDocumentLoadsIntoAnotherWithEqualValues)
{
    CPresetDocument first(s, m_path);
    ASSERT_EQ(4, first.m_pVol->GetProgramCount());
    ASSERT_EQ(3, first.m_pEnv->GetEntryCount());
    for (int p = 0; p < 4; p++)
    {
        // Gives -0.5, -0.125, 0.25 and 0.625. These values and the quarter steps of Env are exact
        // in binary and fit in six decimals, so they survive the trip through text and can be
        // compared with EXPECT_EQ.
        first.m_pVol->SetProgramValue(p, 0.375f * float(p) - 0.5f);
        first.m_pTitle->SetProgramString(p, CString("Take ") + CString(std::to_string(p + 1).c_str()));
        for (int e = 0; e < 3; e++)
            first.m_pEnv->SetProgramEntry(p, e, float(p) + 0.25f * float(e));
    }
    first.Save();
    ASSERT_TRUE(std::filesystem::exists(m_path));

    // A separate schematic with its own synth and messages; the two documents have only the file
    // path in common.
    CTestSchematic next;
    CPresetDocument second(next, m_path);
    // Guards the comparison below: if both documents began with equal values, a load that did
    // nothing would pass.
    ASSERT_NE(first.m_pVol->GetProgramValue(3), second.m_pVol->GetProgramValue(3)) << "the second starts with other values";
    second.Load();
    EXPECT_EQ(0u, next.Messages().GetCount());
    for (int p = 0; p < 4; p++)
    {
        EXPECT_EQ(first.m_pVol->GetProgramValue(p), second.m_pVol->GetProgramValue(p)) << "program " << p;
        EXPECT_STREQ(first.m_pTitle->GetProgramString(p), second.m_pTitle->GetProgramString(p)) << "program " << p;
        for (int e = 0; e < 3; e++)
            EXPECT_EQ(first.m_pEnv->GetProgramEntry(p, e), second.m_pEnv->GetProgramEntry(p, e)) << "program " << p << " entry " << e;
    }
    // The second document's manager switches to what the file brought.
    second.m_pManager->ChangeProgram(2, true, false);
    // After the switch the current values are those of program 2: 0.25 for Vol, "Take 3" for Title
    // and 2.25 for Env's entry 1.
    EXPECT_EQ(first.m_pVol->GetProgramValue(2), second.m_pVol->GetValue());
    EXPECT_STREQ(first.m_pTitle->GetProgramString(2), second.m_pTitle->GetValue());
    EXPECT_EQ(first.m_pEnv->GetProgramEntry(2, 1), second.m_pEnv->GetCurrentEntry(1));
}
