// Delay through the engine: exact delays, clamped lengths, a length change
// that silences the buffer, the length before any trigger, and the lanes it
// never writes.
#include "components/stream/Delay.h"
#include "tests/components/stream/StreamMathsFixture.h"

namespace
{

class DelayTest : public CStreamMathsFixture
{
protected:
    // Source -> Delay -> sink, length from an event source (or none).
    void Build(bool linkLength)
    {
        m_pDelay = AddWired<CInstDynDelay>(77, 1);
        ASSERT_NE(nullptr, m_pDelay->GetCodeObject()) << m_pDelay->GetBuildError().GetString();
        if (linkLength)
        {
            m_pLength = AddEventSource(ConnInt);
            ASSERT_NE(nullptr, m_h.Link(m_pLength, 0, m_pDelay, 1));
        }
        ASSERT_TRUE(m_h.Compile());
    }
    void SetLength(int value)
    {
        if (m_pLength)
            m_pLength->m_int = value;
        m_pDelay->L2R_TriggerId(m_pDelay->NewTriggerId(), 1);
    }
    // One sample with input x; lane 0 of the output after it.
    float Step(float x)
    {
        SetLanes(0, { x, 0.0f, 0.0f, 0.0f });
        m_h.Run(1, m_counter++);
        return m_h.OutputLanes(m_pDelay, 0)[0];
    }

    CInstDynDelay* m_pDelay = nullptr;
    CEventSource* m_pLength = nullptr;
    uint32_t m_counter = 0;
};

}

// The output is the input of `length` samples earlier, zeros before; the
// lanes 1 to 3 of the output block stay as they were.
TEST_F(DelayTest, DelaysByExactlyTheLength)
{
    Build(true);
    EXPECT_EQ(CInstDynDelay::kInitialLength, m_pDelay->GetLength());
    for (int length : { 1, 2, 7, 300 })
    {
        SetLength(length);
        ASSERT_EQ(length, m_pDelay->GetLength());
        for (int i = 0; i < 3 * length + 5; i++)
        {
            const float out = Step(float(i + 1));
            const float expected = i >= length ? float(i + 1 - length) : 0.0f;
            ASSERT_EQ(expected, out) << "length " << length << " sample " << i;
        }
    }
    const CLanes lanes = m_h.OutputLanes(m_pDelay, 0);
    EXPECT_EQ(0.0f, lanes[1]);
    EXPECT_EQ(0.0f, lanes[2]);
    EXPECT_EQ(0.0f, lanes[3]);
}

TEST_F(DelayTest, LengthsAreClamped)
{
    Build(true);
    struct
    {
        int value, length;
    } cases[] = { { 0, 1 }, { -5, 1 }, { 300000, 262143 }, { 262144, 262143 }, { 262143, 262143 }, { 5, 5 } };
    for (const auto& c : cases)
    {
        SetLength(c.value);
        EXPECT_EQ(c.length, m_pDelay->GetLength()) << c.value;
    }
    // The longest delay wraps inside the buffer: the first sample comes back
    // after exactly 262143 samples.
    SetLength(262143);
    Step(5.0f);
    {
        CGlobalAudioLock lock;
        m_h.Run(262143 - 2, m_counter);
    }
    m_counter += 262143 - 2;
    EXPECT_EQ(0.0f, Step(0.0f));
    EXPECT_EQ(5.0f, Step(0.0f));
}

TEST_F(DelayTest, UnlinkedLengthIsOne)
{
    Build(false);
    SetLength(0);
    EXPECT_EQ(1, m_pDelay->GetLength());
    Step(3.0f);
    EXPECT_EQ(3.0f, Step(0.0f));
}

// 100 -> 50: the buffer is silenced, the next 50 outputs are 0 although the
// old buffer held non-zero samples.
TEST_F(DelayTest, ALengthChangeSilencesTheBuffer)
{
    Build(true);
    SetLength(100);
    for (int i = 0; i < 150; i++)
        Step(1.0f);
    SetLength(50);
    for (int i = 0; i < 50; i++)
        ASSERT_EQ(0.0f, Step(2.0f)) << i;
    EXPECT_EQ(2.0f, Step(2.0f));
    // A recompile silences the buffer too, the length stays.
    ASSERT_TRUE(m_h.Compile(false));
    EXPECT_EQ(50, m_pDelay->GetLength());
    EXPECT_EQ(0.0f, Step(2.0f));
}
