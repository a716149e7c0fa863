// CInstCodeEdit's saved record: the compiled code with its texts, size and
// connector counts, the alternative code for the other kind of processor,
// the x87 rewriting of SSE2 conversions, and stage renumbering of old
// documents. Building connectors and code is InstCodeEdit.cpp's.
#include "components/stream/InstCodeEdit.h"

#include "audio/Synth.h"
#include "audio/SynthLists.h"
#include "catalogue/ConnType.h"
#include "codegen/AssEasyCode.h"
#include "platform/file/Archive.h"

namespace
{
// Versions in which fields of the record appeared.
constexpr int kVersionHasCode = 25;
constexpr int kVersionSize = 7;
constexpr int kVersionCodeText = 71;
constexpr int kVersionSse2Flag = 73;
constexpr int kVersionAlternative = 86;
constexpr int kVersionLastOldStages = 112;

struct CConversion
{
    const char* mnemonic;
    const char* registerForm;   // both operands registers: (src, dst, dst)
    const char* memoryForm;     // memory source: (dst, src, src, src, src, dst)
};

const CConversion s_conversions[] = {
    { "cvtps2dq",
      "movaps vqIntVarTemp,%s; movaps vqIntVarTemp2,%s; fld vqIntVarTemp[0]; fistp vqIntVarTemp2[0]; "
      "fld vqIntVarTemp[1]; fistp vqIntVarTemp2[1]; fld vqIntVarTemp[2]; fistp vqIntVarTemp2[2]; "
      "fld vqIntVarTemp[3]; fistp vqIntVarTemp2[3]; movaps %s,vqIntVarTemp2",
      "movaps vqIntVarTemp,%s; fld %s[0]; fistp vqIntVarTemp[0]; fld %s[1]; fistp vqIntVarTemp[1]; "
      "fld %s[2]; fistp vqIntVarTemp[2]; fld %s[3]; fistp vqIntVarTemp[3]; movaps %s,vqIntVarTemp" },
    { "cvtdq2ps",
      "movaps vqIntVarTemp,%s; movaps vqIntVarTemp2,%s; fild vqIntVarTemp[0]; fstp vqIntVarTemp2[0]; "
      "fild vqIntVarTemp[1]; fstp vqIntVarTemp2[1]; fild vqIntVarTemp[2]; fstp vqIntVarTemp2[2]; "
      "fild vqIntVarTemp[3]; fstp vqIntVarTemp2[3]; movaps %s,vqIntVarTemp2",
      "movaps vqIntVarTemp,%s; fild %s[0]; fstp vqIntVarTemp[0]; fild %s[1]; fstp vqIntVarTemp[1]; "
      "fild %s[2]; fstp vqIntVarTemp[2]; fild %s[3]; fstp vqIntVarTemp[3]; movaps %s,vqIntVarTemp" },
};

CString Replacement(const CConversion& c, CString dst, CString src)
{
    dst.Trim();
    src.Trim();
    CString rep;
    if (dst.Left(3) == "xmm" && src.Left(3) == "xmm")
        rep.Format(c.registerForm, src.GetString(), dst.GetString(), dst.GetString());
    else if (dst.Left(3) == "xmm")
        rep.Format(c.memoryForm, dst.GetString(), src.GetString(), src.GetString(), src.GetString(),
                   src.GetString(), dst.GetString());
    return rep;     // empty: the conversion is dropped
}

void RewriteConversion(CString& r, const CConversion& c)
{
    const CString mnemonic(c.mnemonic);
    int f = r.Find(mnemonic);
    while (f >= 0)
    {
        const int g = r.Find(';', f);
        // An occurrence without a ";" after it is left as it stands: no
        // statement ends there, and searching again would find it forever.
        if (g < 0)
            break;
        const CString ops = r.Mid(f + 9, g - f - 9);
        const int comma = ops.Find(',');
        const CString dst = comma >= 0 ? ops.Left(comma) : ops;
        const CString src = comma >= 0 ? ops.Mid(comma + 1) : CString();
        const CString rep = Replacement(c, dst, src);
        r.Replace((mnemonic + " " + ops).GetString(), rep.GetString());
        // Go on after this occurrence as it now stands: measuring from the
        // old ";" could skip one when the replacement is shorter. One not
        // followed by a blank was not replaced and is passed over.
        const bool replacedHere = r.Mid(f, mnemonic.GetLength()) != mnemonic;
        f = r.Find(mnemonic, replacedHere ? f + rep.GetLength() : f + 1);
    }
}

// The text between from and to, trimmed.
CString TrimmedMid(const CString& text, int from, int to)
{
    CString part = text.Mid(from, to - from);
    part.Trim();
    return part;
}
}

// ---- Rewriting for processors without SSE2

CString CInstCodeEdit::RewriteWithoutSse2() const
{
    if (m_sSource.Find("cvtps2dq") < 0 && m_sSource.Find("cvtdq2ps") < 0)
        return CString();
    CString r = m_sSource;
    for (const CConversion& c : s_conversions)
        RewriteConversion(r, c);
    return r;
}

// ---- Saving

std::unique_ptr<CCode> CInstCodeEdit::AlternativeCode()
{
    CSynth* pSynth = GetSynth();
    if (!pSynth || !pSynth->IsSaveAlternative())
        return nullptr;
    if (m_nMode == modeCode)
    {
        // The compiler reads the process-wide flag: flip it for this one
        // compile (main thread, no other compile runs meanwhile).
        const bool sse2 = HasSSE2();
        SetHasSSE2(!sse2);
        CString text;
        CompileEasyText(m_sSource, &text);
        SetHasSSE2(sse2);
        return CompileCodeText(text);
    }
    if (m_nMode == modeAssembler && HasSSE2())
    {
        const CString text = RewriteWithoutSse2();
        if (!text.IsEmpty())
            return CompileCodeText(text);
    }
    return nullptr;
}

void CInstCodeEdit::SaveData(CArchive& ar)
{
    const CSynth* pSynth = GetSynth();
    const bool exporting = pSynth && pSynth->IsExporting();
    const CCode* pCode = GetCodeObject();
    ar << uint8_t(pCode ? 1 : 0);
    if (pCode)
        pCode->SaveBin(ar);
    if (!exporting)
        ar << m_sSource;
    ar << m_fCodeWidth << m_fCodeHeight;
    ar << uint8_t(GetInputCount()) << uint8_t(GetOutputCount() - 1);
    ar << (exporting ? CString() : m_codeText.Get());
    ar << uint8_t(HasSSE2() ? 1 : 0);
    const std::unique_ptr<CCode> pAlternative = AlternativeCode();
    ar << uint8_t(pAlternative ? 1 : 0);
    if (pAlternative)
        pAlternative->SaveBin(ar);
}

// ---- Loading

void CInstCodeEdit::RenumberStages()
{
    bool renumbered = false;
    int p = m_sSource.Find("stage");
    while (p >= 0)
    {
        int next = p + 5;
        if (m_nMode == modeAssembler)
        {
            const int semicolon = m_sSource.Find(';', p + 5);
            if (semicolon >= 0 && TrimmedMid(m_sSource, p + 5, semicolon) == "1")
            {
                m_sSource.Replace(m_sSource.Mid(p, semicolon - p + 1).GetString(), "stage2;");
                renumbered = true;
                next = p + 7;
            }
        }
        else if (m_nMode == modeCode)
        {
            const int open = m_sSource.Find('(', p + 5);
            const int close = open >= 0 ? m_sSource.Find(')', open + 1) : -1;
            if (close >= 0 && TrimmedMid(m_sSource, p, open) == "stage"
                && TrimmedMid(m_sSource, open + 1, close) == "1")
            {
                m_sSource.Replace(m_sSource.Mid(p, close - p + 1).GetString(), "stage(2)");
                renumbered = true;
                next = p + 8;
            }
        }
        p = m_sSource.Find("stage", next);
    }
    if (renumbered && GetSynth())
        GetSynth()->GetLists().MarkStagesRenumbered();
}

void CInstCodeEdit::LoadData(CArchive& ar, int version)
{
    CSynth* pSynth = GetSynth();
    const bool exporting = pSynth && pSynth->IsExporting();
    bool hasCode = false;
    if (version >= kVersionHasCode)
    {
        uint8_t flag = 0;
        ar >> flag;
        if (flag == 1)
        {
            auto pLoaded = std::make_unique<CCode>(this, 0, 0, 0, 0);
            pLoaded->LoadBin(ar, uint16_t(version));
            m_pClassCode.reset();
            m_code = std::move(pLoaded);
            m_bCodeFromFile = true;
            hasCode = true;
        }
    }
    if (!exporting)
        ar >> m_sSource;
    if (version <= kVersionLastOldStages)
        RenumberStages();

    const bool rebuild = !hasCode || version == kVersionHasCode;
    if (m_nMode == modeAssembler)
    {
        m_codeText = m_sSource;
    }
    else if (m_nMode == modeCode && rebuild)
    {
        CompileEasyText(m_sSource, &m_codeText.Edit());
        SendTextTrigger();
    }
    if (rebuild)
        UpdateCode(true);
    // Records before the size fields carry no connector counts: without
    // this the component would have no connectors for the document's links.
    if (version < kVersionSize)
        SyncConnectors(true);

    if (version >= kVersionSize)
    {
        float width = 0.0f, height = 0.0f;
        uint8_t inputs = 0, outputs = 0;
        ar >> width >> height >> inputs >> outputs;
        Resize(width + 4.0f, height + 2.0f);
        // Placeholders keep the places the document's links refer to until
        // the code's lists are applied.
        for (int i = GetInputCount(); i < inputs; i++)
            AddInput(ConnTemplate, false);
        for (int i = GetOutputCount() - 1; i < outputs; i++)
            AddOutput(ConnTemplate, false);
        SyncConnectors(true);
    }
    if (version >= kVersionCodeText)
    {
        CString text;
        ar >> text;
        if (!exporting)
            m_codeText = text;
    }
    uint8_t savedSse2 = 0, hasAlternative = 0;
    if (version >= kVersionSse2Flag)
        ar >> savedSse2;
    if (version >= kVersionAlternative)
        ar >> hasAlternative;
    if (hasAlternative)
    {
        // Read whenever it is there, so the fields after this record stay
        // in step even without an engine.
        auto pAlternative = std::make_unique<CCode>(this, 0, 0, 0, 0);
        pAlternative->LoadBin(ar, uint16_t(version));
        if (pSynth && (savedSse2 != 0) != HasSSE2())
        {
            m_pClassCode.reset();
            m_code = std::move(pAlternative);
            m_bCodeFromFile = true;
        }
    }

    const bool foreignCode = savedSse2 && !HasSSE2() && !hasAlternative;
    if (foreignCode || version <= kVersionLastOldStages)
    {
        if (m_nMode == modeCode)
        {
            CompileEasyText(m_sSource, &m_codeText.Edit());
            MarkCodeRecompiled();
            m_bCodeFromFile = false;
        }
        else if (m_nMode == modeAssembler && version <= kVersionLastOldStages)
        {
            MarkCodeRecompiled();
            m_codeText = m_sSource;
            m_bCodeFromFile = false;
        }
    }
    // The saved code carries no handlers: split the saved source so that
    // a loaded Events component runs them without a new edit.
    if (m_nMode == modeEvents && m_bCodeFromFile)
        UpdateCode(false);
}

void CInstCodeEdit::MarkCodeRecompiled()
{
    if (CSynth* pSynth = GetSynth())
        pSynth->GetLists().MarkCodeRecompiled();
}
