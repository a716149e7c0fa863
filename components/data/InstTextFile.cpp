// Text Load and Text Save.
#include "components/data/InstTextFile.h"

#include "audio/Synth.h"
#include "components/data/FileReplacement.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/ParsePath.h"
#include "platform/file/File.h"
#include "settings/AppFolders.h"

#include <cstdio>

CString ResolveDocumentPath(CInst* pInst, const CString& text)
{
    CParsePath parsed(text);
    if (CSynth* pSynth = pInst->GetSynth())
    {
        const CString folder = pSynth->GetDocumentFolder();
        if (parsed.IsRelativePath())
            parsed.SetPath(parsed.MakeAbsolute(folder));
        if (parsed.GetLocation().IsEmpty())
            parsed.SetPath(folder + "\\" + parsed.GetFileName());
    }
    return parsed.GetFullPath();
}

// ---- CInstTextLoad ----

void CInstTextLoad::L2R_TriggerId(uint32_t /*triggerId*/, int inIndex)
{
    if (inIndex != 1)
        return;
    const CString path = ResolveDocumentPath(this, GetInputConnector(0)->R2L_GetString(NewTriggerId()));
    // A file that does not open, is no regular file or fails midway keeps
    // the previous text.
    std::string text;
    if (!ReadWholeFile(path, &text))
        return;
    m_text = CString(text);
    GetOutputAt(0)->L2R_TriggerId(NewTriggerId());
    GetOutputAt(1)->L2R_TriggerId(NewTriggerId());
}

// ---- CInstTextSave ----

void CInstTextSave::L2R_TriggerId(uint32_t /*triggerId*/, int inIndex)
{
    if (inIndex != 2)
        return;
    const CString text = GetInputConnector(0)->R2L_GetString(NewTriggerId());
    const CString written = GetInputConnector(1)->R2L_GetString(NewTriggerId());
    const CString path = ResolveDocumentPath(this, written);
    int kilobytes = 0;
    int megabytes = 0;
    float gigabytes = 0.0f;
    const CString folder = CParsePath(path).GetLocation();
    CString error = "the disk is full";
    if ((!GetFreeDiskSpace(folder, &kilobytes, &megabytes, &gigabytes) || text.GetLength() / 1000 + 1 < kilobytes)
        && SaveFileReplacing(path, text, &error))
    {
        GetOutputAt(0)->L2R_TriggerId(NewTriggerId());
        return;
    }
    // No Done: the old file stays as it was, and the log says why, naming
    // the file as the user wrote it.
    std::fprintf(stderr, "Text Save: cannot write \"%s\": %s\n", written.GetString(), error.GetString());
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstTextLoad", &CreateInst<CInstTextLoad> },     // 288
    { "CInstTextSave", &CreateInst<CInstTextSave> },     // 287
};
}

void RegisterTextFileKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
