// Process entry of the run-time. For now it only reports that this build
// carries no schematic; loading the payload comes with the application shell.
#include "platform/settings/SettingsStore.h"
#include "platform/thread/MainLoop.h"
#include "platform/ui/MessageService.h"

int main(int /*argc*/, char** /*argv*/)
{
    // The main thread first: GTK, timers and posted work all belong to it.
    InitMainThread();
    InitUserInterface(false);
    // A damaged settings file is set aside and reported once, in a message box.
    CSettingsStore::Instance().SetReportHook([](const std::string& text)
    {
        ShowMessage(CString(text.c_str()), MB_OK | MB_ICONWARNING);
    });
    ShowMessage("This run-time carries no schematic yet: there is nothing to load or play.",
                MB_OK | MB_ICONINFORMATION);
    return 0;
}
