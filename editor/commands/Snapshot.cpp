// CSchematicWnd::TakeSnapshot: a picture of the selected part of the view
// on the clipboard and, for Shift+D and Shift+F, in the "Clippings" folder.
#include "window/SchematicWnd.h"

#include "audio/Synth.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Image.h"
#include "platform/window/Clipboard.h"
#include "platform/window/KeyState.h"
#include "settings/AppFolders.h"
#include "window/SelectionBand.h"

#include <algorithm>

namespace
{
bool IsDown(int vk)
{
    return GetKeyState(vk) < 0;
}

// Z x trunc(v / Z + 0.5): a whole number of grid units.
int SnapToGrid(int v, int z)
{
    return z * static_cast<int>(static_cast<float>(v) / z + 0.5f);
}

// The documents' "Clippings" folder (under the product's folder when the
// product has a name), made when missing.
CString ClippingsFolder()
{
    CString folder = GetDocumentsFolder();
    if (!GetProductName().IsEmpty())
        folder += "\\" + GetProductName();
    folder += "\\Clippings";
    CreateFolderPath(folder);
    return folder;
}

// "<document name> clip" (the document's name without folder and extension).
CString SnapshotBaseName(const CString& documentPath)
{
    CString name = GetFileNameOfPath(documentPath);
    SplitFileExtension(name);
    return name + " clip";
}

// The picture over white, as other programs paste it.
std::unique_ptr<gfx::Bitmap> OverWhite(gfx::Bitmap& picture)
{
    auto p = std::make_unique<gfx::Bitmap>(picture.GetWidth(), picture.GetHeight(), gfx::PixelFormat32bppPARGB);
    gfx::Graphics g(p.get());
    g.Clear(gfx::Color(0xFFFFFFFF));
    g.DrawImage(&picture, 0.0f, 0.0f);
    return p;
}
}

void CSchematicWnd::TakeSnapshot()
{
    const bool withLabels = !IsDown(VK_CONTROL);
    const bool withMarks = IsDown('X') || IsDown('D');
    const bool save = IsDown('D') || IsDown('F');

    CRect area;
    if (withMarks)
        area = GetSelectionClientRect(withLabels);
    else
    {
        const gfx::RectF r = m_pModel->GetSelectionRect(withLabels, true, withLabels);
        area = RectFToClientRect(m_pModel->ViewRectToClient(r.X, r.Y, r.Width, r.Height));
        // The picture carries no selection marks.
        ClearSelectionAndWireless();
        RedrawAllNow();
    }
    const int z = std::max(1, static_cast<int>(m_pModel->GetZoom()));
    area = CRect(SnapToGrid(area.left, z), SnapToGrid(area.top, z), SnapToGrid(area.right, z),
                 SnapToGrid(area.bottom, z));
    const int margin = m_snapshotMode ? z : 4 * z;
    area.InflateRect(margin, margin);

    gfx::Bitmap picture(std::max(1, area.Width()), std::max(1, area.Height()), gfx::PixelFormat32bppPARGB);
    if (picture.GetWidth() == 0)
    {
        SetStatusText("The snapshot is too large to be taken.");
        return;
    }
    {
        gfx::Graphics g(&picture);
        g.TranslateTransform(static_cast<float>(-area.left), static_cast<float>(-area.top));
        CSynth* pSynth = GetSynth();
        if (pSynth)
            pSynth->LockTriggers();
        if (m_backBuffer.HasBitmap())
            m_backBuffer.PresentRect(g, &area);
        if (pSynth)
            pSynth->UnlockTriggers();
    }
    if (save)
    {
        const CString folder = ClippingsFolder();
        CString name = SnapshotBaseName(GetSynth() ? GetSynth()->GetDocumentPath() : CString());
        MakeUniqueFileName(folder, name, ".png");
        const CString path = folder + "\\" + name + ".png";
        // The clipboard still gets the picture.
        if (name.IsEmpty() || picture.Save(path.GetString(), "image/png") != gfx::Ok)
            SetStatusText("The snapshot could not be saved as " + DisplayPath(path));
    }
    SetClipboardBitmap(*OverWhite(picture));
}
