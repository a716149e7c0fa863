// The program's icon: the group record and images built from an icon file,
// the files refused whole (the default kept), the payload entry read back,
// the pictures decoded, and the launcher written beside the program.
#include "app/DesktopEntry.h"
#include "app/ExeIcon.h"

#include "IconTestSupport.h"
#include "support/CaseNames.h"

#include <functional>

namespace
{
// Puts count bytes starting at at together with the lowest byte first, so the bytes 06 00 read as
// 6. There is no range check: at + count must stay within bytes, and count may be at most 4 to fit
// the result.
uint32_t Le(const Bytes& bytes, size_t at, int count)
{
    uint32_t value = 0;
    for (int i = 0; i < count; i++)
        value |= static_cast<uint32_t>(bytes[at + i]) << (8 * i);
    return value;
}

// A default icon to see whether a refused file replaced it.
CExeIcon DefaultIcon()
{
    CExeIcon icon;
    CString reason;
    // EXPECT rather than ASSERT, because a fatal assertion can only return from a function without
    // a result.
    EXPECT_TRUE(BuildExeIcon(IconFile({ { 32, PngPicture(32, 32, 0xFF00FF00u) } }), &icon, &reason));
    return icon;
}
}

// The icon file's images as PNG pictures or as bitmaps.
struct ImageFormCase
{
    const char* name;
    bool bitmaps;
};
// The parameter name generator prints the case through this function, so the name becomes part of
// the test's name and may hold only letters, digits and underscores.
void PrintTo(const ImageFormCase& c, std::ostream* os) { *os << c.name; }

class SixImageIconTest : public ::testing::TestWithParam<ImageFormCase> {};

// Follows one icon through the whole round trip: file to group and images, to one payload entry,
// back to an icon, and to file bytes again. The last comparison is byte for byte, so it also fixes
// the order and placing of the images in the rebuilt file.
TEST_P(SixImageIconTest, GivesANinetyByteGroupWithIdsFromZeroAndTheirImages)
{
    const Bytes file = SixImageIconFile(GetParam().bitmaps);
    CExeIcon icon;
    CString reason;
    ASSERT_TRUE(BuildExeIcon(file, &icon, &reason)) << reason.Std();
    // 6 header bytes and 6 entries of 14 bytes each: 6 + 14 * 6 = 90.
    ASSERT_EQ(90u, icon.m_group.size());
    EXPECT_EQ(0u, Le(icon.m_group, 0, 2));
    EXPECT_EQ(1u, Le(icon.m_group, 2, 2));
    EXPECT_EQ(6u, Le(icon.m_group, 4, 2));
    ASSERT_EQ(6u, icon.m_images.size());
    for (size_t i = 0; i < 6; i++)
    {
        // A group entry is two bytes shorter than a directory entry, because a 2-byte id takes the
        // place of the 4-byte file offset. For the last image, i = 5, the entries start at 76 and
        // 86.
        const size_t group = 6 + 14 * i;
        const size_t directory = 6 + 16 * i;
        // Width to image size as the file has them, then the id.
        EXPECT_TRUE(std::equal(file.begin() + directory, file.begin() + directory + 12, icon.m_group.begin() + group))
            << "entry " << i;
        EXPECT_EQ(i, Le(icon.m_group, group + 12, 2));
        // The offset counts from the start of the file, and the image's size is the 4 bytes just
        // before it in the directory entry.
        const uint32_t offset = Le(file, directory + 12, 4);
        EXPECT_EQ(Bytes(file.begin() + offset, file.begin() + offset + Le(file, directory + 8, 4)), icon.m_images[i]);
    }

    // The payload entry is the group then the images, and reads back.
    const Bytes entry = icon.ToEntry();
    EXPECT_EQ(Bytes(entry.begin(), entry.begin() + 90), icon.m_group);
    CExeIcon back;
    ASSERT_TRUE(back.FromEntry(entry));
    EXPECT_EQ(icon.m_group, back.m_group);
    EXPECT_EQ(icon.m_images, back.m_images);
    // The icon file made of them again is the original.
    EXPECT_EQ(file, back.ToIconFile());
}

TEST_P(SixImageIconTest, PicturesDecodeInIdOrderAndThePngIsTheLargest)
{
    CExeIcon icon;
    CString reason;
    ASSERT_TRUE(BuildExeIcon(SixImageIconFile(GetParam().bitmaps), &icon, &reason));
    const auto pictures = DecodeIconPictures(icon);
    ASSERT_EQ(6u, pictures.size());
    for (size_t i = 0; i < 6; i++)
    {
        // The pictures grow by 16 with each id, from 16 to 96, so a wrong order shows as a wrong
        // size.
        EXPECT_EQ(16u * (i + 1), pictures[i]->GetWidth());
        EXPECT_EQ(16u * (i + 1), pictures[i]->GetHeight());
        gfx::Color colour;
        // A point near the bottom left, (3, 14) in the smallest picture. It lies inside all six
        // sizes.
        pictures[i]->GetPixel(3, int(pictures[i]->GetHeight()) - 2, &colour);
        EXPECT_EQ(SixImageColour(i), colour.GetValue()) << "picture " << i;
    }
    const std::string png = IconPicturePng(icon);
    ASSERT_FALSE(png.empty());
    // The bitmap comes back as a plain pointer, which the unique_ptr takes over and deletes.
    std::unique_ptr<gfx::Bitmap> largest(gfx::Bitmap::FromMemory(png.data(), png.size()));
    ASSERT_NE(nullptr, largest);
    EXPECT_EQ(96u, largest->GetWidth());
    gfx::Color colour;
    largest->GetPixel(40, 40, &colour);
    // The image with id 5 is the 96 pixel one; its colour shows that the picture was not scaled up
    // from a smaller one.
    EXPECT_EQ(SixImageColour(5), colour.GetValue());
}

INSTANTIATE_TEST_SUITE_P(Forms, SixImageIconTest, ::testing::Values(
    ImageFormCase { "PngPictures", false },
    ImageFormCase { "Bitmaps", true }),
    ::testing::PrintToStringParamName());

// Bitmaps of every depth an icon uses decode to their colour (the colour
// tables' first entry where there is one).
struct BitmapDepthCase
{
    const char* name;
    int bitsPerPixel;
};
void PrintTo(const BitmapDepthCase& c, std::ostream* os) { *os << c.name; }

class BitmapDepthTest : public ::testing::TestWithParam<BitmapDepthCase> {};

TEST_P(BitmapDepthTest, IsTakenAndDecodesToItsColour)
{
    // The alpha byte is FF and is compared too, so depths that store no alpha must still decode as
    // opaque.
    constexpr uint32_t kColour = 0xFF4080C0u;
    CExeIcon icon;
    CString reason;
    ASSERT_TRUE(BuildExeIcon(IconFile({ { 24, DibPicture(24, kColour, GetParam().bitsPerPixel) } }), &icon, &reason))
        << reason.Std();
    const auto pictures = DecodeIconPictures(icon);
    ASSERT_EQ(1u, pictures.size());
    EXPECT_EQ(24u, pictures[0]->GetWidth());
    EXPECT_EQ(24u, pictures[0]->GetHeight());
    gfx::Color colour;
    pictures[0]->GetPixel(7, 11, &colour);
    EXPECT_EQ(kColour, colour.GetValue());
}

INSTANTIATE_TEST_SUITE_P(Depths, BitmapDepthTest, ::testing::Values(
    BitmapDepthCase { "Bits32", 32 },
    BitmapDepthCase { "Bits24", 24 },
    BitmapDepthCase { "Bits8", 8 },
    BitmapDepthCase { "Bits4", 4 }),
    ::testing::PrintToStringParamName());

struct RefusedIconCase
{
    const char* name;
    // Holds a function and not the bytes, so a file is only built when its own test runs.
    std::function<Bytes()> make;
};
void PrintTo(const RefusedIconCase& c, std::ostream* os) { *os << c.name; }

class RefusedIconTest : public ::testing::TestWithParam<RefusedIconCase> {};

// The file goes through the disk because ReplaceExeIcon takes a path. The icon starts out valid
// and is compared with a copy made before the call, so a replacement that fails halfway would show
// in the group or in the images.
TEST_P(RefusedIconTest, IsRefusedWithAReasonAndTheDefaultStays)
{
    CAppTempFolder folder;
    WriteBytes(folder / "bad.ico", GetParam().make());
    CExeIcon icon = DefaultIcon();
    const CExeIcon before = icon;
    CString reason;
    EXPECT_FALSE(ReplaceExeIcon(icon, folder.SystemPath("bad.ico"), &reason));
    EXPECT_FALSE(reason.IsEmpty());
    EXPECT_EQ(before.m_group, icon.m_group);
    EXPECT_EQ(before.m_images, icon.m_images);
}

Bytes WithLastImagePastTheEnd()
{
    Bytes file = SixImageIconFile();
    // The last entry's offset moved one byte further: its image ends past
    // the file's last byte.
    const size_t at = 6 + 16 * 5 + 12;
    const uint32_t offset = Le(file, at, 4) + 1;
    // Writes the offset back with the lowest byte first, the reverse of Le.
    for (int i = 0; i < 4; i++)
        file[at + i] = static_cast<uint8_t>(offset >> (8 * i));
    return file;
}

// The second image of a two-bitmap icon with its header changed at
// offset to value (width bytes).
Bytes WithBitmapField(size_t offset, uint32_t value, int width)
{
    Bytes second = DibPicture(32, 0xFF808080u);
    for (int i = 0; i < width; i++)
        second[offset + size_t(i)] = static_cast<uint8_t>(value >> (8 * i));
    return IconFile({ { 16, DibPicture(16, 0xFF0000FFu) }, { 32, second } });
}

Bytes WithBitmapCutShort()
{
    Bytes second = DibPicture(32, 0xFF808080u, 8);
    // 40 header bytes, 256 colours of 4 bytes and 31 of the 32 rows of 32 bytes: 2056 bytes are
    // kept, where the pixels alone would need 2088.
    second.resize(40 + 4 * 256 + 32 * 31);   // the colour table whole, the last row of pixels and the mask gone
    return IconFile({ { 16, DibPicture(16, 0xFF0000FFu) }, { 32, second } });
}

Bytes WithEmptyImage()
{
    return IconFile({ { 16, PngPicture(16, 16, 0xFF0000FFu) }, { 32, Bytes() } });
}

// Each case breaks one thing. An icon's bitmap states twice its height, for the colours and the
// mask, so 130 claims 65 rows where 32 are stored. The width 0x7FFFFFFF would overflow a row size
// worked out in 32 bits.
INSTANTIATE_TEST_SUITE_P(Files, RefusedIconTest, ::testing::Values(
    RefusedIconCase { "ImagePastTheEnd", WithLastImagePastTheEnd },
    RefusedIconCase { "OffsetBeyondFourGigabytes", [] {
        Bytes file = SixImageIconFile();
        // Sets the first entry's offset to 0xFFFFFFFF. Offset plus size would wrap round to a
        // small number in 32 bits and seem to lie inside the file.
        for (int i = 0; i < 4; i++)
            file[6 + 12 + i] = 0xFF;
        return file; } },
    RefusedIconCase { "EmptyImage", WithEmptyImage },
    RefusedIconCase { "BitmapCutShort", WithBitmapCutShort },
    RefusedIconCase { "BitmapHeaderLongerThanTheImage", [] { return WithBitmapField(0, 5000, 4); } },
    RefusedIconCase { "BitmapHeaderTooShort", [] { return WithBitmapField(0, 12, 4); } },
    RefusedIconCase { "BitmapOfNoWidth", [] { return WithBitmapField(4, 0, 4); } },
    RefusedIconCase { "BitmapOfNegativeHeight", [] { return WithBitmapField(8, uint32_t(-64), 4); } },
    RefusedIconCase { "BitmapTallerThanItsPixels", [] { return WithBitmapField(8, 130, 4); } },
    RefusedIconCase { "BitmapWiderThanItsPixels", [] { return WithBitmapField(4, 0x7FFFFFFF, 4); } },
    RefusedIconCase { "BitmapOfTwoPlanes", [] { return WithBitmapField(12, 2, 2); } },
    RefusedIconCase { "BitmapOfSevenBitsAPixel", [] { return WithBitmapField(14, 7, 2); } },
    RefusedIconCase { "BitmapCompressed", [] { return WithBitmapField(16, 1, 4); } },
    RefusedIconCase { "BitmapColourTableBeyondItsDepth", [] {
        Bytes second = DibPicture(32, 0xFF808080u, 4);
        // Byte 32 of the header is the low byte of the number of colours used. Four bits can name
        // 16 colours, so 17 is one too many.
        second[32] = 17;
        return IconFile({ { 32, second } }); } },
    RefusedIconCase { "ImageNeitherPngNorBitmap", [] { return IconFile({ { 16, TextBytes(400) } }); } },
    RefusedIconCase { "CursorFile", [] { Bytes file = SixImageIconFile(); file[2] = 2; return file; } },
    RefusedIconCase { "NoImages", [] { return IconFile({}); } },
    RefusedIconCase { "DirectoryCutShort", [] { Bytes file = SixImageIconFile(); file.resize(6 + 16 * 3); return file; } },
    RefusedIconCase { "ShorterThanItsHeader", [] { return Bytes { 0, 0, 1 }; } },
    RefusedIconCase { "Empty", [] { return Bytes(); } }),
    ::testing::PrintToStringParamName());

TEST(ExeIconTest, AMissingFileIsRefusedAndTheDefaultStays)
{
    CExeIcon icon = DefaultIcon();
    CString reason;
    EXPECT_FALSE(ReplaceExeIcon(icon, "\\no\\such\\icon.ico", &reason));
    // The default has exactly one image, so an emptied icon would give 0 here.
    EXPECT_EQ(1u, icon.m_images.size());
}

struct DamagedEntryCase
{
    const char* name;
    // Changes a valid entry in place, so each case states only its difference from one that reads
    // back.
    std::function<void(Bytes&)> damage;
};
void PrintTo(const DamagedEntryCase& c, std::ostream* os) { *os << c.name; }

class DamagedIconEntryTest : public ::testing::TestWithParam<DamagedEntryCase> {};

TEST_P(DamagedIconEntryTest, ReadsAsNoIcon)
{
    CExeIcon icon;
    CString reason;
    ASSERT_TRUE(BuildExeIcon(SixImageIconFile(), &icon, &reason));
    Bytes entry = icon.ToEntry();
    GetParam().damage(entry);
    CExeIcon back;
    EXPECT_FALSE(back.FromEntry(entry));
    // A failed read must not leave a group without its images, so both are checked.
    EXPECT_TRUE(back.IsEmpty());
    EXPECT_TRUE(back.m_group.empty());
}

// The entry's length must match its group and image sizes exactly, one byte less or more being
// refused. Index 6 + 14 + 12 = 32 is the low byte of the second image's id, which changes from 1
// to 5. A count of 200 would need a group of 6 + 14 * 200 = 2806 bytes.
INSTANTIATE_TEST_SUITE_P(Entries, DamagedIconEntryTest, ::testing::Values(
    DamagedEntryCase { "CutInTheLastImage", [](Bytes& e) { e.pop_back(); } },
    DamagedEntryCase { "TrailingByte", [](Bytes& e) { e.push_back(0); } },
    DamagedEntryCase { "IdsOutOfOrder", [](Bytes& e) { e[6 + 14 + 12] = 5; } },
    DamagedEntryCase { "CountBeyondTheRecord", [](Bytes& e) { e[4] = 200; } },
    DamagedEntryCase { "NoImages", [](Bytes& e) { e[4] = 0; } },
    DamagedEntryCase { "Empty", [](Bytes& e) { e.clear(); } }),
    ::testing::PrintToStringParamName());

TEST(ExeIconTest, TheLauncherQuotesThePathsAndDropsControlCharactersFromTheTitle)
{
    const std::string text = DesktopEntryText("My\nSynth\\2", "/home/a b/$x \"q\" 100%",
                                              "/home/a b/$x \"q\" 100%.png");
    EXPECT_NE(std::string::npos, text.find("[Desktop Entry]\nType=Application\n"));
    // The line break is removed and not replaced, since it would end the Name line early; the
    // single backslash is doubled.
    EXPECT_NE(std::string::npos, text.find("\nName=MySynth\\\\2\n"));
    // Quoted for the launcher (\" \$), the backslashes doubled as a string
    // value, % doubled as a field code.
    EXPECT_NE(std::string::npos, text.find("\nExec=\"/home/a b/\\\\$x \\\\\"q\\\\\" 100%%\"\n")) << text;
    // The icon's path is no command line, so it has no quotes and its % stays single.
    EXPECT_NE(std::string::npos, text.find("\nIcon=/home/a b/$x \"q\" 100%.png\n")) << text;
}

TEST(ExeIconTest, WritesThePictureAndTheLauncherBesideTheProgram)
{
    CAppTempFolder folder;
    CExeIcon icon;
    CString reason;
    ASSERT_TRUE(BuildExeIcon(SixImageIconFile(), &icon, &reason));
    // No program file is created first: the launcher and the picture are named from the path
    // alone.
    ASSERT_TRUE(WriteDesktopEntry(folder.SystemPath("synth"), "Synth", icon));
    const Bytes png = ReadBytes(folder / "synth.png");
    std::unique_ptr<gfx::Bitmap> picture(gfx::Bitmap::FromMemory(png.data(), png.size()));
    ASSERT_NE(nullptr, picture);
    EXPECT_EQ(96u, picture->GetHeight());
    const Bytes launcher = ReadBytes(folder / "synth.desktop");
    const std::string text(launcher.begin(), launcher.end());
    // The folder's path is searched for as it stands, so this relies on it holding no character
    // that the launcher text escapes.
    EXPECT_NE(std::string::npos, text.find("Exec=\"" + (folder / "synth") + "\"\n")) << text;
    EXPECT_NE(std::string::npos, text.find("Icon=" + (folder / "synth.png") + "\n")) << text;
}
