// Selection snapshots (Shift with C, D, F, X) in a headless editor window:
// the files in the documents' Clippings folder and their numbering, the
// picture's size (snapped, with the margin; the snapshot mode's smaller
// margin), the selection kept or cleared, the clipboard's copy, and a file
// that cannot be written.
#include "tests/editor/support/EditorWindowFixture.h"

#include "editor/modifier/SchematicModifier.h"
#include "platform/graphics/Image.h"
#include "platform/window/Clipboard.h"
#include "platform/window/StatusBar.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace
{
namespace fs = std::filesystem;

// Keeps only the latest text of pane 0, where the tests look for the outcome of a save; texts for
// other panes are dropped.
class CStatusRecorder : public CStatusBar
{
public:
    void SetPaneText(int pane, const CString& text) override
    {
        if (pane == 0)
            m_text = text.GetString();
    }
    std::string m_text;
};

// Sends the documents folder to a temporary directory for each test, so file names and their
// numbering start afresh and the user's own folder is not touched.
class SnapshotTest : public EditorWindowTest
{
protected:
    void SetUp() override
    {
        // The process id keeps test processes running side by side apart; a directory left by an
        // earlier run with the same id is removed first.
        m_documents = fs::temp_directory_path() / ("snapshot-docs-" + std::to_string(::getpid()));
        fs::remove_all(m_documents);
        fs::create_directories(m_documents);
        const char* pOld = std::getenv("XDG_DOCUMENTS_DIR");
        // An unset variable and an empty one are told apart, so TearDown can put back exactly what
        // was there. The text is copied because setenv may invalidate the pointer from getenv.
        m_hadDocuments = pOld != nullptr;
        m_oldDocuments = pOld ? pOld : "";
        ::setenv("XDG_DOCUMENTS_DIR", m_documents.c_str(), 1);
        // The window is set up only after the variable points to the temporary directory, so it
        // cannot pick up the real folder on the way.
        EditorWindowTest::SetUp();
        // The name without folder and extension, "Bass line", is what the clip files are called
        // after.
        Synth().SetDocumentPath("\\home\\user\\Songs\\Bass line.kvs");
        Wnd().SetStatusBar(&m_status);
        m_item = Place(1, 10, 8);
        Wnd().RedrawAllNow();
    }
    void TearDown() override
    {
        // The window lets go of the recorder before the base class takes the window down.
        Wnd().SetStatusBar(nullptr);
        EditorWindowTest::TearDown();
        if (m_hadDocuments)
            ::setenv("XDG_DOCUMENTS_DIR", m_oldDocuments.c_str(), 1);
        else
            ::unsetenv("XDG_DOCUMENTS_DIR");
        fs::remove_all(m_documents);
    }
    // Shift (and Ctrl) with the letter, as the user presses them.
    void Snap(unsigned letter, bool ctrl = false)
    {
        HeadlessSetModifiers(true, ctrl, false);
        Key(letter);
        // The keys stay down until they are released here; otherwise a later plain key would
        // arrive as a chord.
        HeadlessSetModifiers(false, false, false);
    }
    void SelectItem()
    {
        Modifier().ClearSelection(false);
        Modifier().SetItemSelected(CInstRef(m_item), true);
        Wnd().RedrawAllNow();
    }
    fs::path Clip(const char* name) const { return m_documents / "Clippings" / name; }
    std::unique_ptr<gfx::Bitmap> Load(const fs::path& path) const
    {
        // FromFile hands back a new bitmap, which the caller owns through the pointer.
        return std::unique_ptr<gfx::Bitmap>(gfx::Bitmap::FromFile(path.c_str()));
    }

    fs::path m_documents;
    bool m_hadDocuments = false;
    std::string m_oldDocuments;
    CStatusRecorder m_status;
    CInst* m_item = nullptr;
};

TEST_F(SnapshotTest, ShiftDSavesNamedAfterTheDocumentAndNumbersTheNextOne)
{
    SelectItem();
    Snap('D');
    ASSERT_TRUE(fs::exists(Clip("Bass line clip.png")));
    // The first file has no number. It still exists now, so the second snapshot takes "-1" and
    // does not overwrite it.
    Snap('D');
    ASSERT_TRUE(fs::exists(Clip("Bass line clip-1.png")));
    // The same area twice: the same picture, and the selection stays.
    const auto first = Load(Clip("Bass line clip.png"));
    const auto second = Load(Clip("Bass line clip-1.png"));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->GetWidth(), second->GetWidth());
    EXPECT_EQ(first->GetHeight(), second->GetHeight());
    EXPECT_EQ(1u, Modifier().GetSelection().size());
    // Whole grid units around the item, with at least the margin of four.
    const int z = 8;
    const CRect item = RectFToClientRect(CInstRef(m_item).GetRect(z));
    EXPECT_EQ(0u, first->GetWidth() % z);
    EXPECT_EQ(0u, first->GetHeight() % z);
    // Four units on each side make 8 x 8 = 64 pixels. One unit, 8 pixels, is allowed for snapping
    // to the grid, so the picture must be at least 56 pixels wider than the item.
    EXPECT_GE(int(first->GetWidth()), item.Width() + 8 * z - z);
    EXPECT_GE(int(first->GetHeight()), item.Height() + 8 * z - z);
    EXPECT_EQ(std::string::npos, m_status.m_text.find("could not")) << m_status.m_text;
}

TEST_F(SnapshotTest, ShiftXKeepsTheSelectionAndShiftCClearsItAndSavesNothing)
{
    SelectItem();
    Snap('X');
    EXPECT_EQ(1u, Modifier().GetSelection().size());
    // Taken before Shift+C replaces the clipboard's picture, so that the two sizes can be compared
    // below.
    const auto marked = GetClipboardBitmap();
    ASSERT_NE(nullptr, marked);
    Snap('C');
    EXPECT_TRUE(Modifier().GetSelection().empty());
    const auto plain = GetClipboardBitmap();
    ASSERT_NE(nullptr, plain);
    // Neither X nor C may have written a file, so this one check covers both.
    EXPECT_FALSE(fs::exists(m_documents / "Clippings" / "Bass line clip.png"));
    // Without marks the item's own area only: no larger than with them.
    EXPECT_LE(plain->GetWidth(), marked->GetWidth());
    // Shift+F saves the unmarked picture.
    SelectItem();
    // C cleared the selection, hence the new SelectItem above. As nothing was saved before, F gets
    // the name without a number.
    Snap('F');
    EXPECT_TRUE(fs::exists(Clip("Bass line clip.png")));
    EXPECT_TRUE(Modifier().GetSelection().empty());
}

TEST_F(SnapshotTest, AnEmptySelectionIsTheMarginOnlyAndTheSnapshotModeShrinksIt)
{
    Snap('C');
    auto picture = GetClipboardBitmap();
    ASSERT_NE(nullptr, picture);
    // With nothing selected only the margin is left: four units on both sides, 2 x 4 x 8 = 64.
    EXPECT_EQ(64u, picture->GetWidth()) << "8 Z at zoom 8";
    EXPECT_EQ(64u, picture->GetHeight());
    SelectItem();
    Snap('X');
    const auto wide = GetClipboardBitmap();
    ASSERT_NE(nullptr, wide);

    // Ctrl+Shift+Alt+Page Down: the snapshot mode, one grid unit around.
    HeadlessSetModifiers(true, true, true);
    Key(VK_NEXT);
    HeadlessSetModifiers(false, false, false);
    ASSERT_TRUE(Wnd().IsSnapshotMode());
    Snap('X');
    const auto tight = GetClipboardBitmap();
    ASSERT_NE(nullptr, tight);
    // The margin shrinks from four units to one, three less on each of two sides: 6 x 8 = 48
    // pixels.
    EXPECT_EQ(wide->GetWidth() - 6 * 8, tight->GetWidth()) << "one unit each side, not four";
    EXPECT_EQ(wide->GetHeight() - 6 * 8, tight->GetHeight());
    // X kept the selection, so it is cleared by hand. The mode is still on, and the margin alone
    // gives 2 x 1 x 8 = 16.
    Modifier().ClearSelection(false);
    Snap('C');
    picture = GetClipboardBitmap();
    ASSERT_NE(nullptr, picture);
    EXPECT_EQ(16u, picture->GetWidth());
    EXPECT_EQ(16u, picture->GetHeight());
}

TEST_F(SnapshotTest, TheClipboardHoldsTheSavedPictureOverWhite)
{
    SelectItem();
    Snap('D');
    const auto saved = Load(Clip("Bass line clip.png"));
    const auto copied = GetClipboardBitmap();
    ASSERT_TRUE(saved && copied);
    ASSERT_EQ(saved->GetWidth(), copied->GetWidth());
    ASSERT_EQ(saved->GetHeight(), copied->GetHeight());
    int differing = 0;
    int opaque = 0;
    for (int y = 0; y < int(saved->GetHeight()); y++)
        for (int x = 0; x < int(saved->GetWidth()); x++)
        {
            gfx::Color a;
            gfx::Color b;
            saved->GetPixel(x, y, &a);
            copied->GetPixel(x, y, &b);
            // Counts solid pixels, so that a wholly transparent picture, which would match plain
            // white everywhere, cannot pass.
            opaque += a.GetA() == 255;
            // A solid pixel must arrive unchanged and a fully transparent one as white. Partly
            // transparent pixels are left out of the count, as their blended value is not worked
            // out here.
            const gfx::ARGB expected = a.GetA() == 255 ? a.GetValue() : 0xFFFFFFFF;
            differing += a.GetA() != 0 && a.GetA() != 255 ? 0 : expected != b.GetValue();
        }
    EXPECT_GT(opaque, 0);
    EXPECT_EQ(0, differing);
}

TEST_F(SnapshotTest, AFileThatCannotBeWrittenIsSaidAndTheClipboardStillGetsThePicture)
{
    // A file where the Clippings folder should be.
    std::ofstream(m_documents / "Clippings") << "in the way";
    // Text goes in first, so that the picture found at the end should come from this snapshot and
    // not from an earlier test.
    SetClipboardText("before");
    SelectItem();
    Snap('D');
    // The last status text has to name both the failure and the file that was meant.
    EXPECT_NE(std::string::npos, m_status.m_text.find("could not be saved")) << m_status.m_text;
    EXPECT_NE(std::string::npos, m_status.m_text.find("Bass line clip.png")) << m_status.m_text;
    EXPECT_NE(nullptr, GetClipboardBitmap());
}
}
