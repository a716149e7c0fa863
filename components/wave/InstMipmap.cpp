// Mipmap: level counts, the one-pole and FFT low-passes and the records.
#include "components/wave/InstMipmap.h"

#include "audio/Synth.h"
#include "core/FFT.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "platform/base/Exception.h"

#include <algorithm>
#include <cmath>
#include <vector>

// The base frequency comes from a whole-number division: size 2048 gives 44100 / 2048 = 21,
// log2(22050 / 21) is about 10.04, and one level per octave then makes 10 levels. Sizes 1 and 2
// give a log2 of -1 and 0, so they get no levels.
int MipmapLevelCount(int size, float perOctave)
{
    if (size < 1 || size > 44100 || !(perOctave > 0.0f))
        return 0;
    const int f0 = 44100 / size;
    const double levels = std::log2(static_cast<float>(22050.0f / f0)) * perOctave;
    // Bounded by the sample memory the levels would need at one wave.
    const double most = double(kMaxMemDataBytes / 4) / size;
    // The bound is compared in double before the cast, so a huge perOctave cannot overflow the
    // int.
    return levels >= most ? static_cast<int>(most) : std::max(0, static_cast<int>(levels));
}

CInstMemToMipmap::CInstMemToMipmap(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y)
{
    RegisterAfterLoad();
}

CInstMemToMipmap::~CInstMemToMipmap()
{
    Release(m_records, m_pBlock);
    if (m_source)
        m_source->RemoveUser(this);
}

void CInstMemToMipmap::L2R_TriggerId(uint32_t triggerId, int /*inIndex*/)
{
    Build(triggerId);
}

void CInstMemToMipmap::AfterDuplicate()
{
    Build(NewTriggerId());
}

void CInstMemToMipmap::OnInputLinkChanged(int inIndex)
{
    if (inIndex == 0 && GetInputAt(0)->GetLinkCount() == 0)
        Build(NewTriggerId());
}

void CInstMemToMipmap::Disable()
{
    CInst::Disable();
    // DropMem forgets the block without leaving its user list, so the list is left first, through
    // a local copy because DropMem clears m_source.
    if (MemBuffer* pSource = m_source)
    {
        pSource->RemoveUser(this);
        DropMem(pSource);
    }
}

void CInstMemToMipmap::Enable()
{
    CInst::Enable();
    AfterDuplicate();
}

void CInstMemToMipmap::DropMem(MemBuffer* pBlock)
{
    if (!pBlock || pBlock != m_source)
        return;
    m_source = nullptr;
    m_levels = 0;
    Release(m_records, m_pBlock);
}

// The records only point into pBlock, so they are withdrawn and deleted first and the block is
// freed once after them. Both arguments are left empty, ready for the next build.
void CInstMemToMipmap::Release(MemBufferArray& records, void*& pBlock)
{
    CGlobalAudioLock lock;
    for (MemBuffer* pRecord : records)
    {
        ReleaseMemUsers(pRecord);
        delete pRecord;
    }
    records.clear();
    FreeMemData(pBlock);
    pBlock = nullptr;
}

void CInstMemToMipmap::Build(uint32_t triggerId)
{
    MemBufferArray previous;
    // The old records and their block are set aside, not freed: readers of the output may still
    // hold them until the trigger below has announced the new array. They are released as the last
    // step.
    previous.swap(m_records);
    void* pPreviousBlock = m_pBlock;
    m_pBlock = nullptr;
    m_levels = 0;
    if (m_source)
        m_source->RemoveUser(this);
    m_source = GetInputAt(0)->R2L_GetMem(NewTriggerId());
    if (m_source && m_source->data)
    {
        CSettings s;
        s.size = GetInputAt(1)->R2L_GetInt(NewTriggerId());
        s.maxCutoff = GetInputAt(2)->R2L_GetFloat(NewTriggerId());
        // The upper bound matches the five-element filter states in MakeLevels; 0 leaves every
        // level an unfiltered copy when fft is off.
        s.stack = std::clamp(GetInputAt(4)->R2L_GetInt(NewTriggerId()), 0, 5);
        s.fft = GetInputAt(5)->R2L_GetBoolean(NewTriggerId());
        s.perOctave = GetInputAt(3)->R2L_GetFloat(NewTriggerId());
        const int levels = MipmapLevelCount(s.size, s.perOctave);
        // Only whole waves count: 40000 bytes at size 2048 make 40000 / 8192 = 4 waves, and the
        // remaining 1808 samples are left out. Testing levels first also keeps a size of 0 out of
        // the division.
        const int waves = levels > 0 ? m_source->size / (s.size * 4) : 0;
        const double floats = double(levels) * waves * s.size;
        if (levels > 0 && floats <= double(kMaxMemDataBytes / 4))
        {
            try
            {
                m_pBlock = AllocMemData(size_t(floats) * 4);
            }
            catch (const CMemoryException&)
            {
                m_pBlock = nullptr;     // too big for sample memory: no levels
            }
        }
        // A source shorter than one wave still reports its level count, with no records.
        if (m_pBlock || (levels > 0 && waves == 0))
        {
            m_levels = levels;
            MakeLevels(static_cast<const float*>(m_source->data), waves, levels, s);
        }
        m_source->AddUser(this);
    }
    {
        CGlobalAudioLock lock;
        GetOutputAt(0)->L2R_TriggerId(triggerId);
    }
    Release(previous, pPreviousBlock);
}

void CInstMemToMipmap::MakeLevels(const float* pSource, int waves, int levels, const CSettings& s)
{
    const size_t level = size_t(waves) * size_t(s.size);
    const float step = 1.0f / s.perOctave;
    int log2c = 0;
    while ((1 << log2c) < s.size)
        ++log2c;
    // The FFT length is the next power of two, so size 1000 is transformed as 1024 values with
    // zeros behind the wave.
    std::vector<double> re(size_t(1) << log2c), im(re.size());
    for (int l = 0; l < levels; l++)
    {
        // Every level starts from the unfiltered source, not from the level before it.
        float* pLevel = static_cast<float*>(m_pBlock) + size_t(l) * level;
        if (level > 0)
            std::copy(pSource, pSource + level, pLevel);
        if (!s.fft)
        {
            // stack pairs of one-pole low-passes over all waves in one run.
            const double fc = s.maxCutoff / std::pow(2.0, l * step);
            // One-pole coefficient for a fixed rate of 44100: a cutoff of 10000 gives k of about
            // 0.76. The cutoff halves every perOctave levels.
            const double k = 1.0 - std::exp(fc * -6.28318 / 44100.0);
            double s1[5] = {}, s2[5] = {};
            for (size_t i = 0; i < level; i++)
            {
                double x = pLevel[i];
                for (int j = 0; j < s.stack; j++)
                {
                    s1[j] += k * (x - s1[j]);
                    x = s1[j];
                    s2[j] += k * (x - s2[j]);
                    x = s2[j];
                }
                pLevel[i] = static_cast<float>(x);
            }
        }
        // With size 2048 and one level per octave, level 1 gives hi = 1536 - 1 = 1535 and lo = 514
        // / 2 = 257, so bins 257 to 1534 are zeroed.
        const int hi = static_cast<int>(s.size * (1.0 - std::pow(2.0, -(l * step + 1.0)))) - 1;
        const int lo = static_cast<int>((s.size - hi + 1) * 0.5);
        for (int w = 0; w < waves; w++)
        {
            float* pWave = pLevel + size_t(w) * size_t(s.size);
            // Wave w of level l lands at index l * waves + w: with 4 waves, wave 1 of level 2 is
            // record 9.
            m_records.push_back(new MemBuffer(pWave, s.size * 4, 0));
            if (!s.fft)
                continue;
            std::fill(re.begin(), re.end(), 0.0);
            std::fill(im.begin(), im.end(), 0.0);
            std::copy(pWave, pWave + s.size, re.begin());
            FFTComplex(1, log2c, re.data(), im.data());
            for (int b = std::max(lo, 0); b < hi && b < int(re.size()); b++)
                re[size_t(b)] = im[size_t(b)] = 0.0;
            FFTComplex(-1, log2c, re.data(), im.data());
            for (int i = 0; i < s.size; i++)
                pWave[i] = static_cast<float>(re[size_t(i)]);
        }
    }
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstMemToMipmap", &CreateInst<CInstMemToMipmap> },     // 448
};
}

void RegisterMipmapKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
