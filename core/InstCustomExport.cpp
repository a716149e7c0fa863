// CInstCustom's exports of a module as an application or a plug-in.
// STAND-IN: the exporters (dialogs, document writers, library notices) are
// not built yet; both answer false so that callers report nothing exported.
#include "core/InstCustom.h"

bool CInstCustom::ExportExe()
{
    return false;
}

bool CInstCustom::ExportVstPlugin()
{
    return false;
}
