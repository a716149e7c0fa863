// Wave Table's band-limiting and Wave Table Read's code text and table
// following.
#include "components/wave/InstWaveTable.h"

#include "audio/Synth.h"
#include "core/FFT.h"
#include "core/Graph.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "platform/base/Exception.h"
#include "platform/mem/LowMemory.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// More points make blocks of more than half a gigabyte.
constexpr int kMaxPoints = 16384;

// Halves down to 1 and counts the steps, which gives the logarithm rounded down: 12 goes to 6, 3
// and 1, so the answer is 3. Values of 1 or less give 0.
int Log2(int n)
{
    int halvings = 0;
    while (n > 1)
    {
        n >>= 1;
        ++halvings;
    }
    return halvings;
}

// The two table samples around a position: integer index, fetched value.
struct CNeighbour
{
    const char* index;
    const char* value;
};
// Both instruction paths in BuildText loop over these pairs, so the two fetches differ only in the
// names put into the code text.
const CNeighbour kNeighbours[] = { { "iLower", "fLower" }, { "iUpper", "fUpper" } };
}

// Inverts the block size, N/2 tables of N four-byte samples. For 128 bytes, 128 / 8 is 16, its
// root 4, so N is 8, and 2 x 64 gives 128 again. For 100 bytes the truncated root gives N = 6,
// whose block would be 72 bytes, so the answer is 0.
int WaveTablePointCount(int32_t sizeBytes)
{
    if (sizeBytes <= 0)
        return 0;
    const int n = 2 * static_cast<int>(std::sqrt(sizeBytes * 0.125));
    // Only a block of exactly 2N² bytes keeps every masked offset inside.
    if (n < 2 || 2LL * n * n != sizeBytes)
        return 0;
    return n;
}

// ---- CInstTableCustomUser ----

CInstTableCustomUser::CInstTableCustomUser(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y)
{
    RegisterAfterLoad();
}

CString CInstTableCustomUser::GetDescription()
{
    return "Creates a bandlimited wavetable from an array of points defining the shape of the wave.\n"
           "The array of points must be a power of 2 in size, if not the table is padded with zeros to the next "
           "acceptable level";
}

void CInstTableCustomUser::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    // New points on input 0 alone build nothing; the rebuild waits for a trigger on input 1 or for
    // the DC switch on input 2.
    if (inIndex == 1 || inIndex == 2)
        Build(triggerId);
}

void CInstTableCustomUser::AfterDuplicate()
{
    Build(NewTriggerId());
}

// Pulls the points, preferring a float array to a graph, and turns them into a block of tables.
// With too few points or no sample memory the old block stays as it is.
void CInstTableCustomUser::Build(uint32_t triggerId)
{
    std::vector<float> points;
    if (FloatVector* pArray = GetInputAt(0)->R2L_GetFloatArray(NewTriggerId()))
        points.assign(pArray->begin(), pArray->end());
    else if (Graph* pGraph = GetInputAt(0)->R2L_GetGraph(NewTriggerId()))
        points.assign(pGraph->GetValues(), pGraph->GetValues() + pGraph->GetCount());
    const int count = std::min(static_cast<int>(points.size()), kMaxPoints);
    // The transform needs a power of two, so the count is rounded down: 1000 points use the first
    // 512 and make 256 tables, 524288 bytes.
    const int n = count >= 2 ? 1 << Log2(count) : 0;
    if (n >= 2)
    {
        const bool keepDc = GetInputAt(2)->R2L_GetBoolean(NewTriggerId());
        const size_t bytes = size_t(n / 2) * size_t(n) * 4;
        MemBuffer* pOld = m_mem.Get();
        // Writing into the existing block keeps its address valid, so this branch sends no trigger
        // on output 0.
        if (pOld && size_t(pOld->size) == bytes)
        {
            // Same size: the readers keep the record and meet the new
            // samples sample by sample.
            Compute(points.data(), n, keepDc, static_cast<float*>(pOld->data));
        }
        else
        {
            void* pData = nullptr;
            try
            {
                pData = AllocMemData(bytes);
            }
            catch (const CMemoryException&)
            {
                pData = nullptr;    // too big for sample memory: no new table
            }
            if (pData)
            {
                // The block is filled before Replace takes it, so a reader that pulls on the
                // output 0 trigger finds finished tables.
                Compute(points.data(), n, keepDc, static_cast<float*>(pData));
                m_mem.Replace(pData, static_cast<int32_t>(bytes), 1,
                              [&] { GetOutputAt(0)->L2R_TriggerId(triggerId); });
            }
        }
    }
    // Sent on every path, even when no table was built.
    GetOutputAt(1)->L2R_TriggerId(triggerId);
}

// Transforms the points once, then for each table copies only the allowed harmonics into a work
// spectrum and transforms that back. pPoints must hold n values and pTables n/2 x n floats, with n
// a power of two.
void CInstTableCustomUser::Compute(const float* pPoints, int n, bool keepDc, float* pTables) const
{
    const int log2n = Log2(n);
    std::vector<double> re(pPoints, pPoints + n), im(size_t(n), 0.0);
    FFTComplex(1, log2n, re.data(), im.data());
    std::vector<double> workRe(static_cast<size_t>(n)), workIm(static_cast<size_t>(n));
    const int first = keepDc ? 0 : 1;
    for (int t = 0; t < n / 2; t++)
    {
        // The inverse transform overwrites the work arrays in place, so they must be cleared for
        // every table.
        std::fill(workRe.begin(), workRe.end(), 0.0);
        std::fill(workIm.begin(), workIm.end(), 0.0);
        for (int k = first; k <= t; k++)
        {
            workRe[size_t(k)] = re[size_t(k)];
            workIm[size_t(k)] = im[size_t(k)];
        }
        // The mirrored upper bins belong to the same harmonics. With n = 8 and t = 2 the loops
        // keep bins 1, 2 and 6, 7, plus bin 0 if DC is kept. At t = 0 this loop is empty, so table
        // 0 is DC or silence.
        for (int k = n - t; k < n; k++)
        {
            workRe[size_t(k)] = re[size_t(k)];
            workIm[size_t(k)] = im[size_t(k)];
        }
        FFTComplex(-1, log2n, workRe.data(), workIm.data());
        float* pTable = pTables + size_t(t) * size_t(n);
        // Real points give conjugate bin pairs, so the imaginary part is only rounding error and
        // is left out.
        for (int j = 0; j < n; j++)
            pTable[j] = static_cast<float>(workRe[size_t(j)]);
    }
}

// ---- CInstTableReadUser ----

CInstTableReadUser::CInstTableReadUser(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstDynBase2(pSynth, pParent, pSymbol, x, y)
{
    // No table is held yet, so this first text is built for the smallest N, 2, and leaves early
    // because m_table is 0.
    m_codeText = BuildText();
    RebuildCode();
    RegisterAfterLoad();
}

CInstTableReadUser::~CInstTableReadUser()
{
    // The block keeps a list of its users, so this object must leave it before it is gone.
    if (m_mem)
        m_mem->RemoveUser(this);
}

void CInstTableReadUser::L2R_TriggerId(uint32_t /*triggerId*/, int inIndex)
{
    if (inIndex == 2)
        PullTable();
}

void CInstTableReadUser::OnInputLinkChanged(int inIndex)
{
    if (inIndex == 2)
        PullTable();
    else if (inIndex == 3)
        AfterDuplicate();
}

void CInstTableReadUser::AfterDuplicate()
{
    PullTable();
}

void CInstTableReadUser::Disable()
{
    CInstDynBase2::Disable();
    // DropMem clears only this object's side, so the registration is removed here first. Enable
    // pulls the table again.
    if (MemBuffer* pMem = m_mem)
    {
        pMem->RemoveUser(this);
        DropMem(pMem);
    }
}

void CInstTableReadUser::Enable()
{
    CInstDynBase2::Enable();
    PullTable();
}

// Ignores a block other than the held one. Zeroing m_table makes the running code skip its work,
// and zeroing m_points makes Hold rebuild the code for the next table, even one of the former
// size.
void CInstTableReadUser::DropMem(MemBuffer* pBlock)
{
    if (!pBlock || pBlock != m_mem)
        return;
    CGlobalAudioLock lock;
    m_mem = nullptr;
    m_table = 0;
    m_points = 0;
}

void CInstTableReadUser::PullTable()
{
    MemBuffer* pMem = GetInputAt(2)->R2L_GetMem(NewTriggerId());
    // The held block needs no new registration; its samples may have changed in place. A null pull
    // goes on to Hold, which lets the old block go.
    if (pMem && pMem == m_mem)
        return;
    Hold(pMem);
}

void CInstTableReadUser::Hold(MemBuffer* pMem)
{
    if (m_mem)
        m_mem->RemoveUser(this);
    // A block that is not 2N² bytes is no table: the masked offsets could
    // reach past its end.
    const int points = pMem && pMem->data ? WaveTablePointCount(pMem->size) : 0;
    m_mem = points > 0 ? pMem : nullptr;
    if (m_mem)
        m_mem->AddUser(this);
    // Address and code change under one lock, because the old code's masks and shifts fit only the
    // old N.
    CGlobalAudioLock lock;
    m_table = m_mem ? LowAddress32(m_mem->data) : 0;
    // With no table the old code may stay, since it stops at address 0. With an equal N its
    // constants still fit, so neither a rebuild nor a voice reset is needed.
    if (points == 0 || points == m_points)
    {
        if (points == 0)
            m_points = 0;
        return;
    }
    m_points = points;
    m_log2 = Log2(points);
    m_codeText = BuildText();
    RebuildCode();
    if (CSynth* pSynth = GetSynth())
        pSynth->ResetVoices();
}

// Writes the code text with N's masks and shifts as constants, in an SSE2 or an x87 form. var
// carries the phase and prev the last Sync from sample to sample. Without a table the code jumps
// to end before it writes var or out0.
CString CInstTableReadUser::BuildText() const
{
    const bool sse2 = HasSSE2();
    const int n = std::max(m_points, 2);
    const int last = n / 2 - 1;
    const int log2n = Log2(n);
    CString text = "float var=0.0;float one=1.0;float waveIndex=0.0;";
    text.AppendFormat("float mult=%d;\r\n", n);
    text += "float half=-0.5;float h=0.5;";
    text.AppendFormat("float max=%d;\r\n", last);
    text += "float two=2.0;float iLower=0.0;float iUpper=0.0;float fRest=0.0;float fUpper=0.0;float fLower=0.0;"
            "int offset=0;int tmp=0;";
    if (sse2)
    {
        text.AppendFormat("int tff=%d;\r\n", last);
        text.AppendFormat("int iOne=1;int mask=%d;", n - 1);
    }
    // Sync: xmm1 is the phase, 0 in lanes where Sync rose.
    text += "float prev=0.0;movaps xmm2,in3;movaps xmm1,prev;movaps prev,xmm2;andnps xmm1,xmm2;"
            "movaps xmm3,var;andnps xmm1,xmm3;";
    // The table address, read through the member on every sample.
    if (sse2)
        text.AppendFormat("push eax;\r\nmov eax,%d;\r\nmov eax,[eax];\r\ncmp eax,0;\r\njz end;"
                          "mov offset[0],eax;\r\nmov offset[1],eax;\r\nmov offset[2],eax;\r\nmov offset[3],eax;\r\n",
                          static_cast<int>(LowAddress32(&m_table)));
    else
        text.AppendFormat("push eax;\r\npush ebx;\r\nmov eax,%d;\r\nmov eax,[eax];\r\ncmp eax,0;\r\njz end;"
                          "mov ebx,eax;\r\n",
                          static_cast<int>(LowAddress32(&m_table)));
    // The table: min(1/Freq, last) - 0.5 rounded, as a byte offset.
    text += "movaps xmm0,in0;\nrcpps xmm0,xmm0;\nminps xmm0,max;\naddps xmm0,half;\n";
    // Rounding after the -0.5 picks the highest harmonic that fits. For N = 16 and Freq 0.3,
    // 1/Freq is 3.33, less 0.5 is 2.83, so table 3, and 3 << 6 is 192 bytes, three tables of 16
    // floats. The mask keeps negative values inside the block.
    if (sse2)
    {
        text.AppendFormat("cvtps2dq xmm2,xmm0;pand xmm2,tff;pslld xmm2,%d;\r\nmovaps waveIndex,xmm2;\n", log2n + 2);
    }
    else
    {
        text += "movaps waveIndex,xmm0;\n";
        for (int lane = 0; lane < 4; lane++)
            text.AppendFormat("fld waveIndex[%d];\nfistp waveIndex[%d];\n", lane, lane);
        for (int lane = 0; lane < 4; lane++)
            text.AppendFormat("mov eax,waveIndex[%d];\nand eax,%d;\r\nshl eax,%d;\r\nmov waveIndex[%d],eax;\n", lane,
                              last, log2n + 2, lane);
    }
    // Phase: Freq / 2 cycles a sample, wrapped at 1; the position
    // (phase + Phase) x N parked in out0.
    text += "movaps xmm0,in0;\nmulps xmm0,h;\naddps xmm0,xmm1;movaps xmm1,xmm0;\ncmpps xmm1,one,5;\nandps xmm1,one;\n"
            "subps xmm0,xmm1;\nmovaps var,xmm0;\naddps xmm0,in1;\nmulps xmm0,mult;\nmovaps out0,xmm0;\n";
    if (sse2)
    {
        // xmm2 becomes round(pos) - pos - 0.5, which runs from -1 to 0. Position 2.3 gives lower
        // index 2 and -0.8; position 2.7 gives 3 and -0.2.
        text += "cvtps2dq xmm2,xmm0;movaps iLower,xmm2;\npaddd xmm2,iOne;\nmovaps iUpper,xmm2;\nmovaps xmm0,out0;\n"
                "cvtps2dq xmm2,xmm0;\ncvtdq2ps xmm2,xmm2;\nsubps xmm2,xmm0;\naddps xmm2,half;\n";
        for (const CNeighbour& pair : kNeighbours)
        {
            // The mask wraps the index, so for N = 16 upper neighbour 16 becomes sample 0. The sum
            // is index x 4, plus block address, plus table offset.
            text.AppendFormat("movaps xmm0,%s;\npand xmm0,mask;\npslld xmm0,2;\npaddd xmm0,offset;\n"
                              "paddd xmm0,waveIndex;\nmovaps tmp,xmm0;\n",
                              pair.index);
            for (int lane = 0; lane < 4; lane++)
                text.AppendFormat("mov eax,tmp[%d];\nfld [eax];\nfstp %s[%d];\n", lane, pair.value, lane);
        }
        // Computes fLower + (fLower - fUpper) x xmm2. With xmm2 at -0.8 that is 0.2 of the lower
        // and 0.8 of the upper sample.
        text += "movaps xmm0,fLower;\nmovaps xmm3,xmm0;\nsubps xmm0,fUpper;\nmulps xmm0,xmm2;\naddps xmm0,xmm3;\n"
                "movaps out0,xmm0;\n";
        // The end label stands before the pop, so the early jump also restores eax.
        return text + "end:pop eax;\r\n";
    }
    for (int lane = 0; lane < 4; lane++)
        text.AppendFormat("fld out0[%d];\nfistp iLower[%d];\nmov eax,iLower[%d];\nadd eax,1;\nmov iUpper[%d],eax;\n",
                          lane, lane, lane, lane);
    // The same weight as in the SSE2 form, lane by lane. out0 still holds the position here and is
    // overwritten only in the next loop.
    for (int lane = 0; lane < 4; lane++)
        text.AppendFormat("fld out0[%d];\nfist fRest[%d];\nfild fRest[%d];\nfxch;\nfsub;\nfld half[0];\r\nfadd;\r\n"
                          "fstp fRest[%d];\n",
                          lane, lane, lane, lane);
    for (int lane = 0; lane < 4; lane++)
    {
        for (const CNeighbour& pair : kNeighbours)
            text.AppendFormat("mov eax,%s[%d];\nand eax,%d;\r\nshl eax,2;\nadd eax,ebx;\nadd eax,waveIndex[%d];\n"
                              "fld [eax];\nfstp %s[%d];\n",
                              pair.index, lane, n - 1, lane, pair.value, lane);
        text.AppendFormat("fld fLower[%d];\nfld fLower[%d];\nfld fUpper[%d];\nfsub;\nfld fRest[%d];\nfmul;\nfadd;\n"
                          "fstp out0[%d];\n",
                          lane, lane, lane, lane, lane);
    }
    // The pops reverse the order of the pushes, and the early jump passes through both.
    return text + "end:pop ebx;\r\npop eax;\r\n";
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstTableCustomUser", &CreateInst<CInstTableCustomUser> },     // 527, 621
    { "CInstTableReadUser", &CreateInst<CInstTableReadUser> },         // 528
};
}

void RegisterWaveTableKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
