// The run-time's own resources, built into the program: the main menu
// (128), the view's context menu (131), and the bitmaps LOADING (2007),
// the empty-document picture (130) and the splash picture (195). Command
// ids of the frame and the view are here too.
#pragma once
#include "platform/window/Menu.h"

#include <memory>

namespace gfx
{
class Bitmap;
}

// Commands of the frame, the view and the document.
namespace AppCommand
{
constexpr unsigned kZoom200 = 32793;
constexpr unsigned kZoom150 = 32792;
constexpr unsigned kZoom125 = 32791;
constexpr unsigned kZoom100 = 32780;
constexpr unsigned kZoom75 = 32781;
constexpr unsigned kZoom50 = 32782;
constexpr unsigned kZoom25 = 32783;
constexpr unsigned kFullScreen = 32784;
constexpr unsigned kFitToDocument = 32785;
constexpr unsigned kToggleCentre = 32787;
constexpr unsigned kFitScreen = 32788;
constexpr unsigned kViewExit = 32802;
constexpr unsigned kEscape = 32803;
constexpr unsigned kAudioReset = 2011;
constexpr unsigned kAbout = 57664;
constexpr unsigned kAppExit = 57665;
}

// A zoom command's level: its zoom index and factor; false for another id.
bool GetZoomLevel(unsigned command, int* pIndex, float* pFactor);
// The factor of a zoom index; 1.0 for an index no level has.
float ZoomFactorOfIndex(int index);

// Menu 128: "MIDI &In", "MIDI &Out" and "&Audio", each with the item
// "Dummy" until the device menus are built, then "Zoom".
CMenu BuildMainMenu();
// Menu 131: sub-menu 0 "Full" (in full screen), 1 "Std" (otherwise).
CMenu BuildContextMenu();

constexpr int kLoadingBitmap = 2007;        // 42 x 6
constexpr int kEmptyDocumentBitmap = 130;   // 200 x 100
constexpr int kSplashBitmap = 195;
// A new bitmap of one of the ids above; null for any other id.
std::unique_ptr<gfx::Bitmap> LoadAppBitmap(int id);
