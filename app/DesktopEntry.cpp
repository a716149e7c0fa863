/*
 * Writes an icon picture and a desktop launcher next to an exported program. The icon's largest
 * decodable picture becomes PNG bytes, and the launcher text is built from the title and the two
 * paths, each escaped for the key it stands in. The picture is written first and the launcher only
 * after it succeeded, so a new launcher is not written for a picture that failed. Any failure ends
 * in one warning and a false result.
 */
#include "app/DesktopEntry.h"
#include "app/ExeIcon.h"
#include "platform/file/AtomicFile.h"
#include "platform/file/PosixPath.h"
#include "platform/graphics/Image.h"
#include "platform/ui/MessageService.h"

#include <memory>

namespace
{
// A launcher's string value: control characters would end or break the
// line, a backslash starts an escape.
std::string DesktopString(const std::string& text)
{
    std::string out;
    for (char ch : text)
    {
        // The cast matters where char is signed: the bytes of a UTF-8 letter would be negative,
        // compare below 0x20 and be dropped.
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F)
            continue;
        if (ch == '\\')
            out += '\\';
        out += ch;
    }
    return out;
}

// An argument of the Exec key: in double quotes, with the characters the
// launcher would read specially escaped, and then escaped once more as a
// string value.
std::string ExecArgument(const std::string& path)
{
    // Two layers of escaping: a "$" in the path becomes \$ inside the quotes, then \\$ as a string
    // value, and a single backslash ends up as four. The launcher undoes them in reverse order.
    std::string quoted = "\"";
    for (char ch : path)
    {
        if (ch == '"' || ch == '`' || ch == '$' || ch == '\\')
            quoted += '\\';
        quoted += ch;
    }
    quoted += '"';
    // "%" introduces the launcher's field codes.
    std::string out;
    // Percent signs are doubled, so a folder named 50% is written as 50%%.
    for (char ch : DesktopString(quoted))
        out += ch == '%' ? std::string("%%") : std::string(1, ch);
    return out;
}
}

std::string DesktopEntryText(const CString& title, const std::string& program, const std::string& picture)
{
    std::string text = "[Desktop Entry]\nType=Application\n";
    text += "Name=" + DesktopString(title.Std()) + "\n";
    text += "Exec=" + ExecArgument(program) + "\n";
    text += "Icon=" + DesktopString(picture) + "\n";
    text += "Terminal=false\n";
    return text;
}

std::string IconPicturePng(const CExeIcon& icon)
{
    std::shared_ptr<const gfx::Bitmap> best;
    for (const std::shared_ptr<const gfx::Bitmap>& picture : DecodeIconPictures(icon))
    {
        // Compares areas: 48 x 48 (2304) replaces 32 x 32 (1024). Of two equal sizes the first
        // stays.
        if (!best || picture->GetWidth() * picture->GetHeight() > best->GetWidth() * best->GetHeight())
            best = picture;
    }
    std::vector<uint8_t> png;
    // No decodable picture and a failed encoding both give the empty string, which the caller
    // takes as failure.
    if (!best || best->Save(&png, "image/png") != gfx::Ok)
        return std::string();
    return std::string(png.begin(), png.end());
}

bool WriteDesktopEntry(const CString& program, const CString& title, const CExeIcon& icon)
{
    const std::string programPath = MapToPosixPath(program);
    // The suffix is added to the whole name, not swapped for an extension: Synth.exe gets
    // Synth.exe.png.
    const std::string picturePath = programPath + ".png";
    const std::string picture = IconPicturePng(icon);
    // Each step runs only if the one before succeeded. When the launcher fails, the picture
    // already written stays.
    const bool written = !picture.empty() && WriteFileAtomically(picturePath, picture)
                         && WriteFileAtomically(programPath + ".desktop",
                                                DesktopEntryText(title, programPath, picturePath));
    if (!written)
    {
        CString text;
        text.Format("The program %s was written, but its launcher and icon picture beside it were not.",
                    program.GetString());
        ShowMessage(text, MB_OK | MB_ICONWARNING);
    }
    return written;
}
