#include "app/Exporter.h"
#include "settings/AppFolders.h"
#include "platform/window/Dialog.h"

CExporter::CExporter() = default;

CExporter::~CExporter()
{
    if (GetModuleExporter() == this)
        SetModuleExporter(nullptr);
}

intptr_t CExporter::RunDialog(CDialog& dialog) const
{
    return m_runDialog ? m_runDialog(dialog) : dialog.DoModal();
}

CString CExporter::GetStubPath() const
{
    return m_stubPath.IsEmpty() ? GetAppPath() : m_stubPath;
}

void CExporter::ExportExe(CInstCustom* pModule)
{
    // Being built: the dialog, the document and the program file follow.
    (void)pModule;
    m_lastTarget.Empty();
}

CExporter& InstallExporter()
{
    static CExporter exporter;
    SetModuleExporter(&exporter);
    return exporter;
}
