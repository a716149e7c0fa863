// ShowMessageBox: the message service's box, or 0 where none can be shown.
#include "platform/window/MessageBox.h"

#include "platform/thread/MainLoop.h"
#include "platform/ui/MessageRecorder.h"

int ShowMessageBox(CWnd* /*pOwner*/, const CString& text, const CString& caption, unsigned style)
{
    int answer = 0;
    if (CMessageRecorder::Intercept(text, style, caption, &answer))
        return answer;
    if (!HasDisplay() || !IsMainThread())
        return 0;
    return ShowMessage(text, style, caption);
}
