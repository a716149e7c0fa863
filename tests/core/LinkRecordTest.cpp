// The link record: byte-for-byte round trips at the current version, the
// older layouts (byte bend points, no stored positions, the version-1 form),
// application mode, and records that name no component or connector.
#include "SchematicTestSupport.h"

#include "settings/ProcessFlags.h"
#include "platform/file/Archive.h"
#include "platform/file/MemFile.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{

using Bytes = std::vector<uint8_t>;

// Round-trip checks compare raw bytes, so the link is written to a memory file and copied out. The
// archive sits in an inner block and is closed before the file is read, so that everything it was
// given has reached the file. An empty file yields an empty vector.
Bytes SaveRecord(CLink* pLink)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        pLink->SaveBin(ar);
        ar.Close();
    }
    const uint8_t* p = file.GetData();
    return p ? Bytes(p, p + file.GetLength()) : Bytes();
}

// The bytes are taken by value because the memory file needs a writable buffer that outlives the
// archive, and the parameter lasts for the whole call. The result is LoadBin's own, and an
// exception from a short record passes through to the caller.
bool LoadRecord(CLink* pLink, Bytes bytes, int version)
{
    CMemFile file(bytes.data(), bytes.size());
    CArchive ar(&file, CArchive::load);
    return pLink->LoadBin(ar, version);
}

// A module holding A (two Float outputs), B (two Float inputs) and C (one
// Float input) at array positions 0, 1 and 2.
struct CRecordBench
{
    CRecordBench()
    {
        A = s.Add(s.MakeKind({}, { ConnFloat, ConnFloat }));
        // LoadBin quotes this caption in its messages, and two tests below compare that text.
        A->SetCaption("Alpha");
        B = s.Add(s.MakeKind({ ConnFloat, ConnFloat }, {}));
        C = s.Add(s.MakeKind({ ConnFloat }, {}));
    }

    // As the contents reader does: keep the link when it has both ends.
    CLink* Load(const Bytes& bytes, int version)
    {
        // The new link belongs to this function until the contents take it. A refused link must
        // have no input end, and it is deleted here, so callers get either a link held by the
        // contents or null.
        CLink* pLink = new CLink(s.Module());
        if (!LoadRecord(pLink, bytes, version))
        {
            EXPECT_EQ(nullptr, pLink->GetInput());
            delete pLink;
            return nullptr;
        }
        s.Contents()->AddLink(pLink);
        return pLink;
    }

    CTestSchematic s;
    CInst* A = nullptr;
    CInst* B = nullptr;
    CInst* C = nullptr;
};

class LinkRecordTest : public testing::Test
{
protected:
    CLink* Load(const Bytes& bytes, int version) { return m_bench.Load(bytes, version); }

    // Flattens the points to x, y, x, y for comparison. A link without a point list gives an empty
    // vector.
    static std::vector<int> Points(const CLink* pLink)
    {
        std::vector<int> values;
        const CLinkPoints* p = pLink->GetPoints();
        for (int i = 0; p && i < p->GetCount(); i++)
        {
            values.push_back(p->GetX(i));
            values.push_back(p->GetY(i));
        }
        return values;
    }

    // Must stay the first member: the reference and the three pointers below are initialised from
    // it, in declaration order.
    CRecordBench m_bench;
    CTestSchematic& s = m_bench.s;
    CInst* A = m_bench.A;
    CInst* B = m_bench.B;
    CInst* C = m_bench.C;
};

TEST_F(LinkRecordTest, CurrentRecordRoundTripsByteForByte)
{
    // Two bend points; A output 1 to B input 0; positions 0 and 0.
    const Bytes record = { 0x02, 0x03, 0x00, 0x04, 0x00, 0xFC, 0x03, 0x00, 0x00,
                           0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00 };
    CLink* pLink = Load(record, 131);
    ASSERT_NE(nullptr, pLink);
    EXPECT_EQ(A->GetOutputAt(1), pLink->GetOutput());
    EXPECT_EQ(B->GetInputAt(0), pLink->GetInput());
    EXPECT_EQ((std::vector<int> { 3, 4, 1020, 0 }), Points(pLink));
    EXPECT_EQ(record, SaveRecord(pLink));
    EXPECT_EQ(0u, s.Messages().GetCount());
}

TEST_F(LinkRecordTest, SavedLinksLoadBackInStoredOrderWhateverTheReadingOrder)
{
    // All three leave A's output 0, so they carry output positions 0, 1 and 2, while each is alone
    // on its input.
    CLink* links[3] = { s.Link(A, 0, B, 0), s.Link(A, 0, B, 1), s.Link(A, 0, C, 0) };
    links[1]->GetOrCreatePoints().AddPoint(40, 41);
    links[2]->GetOrCreatePoints().AddPoint(1, 2);
    links[2]->GetOrCreatePoints().AddPoint(1000, 3);
    std::vector<Bytes> records;
    for (CLink* p : links)
        records.push_back(SaveRecord(p));

    // A second bench has the same components at the same array positions, so the records resolve
    // there without change.
    CRecordBench other;
    std::vector<CLink*> loaded;
    // The link stored at position 2 arrives first, and the later ones must be placed ahead of it.
    // Inserting at the front of the vector keeps loaded[i] paired with records[i].
    for (int i = 2; i >= 0; i--)                       // read in reverse
        loaded.insert(loaded.begin(), other.Load(records[i], 131));
    CInstOutput* pOut = other.A->GetOutputAt(0);
    ASSERT_EQ(3, pOut->GetLinkCount());
    for (int i = 0; i < 3; i++)
    {
        ASSERT_NE(nullptr, loaded[i]);
        EXPECT_EQ(loaded[i], pOut->GetLink(i));
        EXPECT_EQ(records[i], SaveRecord(loaded[i]));
    }
}

TEST_F(LinkRecordTest, ByteBendPointsBeforeVersion126AreAllKept)
{
    // One byte per coordinate here. The 255 must come back as 255, not -1, so the bytes count as
    // unsigned.
    const Bytes record = { 0x03, 10, 20, 255, 0, 1, 1, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00 };
    CLink* pLink = Load(record, 125);
    ASSERT_NE(nullptr, pLink);
    EXPECT_EQ((std::vector<int> { 10, 20, 255, 0, 1, 1 }), Points(pLink));
}

TEST_F(LinkRecordTest, CurrentBendPointsOutsideTheGridAreDropped)
{
    // 0xFD 0x03 is 1021, low byte first, one more than the 1020 that the round-trip test keeps.
    // One coordinate outside the range drops the whole point, and the ends after the list must
    // still be read correctly.
    const Bytes record = { 0x03, 0xFD, 0x03, 0x05, 0x00,     // (1021, 5)
                           0x07, 0x00, 0x08, 0x00,           // (7, 8)
                           0xFF, 0xFF, 0x08, 0x00,           // (-1, 8)
                           0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00 };
    CLink* pLink = Load(record, 131);
    ASSERT_NE(nullptr, pLink);
    EXPECT_EQ((std::vector<int> { 7, 8 }), Points(pLink));
}

TEST_F(LinkRecordTest, WithoutStoredPositionsLinksKeepReadingOrder)
{
    // Version 61: no position bytes. Two links of A's output 0.
    const Bytes toC = { 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00 };
    const Bytes toB = { 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00 };
    CLink* pFirst = Load(toC, 61);
    CLink* pSecond = Load(toB, 61);
    ASSERT_NE(nullptr, pFirst);
    ASSERT_NE(nullptr, pSecond);
    EXPECT_EQ(pFirst, A->GetOutputAt(0)->GetLink(0));
    EXPECT_EQ(pSecond, A->GetOutputAt(0)->GetLink(1));
    EXPECT_EQ(0, pFirst->GetOutputPosition());
    EXPECT_EQ(1, pSecond->GetOutputPosition());
}

TEST_F(LinkRecordTest, VersionOneRecordOfAnOldModuleHasNoPointList)
{
    // The layout of a version-1 record also depends on the module's file version, so the test sets
    // both.
    s.Module()->SetFileVersion(2);
    // One ignored int16 in place of the point list, then the ends.
    const Bytes record = { 0x34, 0x12, 0x00, 0x00, 0x01, 0x02, 0x00, 0x00 };
    CLink* pLink = Load(record, 1);
    ASSERT_NE(nullptr, pLink);
    EXPECT_EQ(A->GetOutputAt(1), pLink->GetOutput());
    EXPECT_EQ(C->GetInputAt(0), pLink->GetInput());
    EXPECT_EQ(nullptr, pLink->GetPoints());

    // In a newer module the version-1 record has a (byte) point list.
    s.Module()->SetFileVersion(131);
    const Bytes withPoints = { 0x01, 5, 6, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01 };
    CLink* pOther = Load(withPoints, 1);
    ASSERT_NE(nullptr, pOther);
    EXPECT_EQ((std::vector<int> { 5, 6 }), Points(pOther));
    EXPECT_EQ(B->GetInputAt(1), pOther->GetInput());
}

TEST_F(LinkRecordTest, ApplicationModeReadsAndDropsBendPoints)
{
    const Bytes record = { 0x02, 0x03, 0x00, 0x04, 0x00, 0x05, 0x00, 0x06, 0x00,
                           0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00 };
    // The mode is global. It is switched off before the first assertion, because a failing ASSERT
    // leaves the test at once and would leave the mode on for later tests.
    SetApplicationMode(true);
    CLink* pLink = Load(record, 131);
    SetApplicationMode(false);
    ASSERT_NE(nullptr, pLink);
    EXPECT_EQ(nullptr, pLink->GetPoints());
    // Finding C shows that the points were consumed: had they been skipped unread, the end fields
    // would be taken from point bytes.
    EXPECT_EQ(C->GetInputAt(0), pLink->GetInput());
}

struct BadPositions
{
    int16_t start;
    int16_t end;
};

void PrintTo(const BadPositions& c, std::ostream* os)
{
    PrintFields(os, c.start, c.end);
}

class LinkRecordPositionTest : public LinkRecordTest, public testing::WithParamInterface<BadPositions>
{
};

TEST_P(LinkRecordPositionTest, PositionOutsideTheModuleFailsWithTheMessage)
{
    const BadPositions& c = GetParam();
    // Positions are stored low byte first. The cast to uint16_t makes the shift work on the bit
    // pattern of negative values: -200 is 0xFF38 and is stored as 0x38, 0xFF.
    const Bytes record = { 0x00, uint8_t(c.start & 0xFF), uint8_t(uint16_t(c.start) >> 8), 0x00,
                           uint8_t(c.end & 0xFF), uint8_t(uint16_t(c.end) >> 8), 0x00, 0x00, 0x00 };
    EXPECT_EQ(nullptr, Load(record, 131));
    const auto messages = s.Messages().GetMessages();
    ASSERT_EQ(1u, messages.size());
    EXPECT_STREQ("Could not create link inside module Top. Please report to the software support team.",
                 messages[0].text.GetString());
    EXPECT_EQ(0, A->GetOutputAt(0)->GetLinkCount());
    EXPECT_EQ(0, s.Contents()->GetLinkCount());
}

// Valid positions are 0 to 2. Each row has just one end outside them, so both range checks are
// exercised separately, and 3 is the first position past the end.
INSTANTIATE_TEST_SUITE_P(Records, LinkRecordPositionTest, testing::Values(
    BadPositions{ -1, 1 }, BadPositions{ 3, 1 }, BadPositions{ 0, 3 }, BadPositions{ 0, -200 },
    BadPositions{ 32767, 0 }), PrintedName());

// Unlike a bad array position, a bad connector index gives no message. In the second record the
// output is valid, yet A's list must stay empty: a link that fails at one end may not remain
// attached at the other.
TEST_F(LinkRecordTest, ConnectorIndexOutOfRangeLeavesTheLinkOut)
{
    const Bytes badOutput = { 0x00, 0x00, 0x00, 0x02, 0x01, 0x00, 0x00, 0x00, 0x00 };
    const Bytes badInput = { 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0xFF, 0x00, 0x00 };
    EXPECT_EQ(nullptr, Load(badOutput, 131));
    EXPECT_EQ(nullptr, Load(badInput, 131));
    EXPECT_EQ(0, A->GetOutputAt(0)->GetLinkCount());
    EXPECT_EQ(0, B->GetInputAt(0)->GetLinkCount());
    EXPECT_EQ(0u, s.Messages().GetCount());
}

TEST_F(LinkRecordTest, EmptyPositionsAreReported)
{
    // The empty entry raises the count to four, so position 3 passes the range check and reaches
    // the separate null check with its own message.
    s.Contents()->AddInstance(nullptr);                // position 3: a component that could not be made
    const Bytes fromEmpty = { 0x00, 0x03, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00 };
    const Bytes toEmpty = { 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00 };
    EXPECT_EQ(nullptr, Load(fromEmpty, 131));
    EXPECT_EQ(nullptr, Load(toEmpty, 131));
    const auto messages = s.Messages().GetMessages();
    ASSERT_EQ(2u, messages.size());
    EXPECT_STREQ("CLink::LoadBin> pStart==NULL startArrayPosition=3", messages[0].text.GetString());
    EXPECT_STREQ("CLink::LoadBin> pEnd==NULL startCaption=Alpha endArrayPosition=3", messages[1].text.GetString());
}

TEST_F(LinkRecordTest, TruncatedRecordThrowsAndAttachesNothing)
{
    // The count promises two points, but the data stops after the low byte of the second point's
    // x.
    const Bytes record = { 0x02, 0x03, 0x00, 0x04, 0x00, 0x05 };
    // Calls LoadRecord directly instead of Load, so the test still holds the pointer after the
    // throw and can inspect and delete the link.
    CLink* pLink = new CLink(s.Module());
    EXPECT_THROW(LoadRecord(pLink, record, 131), CArchiveException);
    EXPECT_EQ(nullptr, pLink->GetOutput());
    EXPECT_EQ(0, A->GetOutputAt(0)->GetLinkCount());
    delete pLink;
}

TEST_F(LinkRecordTest, WriterStoresAtMost255BendPoints)
{
    CLink* pLink = s.Link(A, 1, C, 0);
    // x runs from 0 to 299 and y from 1020 down to 721, all within the grid, so the reader drops
    // none and any loss comes from the writer.
    for (int i = 0; i < 300; i++)
        pLink->GetOrCreatePoints().AddPoint(static_cast<int16_t>(i), static_cast<int16_t>(1020 - i));
    const Bytes record = SaveRecord(pLink);
    // One count byte, 255 points of four bytes and eight bytes for ends and positions: 1029. The
    // count fills its single byte, and the first 255 points are the ones kept.
    ASSERT_EQ(1u + 255 * 4 + 8, record.size());
    EXPECT_EQ(255, record[0]);

    CRecordBench other;
    CLink* pLoaded = other.Load(record, 131);
    ASSERT_NE(nullptr, pLoaded);
    ASSERT_EQ(255, pLoaded->GetPoints()->GetCount());
    EXPECT_EQ(254, pLoaded->GetPoints()->GetX(254));
    EXPECT_EQ(other.A->GetOutputAt(1), pLoaded->GetOutput());
    EXPECT_EQ(other.C->GetInputAt(0), pLoaded->GetInput());
    EXPECT_EQ(record, SaveRecord(pLoaded));
}

TEST_F(LinkRecordTest, RecordBeyondAFullConnectorIsRefused)
{
    CSymbol* pSink = s.MakeKind({ ConnFloat }, {});
    // Each link gets its own new sink, so only A's output fills up.
    for (int i = 0; i < CInstConnector::kMaxLinks; i++)
        ASSERT_NE(nullptr, s.Link(A, 0, s.Add(pSink), 0));
    // Names A's output 0 and C's input 0, both valid, so the full output is the only ground for
    // refusal. C's input must stay empty too.
    const Bytes record = { 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00 };
    EXPECT_EQ(nullptr, Load(record, 131));
    EXPECT_EQ(0, C->GetInputAt(0)->GetLinkCount());
    ASSERT_EQ(1u, s.Messages().GetCount());
    EXPECT_STREQ("CLink::LoadBin> more than 256 links on one connector of Alpha",
                 s.Messages().GetMessages()[0].text.GetString());
}

}
