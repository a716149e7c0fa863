// libFuzzer target: the bytes are a script of edits on the text views'
// buffer (inserts of text with any line ends, deletes, group ends, undo,
// redo), checked after each step against a plain string holding the text
// with CR LF line ends and a stack of the texts before each undo group.
// The buffer's text, its line count and its undo and redo answers must
// follow the model exactly; no line may hold a line-end character. Built
// by the clang build folder (SCHEMATIC_FUZZ).
#include "platform/textview/CrystalTextBuffer.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// Reads the script; past its end every value is 0.
class CScript
{
public:
    CScript(const uint8_t* pData, size_t size) : m_p(pData), m_n(size) {}
    bool More() const { return m_i < m_n; }
    uint8_t Next() { return m_i < m_n ? m_p[m_i++] : 0; }

private:
    const uint8_t* m_p;
    size_t m_n;
    size_t m_i = 0;
};

// Text with its line ends as CR LF, as the buffer gives it back.
std::string Normalise(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); i++)
    {
        const char c = text[i];
        if (c == '\r' || c == '\n')
        {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                i++;
            out += "\r\n";
        }
        else
            out += c;
    }
    return out;
}

// The offset of a (clamped) place in the CR LF text.
size_t OffsetOf(const CCrystalTextBuffer& buffer, CTextPos pos)
{
    size_t offset = 0;
    for (int i = 0; i < pos.line; i++)
        offset += size_t(buffer.GetLineLength(i)) + 2;
    return offset + size_t(pos.col);
}

CTextPos PlaceFrom(CScript& script)
{
    return CTextPos{ int(script.Next() % 12) - 1, int(script.Next() % 20) - 1 };
}

std::string TextFrom(CScript& script)
{
    static const char kAlphabet[] = "ab \t\r\n\r\nxyz;";
    std::string text;
    const int length = script.Next() % 9;
    for (int i = 0; i < length; i++)
        text += kAlphabet[script.Next() % (sizeof(kAlphabet) - 1)];
    return text;
}

struct CModel
{
    std::string text;
    std::vector<std::string> undo;     // the text before each group
    std::vector<std::string> redo;
    bool groupOpen = false;

    void Edited(const std::string& before)
    {
        if (!groupOpen)
        {
            undo.push_back(before);
            groupOpen = true;
        }
        redo.clear();
    }
};

void CheckSame(const CCrystalTextBuffer& buffer, const CModel& model)
{
    Check(buffer.GetAllText().Std() == model.text);
    int lines = 1;
    for (size_t i = 0; i + 1 < model.text.size(); i++)
        lines += model.text[i] == '\r' && model.text[i + 1] == '\n' ? 1 : 0;
    Check(buffer.GetLineCount() == lines);
    for (int i = 0; i < buffer.GetLineCount(); i++)
        Check(buffer.GetLineChars(i).find_first_of("\r\n") == std::string::npos);
    Check(buffer.CanUndo() == !model.undo.empty());
    Check(buffer.CanRedo() == !model.redo.empty());
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    CScript script(pData, size);
    CCrystalTextBuffer buffer;
    CModel model;
    for (int step = 0; script.More() && step < 400; step++)
    {
        switch (script.Next() % 6)
        {
        case 0:
        case 1:
        {
            const CTextPos at = buffer.Clamp(PlaceFrom(script));
            const std::string text = TextFrom(script);
            const std::string before = model.text;
            CTextPos end;
            const bool done = buffer.InsertText(nullptr, at, CString(text), &end);
            Check(done == !text.empty());
            if (done)
            {
                const std::string inserted = Normalise(text);
                model.text.insert(OffsetOf(buffer, at), inserted);
                Check(OffsetOf(buffer, end) == OffsetOf(buffer, at) + inserted.size());
                model.Edited(before);
            }
            break;
        }
        case 2:
        {
            CTextPos a = buffer.Clamp(PlaceFrom(script));
            CTextPos b = buffer.Clamp(PlaceFrom(script));
            if (b < a)
                std::swap(a, b);
            const size_t from = OffsetOf(buffer, a), to = OffsetOf(buffer, b);
            const std::string before = model.text;
            const bool done = buffer.DeleteText(nullptr, b, a);
            Check(done == (a != b));
            if (done)
            {
                model.text.erase(from, to - from);
                model.Edited(before);
            }
            break;
        }
        case 3:
            buffer.CloseUndoGroup(nullptr);
            model.groupOpen = false;
            break;
        case 4:
        {
            const bool done = buffer.Undo(nullptr);
            Check(done == !model.undo.empty());
            if (done)
            {
                model.redo.push_back(model.text);
                model.text = model.undo.back();
                model.undo.pop_back();
            }
            model.groupOpen = false;
            break;
        }
        default:
        {
            const bool done = buffer.Redo(nullptr);
            Check(done == !model.redo.empty());
            if (done)
            {
                model.undo.push_back(model.text);
                model.text = model.redo.back();
                model.redo.pop_back();
            }
            model.groupOpen = false;
            break;
        }
        }
        CheckSame(buffer, model);
    }
    return 0;
}
