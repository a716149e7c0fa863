// The page view of the HTML dialog (CVQDHtmlDialog) in WebKitGTK, for
// programs that run on a display. InstallWebPageView hands the window layer
// the view's maker; WebKit itself loads when the first page window is made.
#pragma once

// Main thread, after InitUserInterface(true) and before the first page
// window is made.
void InstallWebPageView();
