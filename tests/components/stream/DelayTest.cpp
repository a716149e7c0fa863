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

// ---- Stream Delay

// Each lane is delayed by its own "delay" lane, clamped to 0..max; the
// ring holds max + 1 cells, so the longest delay is max itself.
TEST_F(DelayTest, StreamDelayDelaysEachLaneByItsOwnCount)
{
    auto* pDelay = m_h.Add<CInstStreamDelay>(Kind(369));
    m_sources[0] = AddSource();
    m_sources[1] = AddSource();
    CEventSource* pMax = AddEventSource(ConnInt);
    ASSERT_NE(nullptr, m_h.Link(m_sources[0], 0, pDelay, 0));
    ASSERT_NE(nullptr, m_h.Link(pMax, 0, pDelay, 1));
    ASSERT_NE(nullptr, m_h.Link(m_sources[1], 0, pDelay, 2));
    m_h.Link(pDelay, 0, m_h.AddSink(), 0);
    pMax->m_int = 8;
    pDelay->L2R_TriggerId(pDelay->NewTriggerId(), 1);
    ASSERT_EQ(8, pDelay->GetMax());
    ASSERT_NE(nullptr, pDelay->GetCodeObject()) << pDelay->GetBuildError().GetString();
    ASSERT_TRUE(m_h.Compile());

    struct
    {
        CLanes delay;
        CLanes used;
    } cases[] = {
        { { 0, 1, 3, 8 }, { 0, 1, 3, 8 } },
        { { 20, -4, 2.4f, 5.6f }, { 8, 0, 2, 6 } },     // clamped, rounded
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE(m_h.Compile(false));        // a fresh line
        SetLanes(1, c.delay);
        for (int i = 0; i < 20; i++)
        {
            const float x = float(i + 1);
            SetLanes(0, { x, x, x, x });
            m_h.Run(1, uint32_t(i));
            const CLanes out = m_h.OutputLanes(pDelay, 0);
            for (int lane = 0; lane < 4; lane++)
            {
                const int d = int(c.used[lane]);
                ASSERT_EQ(i >= d ? float(i + 1 - d) : 0.0f, out[lane]) << "sample " << i << " lane " << lane;
            }
        }
    }
}

TEST_F(DelayTest, StreamDelayMaxIsClampedAndUnlinkedKeepsTheDefault)
{
    auto* pDelay = AddWired<CInstStreamDelay>(369, 1);
    ASSERT_TRUE(m_h.Compile());
    pDelay->AfterDuplicate();
    EXPECT_EQ(CInstStreamDelay::kInitialMax, pDelay->GetMax()) << "unlinked";
    CEventSource* pMax = AddEventSource(ConnInt);
    ASSERT_NE(nullptr, m_h.Link(pMax, 0, pDelay, 1));
    for (const auto& c : { std::pair { 0, 1 }, { -3, 1 }, { 300000, CInstStreamDelay::kMaxMax }, { 100, 100 } })
    {
        pMax->m_int = c.first;
        pDelay->L2R_TriggerId(pDelay->NewTriggerId(), 1);
        EXPECT_EQ(c.second, pDelay->GetMax()) << c.first;
    }
    // The new ring is laid out by the next compile; the delay input
    // unlinked reads 0: the input itself.
    ASSERT_NE(nullptr, pDelay->GetCodeObject()) << pDelay->GetBuildError().GetString();
    ASSERT_TRUE(m_h.Compile());
    SetLanes(0, { 3, 4, 5, 6 });
    m_h.Run(1, 0);
    EXPECT_EQ((CLanes { 3, 4, 5, 6 }), m_h.OutputLanes(pDelay, 0));
}
