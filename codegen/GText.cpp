// The drawing-statement language: CGFormats colours a text, CGParse reads
// and draws it. One statement form, two names, four numbers each.
#include "codegen/GText.h"

#include "codegen/ColourGrammar.h"
#include "platform/crt/CrtNumber.h"
#include "platform/graphics/Graphics.h"

#include <cmath>
#include <string>

namespace
{

// Two grammars read the same statement form: one hands the matched words and numbers to a
// colouring call, the other collects a statement's numbers in a CGParseCall and draws from them.
// Both take any run of statements and skip blanks and comments between tokens. In the reading
// grammar the name's action resets the call, each number's action appends to it and the
// semicolon's action draws, so the call relies on the grammar for that order. ParseGText sets
// graphics, pen and scale before the parse.
const char* const kLine = "DrawLine";
const char* const kRectangle = "DrawRectangle";

// A drawing surface takes coordinates up to about 2^23 pixels; a statement
// beyond a margin inside that is read and not drawn.
constexpr double kMaxPixel = 4194304.0;

class CGFormats : public sp::grammar<CGFormats>
{
public:
    explicit CGFormats(CColourCall* pCall) : m_pCall(pCall) {}

    template <typename ScannerT>
    struct definition
    {
        using rule_t = sp::rule<ScannerT>;

        explicit definition(const CGFormats& self)
        {
            const CColourActions colour(self.m_pCall);
            auto m = [&](const char* text) { return CColourActions::Word(text, colour.magenta); };
            auto g = [&](const char* text) { return CColourActions::Word(text, colour.green); };

            number = RealP()[colour.darkOlive];
            // Each action runs as soon as its own token matches, so a statement that breaks off is
            // still coloured up to the break.
            statement = (g(kLine) | g(kRectangle)) >> m("(") >> number >> m(",") >> number >> m(",") >> number
                        >> m(",") >> number >> m(")") >> m(";");
            top = *statement;
        }

        const rule_t& start() const { return top; }

        rule_t top, statement, number;
    };

private:
    CColourCall* m_pCall;
};

// One reading call: the statement being read and where it is drawn.
struct CGParseCall
{
    gfx::Graphics* pGraphics = nullptr;
    const gfx::Pen* pPen = nullptr;
    double scale = 1.0;
    bool line = false;
    double values[4] = {};
    int count = 0;
    int statements = 0;

    void Begin(bool isLine)
    {
        // The old values need no clearing: End runs only after the grammar has matched four new
        // numbers.
        line = isLine;
        count = 0;
    }
    void Push(const char* pFirst, const char* pLast)
    {
        // The span has no terminating zero of its own, hence the string copy. Scaling comes before
        // the range check in End: 12.5 at scale 8 is stored as 100.
        if (count < 4)
            values[count++] = CrtAtof(std::string(pFirst, pLast).c_str()) * scale;
    }
    void End()
    {
        // Counted before the checks, so a statement that is read but not drawn still counts in
        // ParseGText's answer.
        statements++;
        for (double v : values)
        {
            // NaN would pass the size comparison, so finiteness is tested separately. The limit
            // itself passes: x and width both at 4194304 put the right edge at 8388608, which is
            // 2^23.
            if (!std::isfinite(v) || std::fabs(v) > kMaxPixel)
                return;
        }
        if (!pGraphics || !pPen)
            return;
        const auto f = [this](int i) { return static_cast<gfx::REAL>(values[i]); };
        if (line)
            pGraphics->DrawLine(pPen, f(0), f(1), f(2), f(3));
        else
            pGraphics->DrawRectangle(pPen, f(0), f(1), f(2), f(3));
    }
};

class CGParse : public sp::grammar<CGParse>
{
public:
    explicit CGParse(CGParseCall* pCall) : m_pCall(pCall) {}

    template <typename ScannerT>
    struct definition
    {
        using rule_t = sp::rule<ScannerT>;

        explicit definition(const CGParse& self)
        {
            CGParseCall* pCall = self.m_pCall;
            auto begin = [pCall](bool isLine) { return [pCall, isLine](const char*, const char*) { pCall->Begin(isLine); }; };
            auto push = [pCall](const char* pFirst, const char* pLast) { pCall->Push(pFirst, pLast); };
            auto end = [pCall](const char*, const char*) { pCall->End(); };

            number = RealP()[push];
            // End hangs on the semicolon, so "DrawLine(1, 2, 3, 4)" without one is neither counted
            // nor drawn.
            statement = (sp::str_p(kLine)[begin(true)] | sp::str_p(kRectangle)[begin(false)]) >> '(' >> number >> ','
                        >> number >> ',' >> number >> ',' >> number >> ')' >> Token(sp::ch_p(';'))[end];
            top = *statement;
        }

        const rule_t& start() const { return top; }

        rule_t top, statement, number;
    };

private:
    CGParseCall* m_pCall;
};

} // namespace

void FormatGText(CString text, CFormatList* pSpans)
{
    RunColouring<CGFormats>(text, pSpans, CSkipParser(true));
}

int ParseGText(CString text, gfx::Graphics* pGraphics, const gfx::Pen* pPen, float scale)
{
    CGParseCall call;
    call.pGraphics = pGraphics;
    call.pPen = pPen;
    call.scale = scale;
    const CGParse grammar(&call);
    sp::parse(text.GetString(), grammar, CSkipParser(true));
    return call.statements;
}
