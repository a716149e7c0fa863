// The exported document stream's fields: byte layout of the header, every
// field back as written, the window-size and full-screen rules, and the
// tail's preset path and colour, with damaged counts refused.
#include "app/DocumentStream.h"
#include "platform/file/Archive.h"

#include "support/AppTestSupport.h"

namespace
{
// Shared by the layout and early-end tests. The strings are short enough for one-byte length
// prefixes, which the size sum further down counts on, and the about text's \r\n counts as two
// characters there.
CDocumentStreamFields SampleFields()
{
    CDocumentStreamFields fields;
    fields.m_viewScale = 8.5f;
    fields.m_defaultZoom = 6.0f;
    fields.m_title = "Drone";
    fields.m_secondName = "Drone";
    fields.m_formatMarker = 1;
    fields.m_aboutText = "A drone\r\nin two lines";
    fields.m_progressTotal = 3;
    fields.m_debugExport = 0;
    fields.m_splash = 0;
    fields.m_tablesInMemory = 1;
    fields.m_codeBufferSize = 750000;
    fields.m_exportDay = 28;
    fields.m_exportMonth = 2;
    fields.m_exportYear = 2011;
    fields.m_triggerLimitMode = 1;
    fields.m_fileVersion = 131;
    return fields;
}

// Runs the callable against a storing archive over a growable memory file and returns what reached
// the file.
template <class Write>
Bytes Written(Write write)
{
    CMemFile file(1024);
    {
        // The inner scope ends the archive before the file is read. A CArchive buffers its output,
        // so without Close the last bytes could still be missing from the file.
        CArchive ar(&file, CArchive::store);
        write(ar);
        ar.Close();
    }
    return ContentOf(file);
}

// Takes the bytes by value so the memory file has a writable buffer of its own that lasts until
// read returns; callers can pass a const object or a temporary. An exception from read passes
// through to the caller, which the EXPECT_THROW checks need.
template <class Read>
void ReadFrom(Bytes bytes, Read read)
{
    CMemFile file(bytes.data(), bytes.size());
    CArchive ar(&file, CArchive::load);
    read(ar);
}

TEST(CDocumentStreamTest, HeaderByteLayout)
{
    CDocumentStreamHeader header;
    header.m_windowWidth = 640;
    header.m_windowHeight = 480;
    header.m_fullScreen = 1;
    header.m_optionBits = kOptionNoMenuBar | kOptionDefaultAudio;
    const Bytes bytes = Written([&](CArchive& ar) { header.Write(ar); });
    // Thirteen bytes, integers with the low byte first: 640 is 0x280, stored as 80 02 00 00, and
    // 480 is 0x1E0, stored as E0 01 00 00. Then come the one-byte full-screen flag and the option
    // bits as four bytes.
    EXPECT_EQ(Bytes({ 0x80, 2, 0, 0, 0xE0, 1, 0, 0, 1, 5, 0, 0, 0 }), bytes);

    CDocumentStreamHeader back;
    ReadFrom(bytes, [&](CArchive& ar) { back.Read(ar); });
    EXPECT_EQ(640, back.GetWidthOrDefault());
    EXPECT_EQ(480, back.GetHeightOrDefault());
    EXPECT_TRUE(back.IsFullScreen());
    EXPECT_EQ(5, back.m_optionBits);
}

TEST(CDocumentStreamTest, WindowSizeAndFullScreenRules)
{
    // A zero width or height falls back to 200 or 100, each on its own, so 0 by 50 gives 200 by
    // 50.
    struct CCase { int32_t width, height; uint8_t fullScreen; int32_t expectWidth, expectHeight; bool expectFull; };
    const CCase cases[] =
    {
        { 0, 0, 0, 200, 100, false },
        { 0, 50, 1, 200, 50, true },
        { -30, 0, 2, -30, 100, false },        // negative kept; only 1 means full screen
        { 1, 1, 255, 1, 1, false },
    };
    for (const CCase& c : cases)
    {
        CDocumentStreamHeader header;
        header.m_windowWidth = c.width;
        header.m_windowHeight = c.height;
        header.m_fullScreen = c.fullScreen;
        EXPECT_EQ(c.expectWidth, header.GetWidthOrDefault());
        EXPECT_EQ(c.expectHeight, header.GetHeightOrDefault());
        EXPECT_EQ(c.expectFull, header.IsFullScreen());
    }
}

TEST(CDocumentStreamTest, FieldsComeBackAsWrittenAndEndWhereTheyShould)
{
    const CDocumentStreamFields fields = SampleFields();
    Bytes bytes = Written([&](CArchive& ar)
    {
        fields.Write(ar);
        ar << static_cast<int32_t>(0x5EC7105);       // what follows: the bitmap store
    });
    // 4+4 floats, three strings with 1-byte prefixes, the ints and bytes.
    const size_t strings = 3 + fields.m_title.GetLength() + fields.m_secondName.GetLength() + fields.m_aboutText.GetLength();
    // For the sample this is 8 + 34 + 36 = 78 bytes. The closing 4 is the marker written after the
    // fields, so the fields alone take 74.
    EXPECT_EQ(8 + strings + 4 + 4 + 4 + 1 + 1 + 4 + 1 + 6 + 1 + 4 + 2 + 4, bytes.size());

    CDocumentStreamFields back;
    int32_t after = 0;
    ReadFrom(bytes, [&](CArchive& ar)
    {
        back.Read(ar);
        ar >> after;
    });
    // The marker comes back intact only if Read consumed exactly the bytes Write produced; one
    // byte more or less would shift it.
    EXPECT_EQ(0x5EC7105, after);
    EXPECT_FLOAT_EQ(8.5f, back.m_viewScale);
    EXPECT_FLOAT_EQ(6.0f, back.m_defaultZoom);
    EXPECT_STREQ("Drone", back.m_title);
    EXPECT_STREQ("Drone", back.m_secondName);
    EXPECT_STREQ("A drone\r\nin two lines", back.m_aboutText);
    EXPECT_EQ(3, back.m_progressTotal);
    EXPECT_EQ(1, back.m_tablesInMemory);
    EXPECT_EQ(750000, back.m_codeBufferSize);
    EXPECT_EQ(28, back.m_exportDay);
    EXPECT_EQ(2, back.m_exportMonth);
    EXPECT_EQ(2011, back.m_exportYear);
    EXPECT_EQ(1, back.m_triggerLimitMode);
    EXPECT_EQ(131, back.m_fileVersion);
}

TEST(CDocumentStreamTest, FieldsThatEndEarlyThrow)
{
    const Bytes bytes = Written([&](CArchive& ar) { SampleFields().Write(ar); });
    // With 74 bytes of fields the cuts keep 0, 7, 37 and 73 bytes, so even one missing byte at the
    // end must throw.
    for (size_t keep : { size_t(0), size_t(7), bytes.size() / 2, bytes.size() - 1 })
    {
        // A new object for each cut, so nothing left by a read that threw carries over.
        CDocumentStreamFields back;
        EXPECT_THROW(ReadFrom(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(keep)),
                              [&](CArchive& ar) { back.Read(ar); }), CArchiveException) << keep;
    }
}

TEST(CDocumentStreamTest, TailPathAndBackgroundColour)
{
    CDocumentStreamTail tail;
    tail.m_presetManagerPath = { 4, 2 };        // inside sub-module 2 of the top module, at 4
    tail.m_red = 0x12;
    tail.m_green = 0x34;
    tail.m_blue = 0x56;
    const Bytes bytes = Written([&](CArchive& ar) { tail.Write(ar); });
    // The path is a four-byte count followed by that many four-byte entries; red, green and blue
    // follow as single bytes, 15 in all.
    EXPECT_EQ(Bytes({ 2, 0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0, 0x12, 0x34, 0x56 }), bytes);
    CDocumentStreamTail back;
    ReadFrom(bytes, [&](CArchive& ar) { back.Read(ar); });
    EXPECT_EQ((std::vector<int32_t> { 4, 2 }), back.m_presetManagerPath);
    // Packed as alpha, red, green, blue from the top byte down, with alpha set to FF although the
    // stream holds none.
    EXPECT_EQ(0xFF123456u, back.GetBackgroundColour());

    EXPECT_EQ(0xFFFFFFFFu, CDocumentStreamTail().GetBackgroundColour()) << "white without a colour component";

    // A count of 0 or less reads no path; the colour still follows.
    for (int32_t count : { 0, -5 })
    {
        Bytes raw;
        PutUInt32(raw, static_cast<uint32_t>(count));
        // The colour sits directly after the count, so taking any path entry would use up these
        // three bytes and the expected 0xFF010203 would not come out.
        raw.insert(raw.end(), { 1, 2, 3 });
        CDocumentStreamTail none;
        ReadFrom(raw, [&](CArchive& ar) { none.Read(ar); });
        EXPECT_TRUE(none.m_presetManagerPath.empty());
        EXPECT_EQ(0xFF010203u, none.GetBackgroundColour());
    }

    // A damaged count meets the end of the stream, without a huge allocation.
    Bytes huge;
    // The largest positive int32, so the zero-or-less rule does not catch it. Only one entry
    // follows, and reading the second must run into the end; room for all of them would be about 8
    // GB.
    PutUInt32(huge, 0x7FFFFFFF);
    PutUInt32(huge, 1);
    CDocumentStreamTail damaged;
    EXPECT_THROW(ReadFrom(huge, [&](CArchive& ar) { damaged.Read(ar); }), CArchiveException);
}
}
