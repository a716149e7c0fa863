// CHtmlPageView: what a window that shows an HTML page (CVQDHtmlDialog)
// asks of the page's view, and the hook through which a program that runs
// on a display brings one in. The window layer itself names no browser: a
// program without the hook (headless runs, the tests that never show a
// page) shows the page's text as plain text and loads no browser library.
#pragma once
#include "platform/base/String.h"

#include <functional>
#include <memory>

class CWnd;

// Main thread.
class CHtmlPageView
{
public:
    virtual ~CHtmlPageView() = default;
    // The whole page becomes the text (markup, style and script); nothing
    // of the page before remains.
    virtual void Load(const CString& html) = 0;
    // The view covers the host's client area of that size.
    virtual void Resize(int width, int height) = 0;
};

// The page's click on an element with one of the ids the host listens to
// ("ButtonOK", "ButtonCancel").
using HtmlPageButtonHandler = std::function<void(const CString& elementId)>;

// Makes a view inside the host's client area (a window on the display);
// null when none can be made there.
using HtmlPageViewFactory = std::unique_ptr<CHtmlPageView> (*)(CWnd& host, HtmlPageButtonHandler onButton);

// Main thread, before the first page window is made; null takes it back.
void SetHtmlPageViewFactory(HtmlPageViewFactory factory);
HtmlPageViewFactory GetHtmlPageViewFactory();
