// The export-time library notices: an exported module whose components need
// a library family gets the family's notice (CDLLWarningDlg) once per
// export, and never again in the run once the user ticked its "don't show
// again" box. Both exporters call GetDllWarningMask after their dialog.
// Main thread.
#pragma once
#include "core/DLLWarningDlg.h"
#include "core/LibraryChecks.h"

#include <functional>

class CInst;

// Every family's bit set: nothing is left to ask.
constexpr int kAllLibraryFamiliesMask = (1 << kLibraryFamilyCount) - 1;     // 511

// The family's bit in the mask (1 << its position).
constexpr int LibraryFamilyBit(LibraryFamily family)
{
    return 1 << static_cast<int>(family);
}

// The template id of the family's notice (208, 207, 211, 212, 213, 215, 216,
// 230, 231 in family order).
int LibraryNoticeTemplate(LibraryFamily family);
// True when the component needs the family: the CInst queries for image
// processing, Phidgets and the game controller, type ids for the others.
bool ComponentNeedsFamily(CInst* pInst, LibraryFamily family);
// What the family's notice says; with the boards simulated (AreBoardsSimulated)
// a board family's notice says so.
CLibraryNotice LibraryNoticeOf(LibraryFamily family);

// Runs the notices for the tree of pModule: the families whose box was
// ticked count as settled; when any is left, WarnMissingDlls. True when the
// final mask is not 0 (the exporters ignore it).
bool GetDllWarningMask(CInst* pModule);
// The tree walk: components in array order, modules entered, while some
// family is missing from *pMask; each family a component needs and the
// mask lacks gets its notice, its answered flag takes the box's state and
// its bit joins the mask.
void WarnMissingDlls(CInst* pModule, int* pMask);

// What shows a family's notice and answers the state of its "don't show
// again" box (1 ticked); the default runs CDLLWarningDlg modally. Tests and
// exporters without a user set their own; null restores the default.
using LibraryNoticeShower = std::function<int(LibraryFamily family, const CLibraryNotice& notice)>;
void SetLibraryNoticeShower(LibraryNoticeShower shower);
// The family's answered flag; ResetLibraryNoticeAnswers clears them all
// (tests).
bool IsLibraryNoticeAnswered(LibraryFamily family);
void ResetLibraryNoticeAnswers();
