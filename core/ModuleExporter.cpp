/*
 * Holds one plain pointer, null until set; replacing it deletes nothing.
 */
#include "core/ModuleExporter.h"

namespace
{
CModuleExporter* g_pExporter = nullptr;
}

void SetModuleExporter(CModuleExporter* pExporter)
{
    g_pExporter = pExporter;
}

CModuleExporter* GetModuleExporter()
{
    return g_pExporter;
}
