// The export-time library notices and the tree walk that shows them.
#include "core/LibraryWarnings.h"

#include "catalogue/Symbol.h"
#include "core/Inst.h"
#include "core/InstCustom.h"
#include "core/ModuleContents.h"
#include "platform/ui/MessageService.h"

#include <iterator>
#include <utility>

namespace
{
// Per family, in bit order: the notice's template id, the type ids whose
// components need it (empty: a CInst query decides) and the notice's
// title, text and link.
struct CNoticeRow
{
    // Only LibraryNoticeTemplate hands this number out; nothing in the notice or the walk depends
    // on it.
    int templateId;
    // Both ends of the range are inclusive: 1037 to 1041 covers five type ids, and 594 to 594
    // covers one.
    int firstTypeId;
    int lastTypeId;
    const char* title;
    const char* text;
    const char* linkText;
    const char* linkAddress;
};

// RowOf indexes this table by the enum value, so the rows must stay in the order of LibraryFamily.
const CNoticeRow s_rows[] =
{
    { 208, 0, 0, "Image processing libraries",
      "This module uses the image processing components. The exported program needs OpenCV 4.6 "
      "(libopencv_core.so.406, libopencv_imgproc.so.406, libopencv_highgui.so.406) on the computer it runs on.",
      "Where OpenCV comes from", "https://opencv.org" },
    { 207, 0, 0, "Phidgets library",
      "This module uses Phidgets components. The exported program needs the Phidgets library (libphidget21) "
      "on the computer it runs on.",
      "Where the Phidgets drivers come from", "https://www.phidgets.com" },
    { 211, 0, 0, "Game controller library",
      "This module uses a game controller. The exported program needs SDL2 (libSDL2-2.0.so.0) on the "
      "computer it runs on.",
      "Where SDL2 comes from", "https://www.libsdl.org" },
    { 212, 594, 594, "X10 interface",
      "This module uses the X10 interface. The exported program needs the X10 scripting service on the "
      "computer it runs on.",
      "About X10", "https://www.x10.com" },
    { 213, 661, 661, "Video libraries",
      "This module uses a video stream. The exported program needs libvlc 5 (libvlc.so.5, libvlccore.so.9) "
      "on the computer it runs on.",
      "Where libvlc comes from", "https://www.videolan.org" },
    { 215, 1013, 1014, "LabJack drivers",
      "This module uses a LabJack board. The exported program needs the LabJack drivers on the computer it "
      "runs on.",
      "Where the LabJack drivers come from", "https://labjack.com" },
    { 216, 1024, 1024, "Ximea drivers",
      "This module uses a Ximea camera. The exported program needs the Ximea drivers (libm3api) on the "
      "computer it runs on.",
      "Where the Ximea drivers come from", "https://www.ximea.com" },
    { 230, 1037, 1041, "Netvox libraries",
      "This module uses Netvox devices. The exported program needs the Netvox libraries on the computer it "
      "runs on.",
      "About Netvox", "http://www.netvox.com.tw" },
    { 231, 1032, 1032, "OWL energy monitor",
      "This module uses an OWL energy monitor. The exported program needs the monitor's bridge library "
      "(libtheowl.so) on the computer it runs on.",
      "About OWL", "https://theowl.com" },
};
// This catches a missing or extra row but not two swapped ones, which would still compile and show
// the wrong notice.
static_assert(std::size(s_rows) == kLibraryFamilyCount);

const char* const kSimulatedNote =
    "\n\nThe boards are simulated on this computer (\"Simulated Devices\"): the exported program drives "
    "real boards only where their library is installed.";

// Set when a family's notice was ticked "don't show again". It is held in memory only, so it lasts
// until the program ends or ResetLibraryNoticeAnswers runs.
bool s_answered[kLibraryFamilyCount] = {};

const CNoticeRow& RowOf(LibraryFamily family)
{
    return s_rows[static_cast<int>(family)];
}

// Without a display nobody can tick a box: the notice is said as a message
// (standard error) and counts as not ticked.
int ShowWithDialog(LibraryFamily, const CLibraryNotice& notice)
{
    if (!HasDisplay())
    {
        ShowMessage(notice.text, MB_OK | MB_ICONWARNING, notice.title);
        return 0;
    }
    // The tick is read after DoModal returns, once the user has closed the dialog.
    CDLLWarningDlg dialog(notice);
    dialog.DoModal();
    return dialog.dontShowAgain;
}

LibraryNoticeShower& Shower()
{
    // A local static is built on first use, so a shower can be set or called whatever the order in
    // which other files' globals are initialised.
    static LibraryNoticeShower s_shower = &ShowWithDialog;
    return s_shower;
}
}

int LibraryNoticeTemplate(LibraryFamily family)
{
    return RowOf(family).templateId;
}

bool ComponentNeedsFamily(CInst* pInst, LibraryFamily family)
{
    // These three families must return here: their rows hold the range 0 to 0, which would match a
    // component without a symbol.
    switch (family)
    {
    case LibraryFamily::ImageProcessing:
        return pInst->NeedsOpenCV();
    case LibraryFamily::Phidgets:
        return pInst->NeedsPhidgets();
    case LibraryFamily::GameController:
        return pInst->NeedsXInput();
    default:
        break;
    }
    // A component without a symbol gets type id 0, below every range tested here, the lowest being
    // 594. It then needs none of these families.
    const int typeId = pInst->GetSymbol() ? pInst->GetSymbol()->m_kindId : 0;
    const CNoticeRow& row = RowOf(family);
    return typeId >= row.firstTypeId && typeId <= row.lastTypeId;
}

CLibraryNotice LibraryNoticeOf(LibraryFamily family)
{
    const CNoticeRow& row = RowOf(family);
    CLibraryNotice notice { row.title, row.text, row.linkText, row.linkAddress };
    // The note is added to the notice's own text; the table row stays unchanged for the next call.
    if (IsBoardFamily(family) && AreBoardsSimulated())
        notice.text += kSimulatedNote;
    return notice;
}

bool GetDllWarningMask(CInst* pModule)
{
    // The mask starts with the families already ticked, so the walk skips their notices. They also
    // count in the result.
    int mask = 0;
    for (int f = 0; f < kLibraryFamilyCount; f++)
        if (s_answered[f])
            mask |= LibraryFamilyBit(static_cast<LibraryFamily>(f));
    if (mask < kAllLibraryFamiliesMask)
        WarnMissingDlls(pModule, &mask);
    return mask > 0;
}

// Walks the module's components and shows each needed family's notice at most once per walk. The
// pMask argument must not be null: it carries the families already dealt with in and out.
void WarnMissingDlls(CInst* pModule, int* pMask)
{
    if (!pModule || !pModule->IsModule())
        return;
    CModuleContents* pContents = static_cast<CInstCustom*>(pModule)->GetContents();
    if (!pContents)
        return;
    for (int i = 0; i < pContents->GetInstCount() && *pMask < kAllLibraryFamiliesMask; i++)
    {
        CInst* pInst = pContents->GetInstAt(i);
        if (!pInst)
            continue;
        if (pInst->IsModule())
        {
            // The nested module shares the same mask, so a family noticed inside it is not shown
            // again for later components of the outer one.
            WarnMissingDlls(pInst, pMask);
            continue;
        }
        for (int f = 0; f < kLibraryFamilyCount; f++)
        {
            const auto family = static_cast<LibraryFamily>(f);
            // The mask is tested first, so a component is not queried for a family already dealt
            // with.
            if ((*pMask & LibraryFamilyBit(family)) || !ComponentNeedsFamily(pInst, family))
                continue;
            // Only an answer of exactly 1 counts as ticked. The bit below is set either way, so an
            // unticked notice stays quiet for the rest of this walk but can return at the next
            // one.
            s_answered[f] = Shower()(family, LibraryNoticeOf(family)) == 1;
            *pMask |= LibraryFamilyBit(family);
        }
    }
}

void SetLibraryNoticeShower(LibraryNoticeShower shower)
{
    // An empty function brings back the dialog, so Shower() can always be called.
    Shower() = shower ? std::move(shower) : LibraryNoticeShower(&ShowWithDialog);
}

bool IsLibraryNoticeAnswered(LibraryFamily family)
{
    return s_answered[static_cast<int>(family)];
}

void ResetLibraryNoticeAnswers()
{
    // Only the ticks are cleared; a shower that was set stays in place.
    for (bool& answered : s_answered)
        answered = false;
}
