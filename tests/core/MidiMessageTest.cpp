// The MIDI message record (ownership and deep copies of its system-exclusive
// bytes) and the process-wide note and sine tables.
#include "audio/Synth.h"
#include "core/MidiMessage.h"
#include "core/PitchTables.h"
#include "platform/mem/LowMemory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{

TEST(MidiMessageTest, CopiesDuplicateTheSystemExclusiveBytes)
{
    auto* pBytes = new uint8_t[3] { 0xF0, 0x7E, 0xF7 };
    MidiMessage message(0xF0, 1, 2, 3, pBytes, 3, 4, 500);
    EXPECT_EQ(pBytes, message.m_pSysexData);

    MidiMessage copy(message);
    EXPECT_NE(message.m_pSysexData, copy.m_pSysexData);
    EXPECT_EQ(0, std::memcmp(pBytes, copy.m_pSysexData, 3));
    EXPECT_EQ(3, copy.m_sysexLength);
    EXPECT_EQ(4, copy.m_port);
    EXPECT_EQ(500u, copy.m_delay);
    EXPECT_EQ(0xF0, copy.m_status);

    MidiMessage target(0x90, 1, 60, 100);
    target.Copy(message);
    EXPECT_NE(message.m_pSysexData, target.m_pSysexData);
    target = target;                                    // self-assignment keeps the bytes
    EXPECT_EQ(0x7E, target.m_pSysexData[1]);
    target.Copy(MidiMessage(0x80, 2, 61, 0));           // a message without bytes frees ours
    EXPECT_FALSE(target.HasSysex());
    EXPECT_EQ(nullptr, target.m_pSysexData);
}

TEST(MidiMessageTest, ALengthWithoutBytesMeansNone)
{
    MidiMessage noBytes(0xF0, 0, 0, 0, nullptr, 12);
    EXPECT_EQ(0, noBytes.m_sysexLength);
    MidiMessage plain;
    EXPECT_EQ(-1, plain.m_port);
    EXPECT_FALSE(plain.HasSysex());
    plain.SetSysex(nullptr, 5);
    EXPECT_FALSE(plain.HasSysex());
}

TEST(PitchTableTest, NotesAndSinesHaveTheirValues)
{
    InitPitchAndSineTables();
    const double* pNotes = GetNoteFrequencyTable();
    const float* pSine = GetSineTable();
    const float* pCosine = GetCosineTable();
    ASSERT_NE(nullptr, pNotes);
    ASSERT_NE(nullptr, pSine);
    ASSERT_NE(nullptr, pCosine);
    EXPECT_EQ(440.0, pNotes[69]);
    EXPECT_NEAR(220.0, pNotes[57], 1e-9);
    EXPECT_NEAR(880.0, pNotes[81], 1e-9);
    EXPECT_NEAR(8.1758, pNotes[0], 1e-4);
    EXPECT_NEAR(12543.85, pNotes[127], 1e-2);
    EXPECT_EQ(0.0f, pSine[0]);
    EXPECT_EQ(1.0f, pSine[16384]);
    EXPECT_EQ(-1.0f, pCosine[32768]);
    EXPECT_NEAR(std::sqrt(0.5), pSine[8192], 1e-7);
    // Generated code may read the tables.
    EXPECT_TRUE(IsLowAddress(pSine, kSineTableSize * sizeof(float)));
    EXPECT_TRUE(IsLowAddress(pNotes, kNoteTableSize * sizeof(double)));
}

// Every sine and cosine entry is the float of the double library function
// at the angle the tables have always used, bit for bit (the former
// builder called the library for each entry).
TEST(PitchTableTest, SinesAreTheLibraryValuesRoundedToFloatBitForBit)
{
    InitPitchAndSineTables();
    const float* pSine = GetSineTable();
    const float* pCosine = GetCosineTable();
    ASSERT_NE(nullptr, pSine);
    for (int i = 0; i < kSineTableSize; i++)
    {
        const double theta = static_cast<double>(static_cast<float>(i)) * 6.283185307179586 * 0.0000152587890625;
        const float former[2] = { static_cast<float>(std::sin(theta)), static_cast<float>(std::cos(theta)) };
        const float present[2] = { pSine[i], pCosine[i] };
        ASSERT_EQ(0, std::memcmp(former, present, sizeof former)) << "entry " << i;
    }
}

// Every program that plays builds the tables at start and keeps them for
// the whole run: they take the memory they fill, not a large page's 2 MB.
TEST(PitchTableTest, TheTablesMapNoMoreLowMemoryThanTheyFill)
{
    // A small block held meanwhile keeps an arena with room for the note
    // table, so that only the trigonometric tables' own mapping counts.
    void* pHeld = LowAlloc(64);
    FreePitchAndSineTables();
    const size_t before = GetLowMemStats().mappedBytes;
    InitPitchAndSineTables();
    const size_t mapped = GetLowMemStats().mappedBytes - before;
    LowFree(pHeld);
    const size_t filled = 2 * kSineTableSize * sizeof(float);
    EXPECT_GE(mapped, filled);
    EXPECT_LE(mapped, filled + 4096);
    EXPECT_EQ(1.0f, GetSineTable()[16384]);
}

TEST(PitchTableTest, ALaterEngineLeavesTheTablesAlone)
{
    InitPitchAndSineTables();
    const float* pSine = GetSineTable();
    const double note = GetNoteFrequencyTable()[60];
    {
        CSynth engine;
    }
    InitPitchAndSineTables();
    EXPECT_EQ(pSine, GetSineTable());
    EXPECT_EQ(note, GetNoteFrequencyTable()[60]);
}

}
