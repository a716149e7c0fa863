// Process entry of the run-time: start-up with the payload of its own file,
// the document load on the first 200 ms tick, and the shutdown order. The
// classes are in the app library; the window, device wiring and engine
// start join them with their issues.
#include "app/ExeApp.h"
#include "app/ExeDocument.h"
#include "components/Registry.h"
#include "core/InstFactory.h"
#include "core/InstCustom.h"
#include "core/ModuleContents.h"
#include "platform/settings/SettingsStore.h"
#include "platform/thread/MainLoop.h"
#include "platform/thread/Timers.h"
#include "platform/ui/MessageService.h"

#include <climits>
#include <unistd.h>

namespace
{
// The program's own file, where an export appended the payload.
CString OwnExecutablePath(const char* argv0)
{
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return length > 0 ? CString(buffer, static_cast<int>(length)) : CString(argv0);
}

// The load on the first tick, then what was loaded, said in one message.
// The device wiring, the window and the engine start join this step with
// their issues; until then the run-time ends after saying it.
void LoadAndReport(CEXEDoc& doc)
{
    doc.LoadFromPayload();      // reports a damaged stream itself
    if (doc.IsEmpty())
        return;
    int width = 0, height = 0;
    GetWindowSize(&width, &height);
    CString text;
    text.Format("Loaded the schematic \"%s\" (%d components in its top module, window %d x %d pixels%s). "
                "Playing it comes with the device wiring and the window.",
                doc.GetTitle().GetString(), doc.GetTopModule()->GetContents()->GetInstCount(), width, height,
                IsFullScreenStart() ? ", full screen" : "");
    ShowMessage(text, MB_OK | MB_ICONINFORMATION);
}
}

int main(int /*argc*/, char** argv)
{
    // The main thread first: GTK, timers and posted work all belong to it.
    InitMainThread();
    InitUserInterface(false);
    // A damaged settings file is set aside and reported once, in a message box.
    CSettingsStore::Instance().SetReportHook([](const std::string& text)
    {
        ShowMessage(CString(text.c_str()), MB_OK | MB_ICONWARNING);
    });

    // Every component family with the factory, before anything is loaded.
    RegisterAllKinds(CInstFactory::Instance());

    CEXEApp app;
    if (!app.InitInstance(OwnExecutablePath(argv[0])))
    {
        app.ExitInstance();
        return 1;
    }
    if (GetSchematicFile() == nullptr)
    {
        ShowMessage("This run-time carries no schematic yet: there is nothing to load or play.",
                    MB_OK | MB_ICONINFORMATION);
    }
    else
    {
        // The document exists before the first tick, as the framework makes
        // it; the view arms this timer and loads on its first tick. Until the
        // window exists the run-time arms the same one-shot 200 ms timer on
        // the plain main loop itself.
        CEXEDoc doc;
        SetOneShotTimer(&app, 1, 200, [&doc](TimerId)
        {
            LoadAndReport(doc);
            QuitMainLoop();
        });
        RunMainLoop();
    }   // the document goes before the application's shutdown
    app.ExitInstance();
    return 0;
}
