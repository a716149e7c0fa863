// CInstCustom's exports of a module as a program or a plug-in: handed to
// the exporter the application shell installed (core/ModuleExporter.h).
#include "core/InstCustom.h"
#include "core/ModuleExporter.h"

bool CInstCustom::ExportExe()
{
    CModuleExporter* pExporter = GetModuleExporter();
    if (pExporter == nullptr)
        return false;
    pExporter->ExportExe(this);
    return true;
}

bool CInstCustom::ExportVstPlugin()
{
    CModuleExporter* pExporter = GetModuleExporter();
    if (pExporter == nullptr)
        return false;
    pExporter->ExportVstPlugin(this);
    return true;
}
