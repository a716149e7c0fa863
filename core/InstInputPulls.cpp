// CInstInput: the value pulls with their fan-in (sums, OR, joins, array
// merges), the named (Bus) pulls and the requests passed upstream through
// every link. Stream passes are in InstInputStream.cpp.
#include "core/InstInput.h"

#include "core/Inst.h"
#include "core/InstInputRecords.h"
#include "core/InstOutput.h"
#include "core/Link.h"

namespace
{

// The first link's answer, or the empty answer without links.
template <class R, class F>
R AskFirst(const CInstInput& input, F ask)
{
    // Relies on GetLink(0) giving null when the list is empty. R() is then a null pointer, false
    // or an empty CString, depending on what the caller asked for. Links after the first are not
    // asked, so with several links their order decides the answer. R appears only as the return
    // type, so every call has to name it.
    CLink* pLink = input.GetLink(0);
    return pLink ? ask(pLink) : R();
}

// The second argument is only a type tag: MergeArrays passes a null pointer of its array type and
// overload resolution picks the matching field. The pointer is never read. The result is a
// reference to the owning pointer itself, so that the caller can create the buffer in place.
std::unique_ptr<FloatVector>& BufferOf(CInputMergeRecord& record, FloatVector*)
{
    return record.m_pFloats;
}

std::unique_ptr<IntVector>& BufferOf(CInputMergeRecord& record, IntVector*)
{
    return record.m_pInts;
}

std::unique_ptr<StringVector>& BufferOf(CInputMergeRecord& record, StringVector*)
{
    return record.m_pStrings;
}

// Adds (strings: appends) add element by element; the sum grows to the
// longer length with zeros (empty strings).
template <class T>
void Accumulate(T& sum, const T& add)
{
    // Grows only, so a shorter upstream array leaves the tail of the sum as it is. {1, 2} plus
    // {10, 20, 30} first becomes {1, 2, 0}, then {11, 22, 30}; adding {5} next gives {16, 22, 30}.
    if (sum.size() < add.size())
        sum.resize(add.size());
    for (size_t i = 0; i < add.size(); i++)
        sum[i] += add[i];
}

// Integer elements add as 32-bit values that wrap.
template <>
void Accumulate(IntVector& sum, const IntVector& add)
{
    if (sum.size() < add.size())
        sum.resize(add.size());
    // The addition goes through unsigned because signed overflow is undefined in C++. 2147483647 +
    // 1 comes out as -2147483648.
    for (size_t i = 0; i < add.size(); i++)
        sum[i] = static_cast<int32_t>(static_cast<uint32_t>(sum[i]) + static_cast<uint32_t>(add[i]));
}

// The engine's array lock for the length of a merge (none without an owner).
class CArrayLockScope
{
public:
    // With take false or a null owner the stored pointer is null, and both the constructor and the
    // destructor then do nothing. MergeArrays can therefore declare the scope unconditionally.
    CArrayLockScope(CInst* pOwner, bool take) : m_pOwner(take ? pOwner : nullptr)
    {
        if (m_pOwner)
            m_pOwner->LockArrays();
    }
    // Runs on every way out of the merge, also when a pull or a resize throws, so the lock is not
    // left held.
    ~CArrayLockScope()
    {
        if (m_pOwner)
            m_pOwner->UnlockArrays();
    }
    // A copy would unlock a second time for a single lock, hence no copying.
    CArrayLockScope(const CArrayLockScope&) = delete;
    CArrayLockScope& operator=(const CArrayLockScope&) = delete;

private:
    CInst* m_pOwner;
};

}

// Creates the record on the first merge of several links, so an input with one link or none never
// allocates it through the array pulls. The array buffers live in it, and pointers handed out by
// MergeArrays point into them.
CInputMergeRecord& CInstInput::GetMergeRecord()
{
    if (!m_pMerge)
        m_pMerge = std::make_unique<CInputMergeRecord>();
    return *m_pMerge;
}

// Same creation on first use as GetMergeRecord, for the record of the named stream passes. Callers
// get a reference and need no null test, but a call made only to look something up creates the
// record too.
CInputBusStreamRecord& CInstInput::GetBusStreamRecord()
{
    if (!m_pBusStream)
        m_pBusStream = std::make_unique<CInputBusStreamRecord>();
    return *m_pBusStream;
}

// Shared fan-in of the six array pulls. pull fetches one link's array; lock says whether the
// owner's array lock is held while the sum is built. The result is null without links, the
// upstream's own array with one link, and this input's buffer with several. Callers must not
// delete it, and a write through it changes the upstream's array in the one-link case.
template <class T, class Pull>
T* CInstInput::MergeArrays(Pull pull, bool lock)
{
    const int count = GetLinkCount();
    if (count == 0)
        return nullptr;
    if (count == 1)
        return pull(GetLink(0));
    // One buffer per element type, shared by the plain and the named pulls. A named float pull
    // after a plain one clears and refills the same vector, so the earlier pointer then shows the
    // new sum.
    std::unique_ptr<T>& pBuffer = BufferOf(GetMergeRecord(), static_cast<T*>(nullptr));
    if (!pBuffer)
        pBuffer = std::make_unique<T>();
    T& sum = *pBuffer;
    // Taken before the clear, so that emptying and refilling fall under one lock. It stays held
    // while the links are pulled and ends when the method returns.
    CArrayLockScope arrayLock(m_pOwner, lock);
    sum.clear();
    ForEachLink([&](CLink* pLink)
    {
        // A link that answers null adds nothing. If all of them do, the caller gets an empty
        // array, not null.
        if (const T* pUpstream = pull(pLink))
            Accumulate(sum, *pUpstream);
    });
    return &sum;
}

// ---- Scalar pulls

float CInstInput::R2L_GetFloat(uint32_t triggerId)
{
    float sum = 0.0f;
    // The order of the links can change the result, because float addition rounds at each step:
    // 1e8, -1e8, 1 gives 1, while 1, 1e8, -1e8 gives 0.
    ForEachLink([&](CLink* pLink) { sum += pLink->R2L_GetFloat(triggerId); });
    return sum;
}

int CInstInput::R2L_GetInt(uint32_t triggerId)
{
    // Summed as unsigned so that an overflow wraps instead of being undefined; the cast at the end
    // brings the sign back, so 5 and -7 give -2.
    uint32_t sum = 0;
    ForEachLink([&](CLink* pLink) { sum += static_cast<uint32_t>(pLink->R2L_GetInt(triggerId)); });
    return static_cast<int>(sum);
}

bool CInstInput::R2L_GetBoolean(uint32_t triggerId)
{
    // A plain loop, so that the return can end the walk. Components behind the later links are
    // then not reached by this pull at all.
    for (int i = 0; i < GetLinkCount(); i++)
    {
        if (GetLink(i)->R2L_GetBoolean(triggerId))
            return true;
    }
    return false;
}

CString CInstInput::R2L_GetString(uint32_t triggerId)
{
    CString text;
    ForEachLink([&](CLink* pLink) { text += pLink->R2L_GetString(triggerId); });
    return text;
}

// ---- Array pulls

FloatVector* CInstInput::R2L_GetFloatArray(uint32_t triggerId)
{
    // The lambda holds triggerId by reference, which is fine because MergeArrays makes all its
    // calls before it returns. This is the only array pull that asks for the lock.
    return MergeArrays<FloatVector>([&](CLink* p) { return p->R2L_GetFloatArray(triggerId); }, true);
}

IntVector* CInstInput::R2L_GetIntArray(uint32_t triggerId)
{
    return MergeArrays<IntVector>([&](CLink* p) { return p->R2L_GetIntArray(triggerId); }, false);
}

StringVector* CInstInput::R2L_GetStringArray(uint32_t triggerId)
{
    return MergeArrays<StringVector>([&](CLink* p) { return p->R2L_GetStringArray(triggerId); }, false);
}

FloatVector* CInstInput::R2L_BusGetFloatArray(CString name, uint32_t triggerId)
{
    return MergeArrays<FloatVector>([&](CLink* p) { return p->R2L_BusGetFloatArray(name, triggerId); }, false);
}

IntVector* CInstInput::R2L_BusGetIntArray(CString name, uint32_t triggerId)
{
    return MergeArrays<IntVector>([&](CLink* p) { return p->R2L_BusGetIntArray(name, triggerId); }, false);
}

StringVector* CInstInput::R2L_BusGetStringArray(CString name, uint32_t triggerId)
{
    return MergeArrays<StringVector>([&](CLink* p) { return p->R2L_BusGetStringArray(name, triggerId); }, false);
}

int CInstInput::R2L_GetCodeSize(uint32_t passId, int section)
{
    int size = 0;
    // The spread sum and the sum after all links exclude each other, so only one of them is
    // counted. Both add code in section 1 only.
    const bool spread = section == 1 && SpreadsSum();
    int index = 0;
    ForEachLink([&](CLink* pLink)
    {
        // The link's own code must be counted before its part of the sum: SumPartSize looks at the
        // size so far to tell whether other code came in between, and that decides how long the
        // part is.
        size += pLink->R2L_GetCodeSize(passId, section);
        if (spread)
            size += SumPartSize(index++, size);
    });
    // One link needs no summing code, since the consumer reads the producer's block directly.
    if (!spread && GetLinkCount() >= 2 && TakesStreamPasses())
        size += MergedSumSize(section);
    return size;
}

int CInstInput::MergedSumSize(int section) const
{
    // One load, one add per further link and one store make count + 1 instructions of 7 bytes.
    // Three links: 1 + 2 + 1 = 4 instructions, 28 bytes. Must stay in step with what EmitMergedSum
    // writes.
    return section == 1 ? 7 * (GetLinkCount() + 1) : 0;
}

// ---- First link only

Area* CInstInput::R2L_GetArea(uint32_t triggerId)
{
    return AskFirst<Area*>(*this, [&](CLink* p) { return p->R2L_GetArea(triggerId); });
}

ArgbColour* CInstInput::R2L_GetColor(uint32_t triggerId)
{
    return AskFirst<ArgbColour*>(*this, [&](CLink* p) { return p->R2L_GetColor(triggerId); });
}

PointArray* CInstInput::R2L_GetPointArray(uint32_t triggerId)
{
    return AskFirst<PointArray*>(*this, [&](CLink* p) { return p->R2L_GetPointArray(triggerId); });
}

gfx::StringFormat* CInstInput::R2L_GetStringFormat(uint32_t triggerId)
{
    return AskFirst<gfx::StringFormat*>(*this, [&](CLink* p) { return p->R2L_GetStringFormat(triggerId); });
}

CVQBitmap* CInstInput::R2L_GetVQBitmap(uint32_t triggerId)
{
    return AskFirst<CVQBitmap*>(*this, [&](CLink* p) { return p->R2L_GetVQBitmap(triggerId); });
}

CInstCustom* CInstInput::R2L_GetInstCustom(uint32_t triggerId)
{
    return AskFirst<CInstCustom*>(*this, [&](CLink* p) { return p->R2L_GetInstCustom(triggerId); });
}

Graph* CInstInput::R2L_GetGraph(uint32_t triggerId)
{
    return AskFirst<Graph*>(*this, [&](CLink* p) { return p->R2L_GetGraph(triggerId); });
}

CCode* CInstInput::R2L_GetCode(uint32_t triggerId)
{
    return AskFirst<CCode*>(*this, [&](CLink* p) { return p->R2L_GetCode(triggerId); });
}

CBitmapArray* CInstInput::R2L_GetBitmapArray(uint32_t triggerId)
{
    return AskFirst<CBitmapArray*>(*this, [&](CLink* p) { return p->R2L_GetBitmapArray(triggerId); });
}

gfx::Bitmap* CInstInput::R2L_GetBitmap(uint32_t triggerId)
{
    return AskFirst<gfx::Bitmap*>(*this, [&](CLink* p) { return p->R2L_GetBitmap(triggerId); });
}

cv::Mat* CInstInput::R2L_GetImage(uint32_t triggerId)
{
    return AskFirst<cv::Mat*>(*this, [&](CLink* p) { return p->R2L_GetImage(triggerId); });
}

MemBuffer* CInstInput::R2L_GetMem(uint32_t triggerId)
{
    return AskFirst<MemBuffer*>(*this, [&](CLink* p) { return p->R2L_GetMem(triggerId); });
}

MemBufferArray* CInstInput::R2L_GetMemArray(uint32_t triggerId)
{
    return AskFirst<MemBufferArray*>(*this, [&](CLink* p) { return p->R2L_GetMemArray(triggerId); });
}

CDatabase* CInstInput::R2L_GetDataBase(uint32_t triggerId)
{
    return AskFirst<CDatabase*>(*this, [&](CLink* p) { return p->R2L_GetDataBase(triggerId); });
}

ColourMatrix* CInstInput::R2L_GetColourMatrix(uint32_t triggerId)
{
    return AskFirst<ColourMatrix*>(*this, [&](CLink* p) { return p->R2L_GetColourMatrix(triggerId); });
}

gfx::Pen* CInstInput::R2L_GetPen(uint32_t triggerId, float scale)
{
    return AskFirst<gfx::Pen*>(*this, [&](CLink* p) { return p->R2L_GetPen(triggerId, scale); });
}

gfx::Font* CInstInput::R2L_GetFont(uint32_t triggerId, float scale)
{
    return AskFirst<gfx::Font*>(*this, [&](CLink* p) { return p->R2L_GetFont(triggerId, scale); });
}

VstParamInfo* CInstInput::R2L_GetVstParamInfo(uint32_t triggerId, int param)
{
    return AskFirst<VstParamInfo*>(*this, [&](CLink* p) { return p->R2L_GetVstParamInfo(triggerId, param); });
}

bool CInstInput::R2L_GetVstCanDo(uint32_t triggerId, CString capability)
{
    return AskFirst<bool>(*this, [&](CLink* p) { return p->R2L_GetVstCanDo(triggerId, capability); });
}

CString CInstInput::GetDebugString()
{
    return AskFirst<CString>(*this, [](CLink* p) { return p->GetDebugString(); });
}

// ---- Named pulls

float CInstInput::R2L_BusGetFloat(CString name, uint32_t triggerId)
{
    float sum = 0.0f;
    // Same fan-in as the unnamed pull, rounding in link order included; the name goes unchanged to
    // every link.
    ForEachLink([&](CLink* pLink) { sum += pLink->R2L_BusGetFloat(name, triggerId); });
    return sum;
}

int CInstInput::R2L_BusGetInt(CString name, uint32_t triggerId)
{
    uint32_t sum = 0;
    ForEachLink([&](CLink* pLink) { sum += static_cast<uint32_t>(pLink->R2L_BusGetInt(name, triggerId)); });
    return static_cast<int>(sum);
}

CString CInstInput::R2L_BusGetString(CString name, uint32_t triggerId)
{
    CString text;
    ForEachLink([&](CLink* pLink) { text += pLink->R2L_BusGetString(name, triggerId); });
    return text;
}

Area* CInstInput::R2L_BusGetArea(CString name, uint32_t triggerId)
{
    // Named objects are not merged either: with several links only the first is asked for the
    // member, even if it answers null.
    return AskFirst<Area*>(*this, [&](CLink* p) { return p->R2L_BusGetArea(name, triggerId); });
}

ArgbColour* CInstInput::R2L_BusGetColor(CString name, uint32_t triggerId)
{
    return AskFirst<ArgbColour*>(*this, [&](CLink* p) { return p->R2L_BusGetColor(name, triggerId); });
}

Graph* CInstInput::R2L_BusGetGraph(CString name, uint32_t triggerId)
{
    return AskFirst<Graph*>(*this, [&](CLink* p) { return p->R2L_BusGetGraph(name, triggerId); });
}

ColourMatrix* CInstInput::R2L_BusGetColourMatrix(CString name, uint32_t triggerId)
{
    return AskFirst<ColourMatrix*>(*this, [&](CLink* p) { return p->R2L_BusGetColourMatrix(name, triggerId); });
}

gfx::Pen* CInstInput::R2L_BusGetPen(CString name, uint32_t triggerId, float scale)
{
    return AskFirst<gfx::Pen*>(*this, [&](CLink* p) { return p->R2L_BusGetPen(name, triggerId, scale); });
}

// ---- Requests through every link

void CInstInput::R2L_BusSetInOutType(CString name, uint32_t passId, int type)
{
    ForEachLink([&](CLink* pLink) { pLink->R2L_BusSetInOutType(name, passId, type); });
}

void CInstInput::R2L_BusGetNames(uint32_t passId, CStringArray* pNames)
{
    // All links get the same list, which is neither emptied before the walk nor searched for
    // duplicates after it.
    ForEachLink([&](CLink* pLink) { pLink->R2L_BusGetNames(passId, pNames); });
}

void CInstInput::R2L_Invalidate(uint32_t triggerId)
{
    ForEachLink([&](CLink* pLink) { pLink->R2L_Invalidate(triggerId); });
}

void CInstInput::R2L_InvalidateArea(uint32_t triggerId, const Area* pArea)
{
    ForEachLink([&](CLink* pLink) { pLink->R2L_InvalidateArea(triggerId, pArea); });
}

void CInstInput::R2L_MarkStream(uint32_t passId, int value)
{
    ForEachLink([&](CLink* pLink) { pLink->R2L_MarkStream(passId, value); });
}

int CInstInput::R2L_PresetChange(float value, CInst* pSource)
{
    int answer = 0;
    // Each answer overwrites the one before, but every link is still called, since the request has
    // to reach all upstream components. Answers 3 and then 0 return 0.
    ForEachLink([&](CLink* pLink) { answer = pLink->R2L_PresetChange(value, pSource); });
    return answer;
}

void CInstInput::R2L_SetCapture(uint32_t triggerId)
{
    ForEachLink([&](CLink* pLink) { pLink->R2L_SetCapture(triggerId); });
}

void CInstInput::R2L_ReleaseCapture(uint32_t triggerId)
{
    ForEachLink([&](CLink* pLink) { pLink->R2L_ReleaseCapture(triggerId); });
}
