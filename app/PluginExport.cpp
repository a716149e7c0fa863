// CExporter::ExportVstPlugin: the module as an LV2 plug-in bundle.
// STAND-IN until the plug-in export exists: it writes nothing.
#include "app/Exporter.h"

void CExporter::ExportVstPlugin(CInstCustom* pModule)
{
    (void)pModule;
}
