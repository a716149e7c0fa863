// A keystroke in a 10,000-line DSP code text: the character typed into the
// code view at its top, middle and end, the owner told (the view's text
// read back as the code component does), the view recoloured and its
// visible lines repainted, as the code editor does for every key.
// Prints the median and the 99th percentile per place, in milliseconds.
// Usage: code_keystroke_bench [keystrokes per place, default 200]
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Image.h"
#include "texteditor/VQRichEdit.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

constexpr int kLines = 10000;

// The code component as the view sees it: DSP code, and each edit read
// back and recoloured.
class CBenchOwner : public ICodeEditOwner
{
public:
    int GetCodeKind() const override { return 2; }
    void OnCodeEdited() override
    {
        m_text = m_pView->GetText();
        m_pView->UpdateColouring();
    }
    void NotifyCodeChange(const CString&, const CString&, uint8_t, uint8_t) override {}
    CVQRichEdit* m_pView = nullptr;
    CString m_text;
};

CString DspText()
{
    std::string text = "streamin in;\r\nstreamout out;\r\nfloat a, b, c;\r\n";
    for (int i = 3; i < kLines; i++)
        text += "a = in * " + std::to_string(i % 97) + " + b; b = (a + c) * 0.5; // line " + std::to_string(i) + "\r\n";
    text += "out = a;";
    return CString(text);
}

double Percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

}

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    CBenchOwner owner;
    CVQRichEdit view(&owner);
    owner.m_pView = &view;
    view.BindBuffer();
    CTextViewFont font;
    font.height = 16;
    view.SetFont(font);
    view.m_viewRect = CRect(0, 0, 160, 144);
    const auto t0 = std::chrono::steady_clock::now();
    view.SetText(DspText(), true);
    const double whole = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    std::printf("whole text coloured: %.2f ms (%zu line records)\n", whole, view.GetLineColours().size());
    gfx::Bitmap picture(160, 144);
    gfx::Graphics graphics(&picture);
    const struct
    {
        const char* name;
        int line;
    } places[] = { { "top", 3 }, { "middle", kLines / 2 }, { "end", kLines - 2 } };
    for (const auto& place : places)
    {
        std::vector<double> times;
        for (int i = 0; i < count; i++)
        {
            view.SetCursorPos(CTextPos{ place.line, 4 });
            view.SetTopLine(std::max(0, place.line - 4));
            const auto start = std::chrono::steady_clock::now();
            // A blank: the text stays valid code.
            view.OnChar(' ', 1, 0);
            view.PaintTo(graphics, 0, 0, 160, 144, false);
            times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        std::printf("keystroke at the %s: median %.2f ms, 99th percentile %.2f ms\n", place.name,
                    Percentile(times, 0.5), Percentile(times, 0.99));
    }
    return 0;
}
