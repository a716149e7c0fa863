// The folder browser: the file chooser in its folder mode.
#include "platform/window/FolderBrowser.h"

#include "platform/window/FileChooser.h"

const char* const kBrowseForFolderTitle = "Please select a folder and press 'OK'.";

bool BrowseForFolder(CWnd* pOwner, CString* pPath)
{
    if (!pPath)
        return false;
    CFileChooserRequest request;
    request.open = true;
    request.selectFolder = true;
    request.title = kBrowseForFolderTitle;
    CString chosen;
    // The chooser answers only folders of the file system (GTK's local
    // files), so a chosen folder always has a path.
    if (!ChooseFile(pOwner, request, &chosen) || chosen.IsEmpty())
        return false;
    chosen.Replace('/', '\\');
    *pPath = chosen;
    return true;
}
