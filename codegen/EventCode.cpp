// Event code: the statements shared by handler bodies and event code, the
// interpreter, the declarations reader and the splitter. Statements act
// while they are parsed; a statement that fails partway may have recorded
// values but does not act.
#include "codegen/EventCode.h"

#include "asm/Code.h"
#include "asm/CodeNeighbours.h"
#include "asm/SkipGrammar.h"
#include "platform/crt/CrtNumber.h"

#include <chrono>
#include <string>
#include <thread>

namespace
{
// The state of one parse. Every wrapper makes its own, so parses that nest
// (a handler reaching an event component again) never share values.
struct CEventParseState
{
    // Not owned. The grammar actions call through this pointer, so the object must live until the
    // parse returns.
    CCode* m_pCode = nullptr;
    bool m_bAct = false;        // false while the splitter only checks syntax
    CString m_sLastName;
    CString m_sLastTarget;
    float m_fLastNumber = 0.0f;
    int m_nNoteKind = 0;
    // The declarations reader
    CString m_sKeyword;
    // Input and output names together, so one lookup catches a name declared on either side.
    CStringArray m_declared;
    // The splitter
    CString m_sInput;
    // Kept apart from m_sLastTarget because a handler's body is parsed between its heading and
    // AddHandler: a statement such as out.trigger(); overwrites the target, but not these two.
    CString m_sEvent;
};

// The parser hands over a range inside the parsed text, with no terminator at pLast, so the range
// is copied before it becomes a CString.
CString Trimmed(const char* pFirst, const char* pLast)
{
    CString text(std::string(pFirst, pLast).c_str());
    text.Trim();
    return text;
}

bool Contains(const CStringArray& names, const CString& name)
{
    for (int i = 0; i < names.GetSize(); i++)
    {
        if (names[i] == name)
            return true;
    }
    return false;
}

// The five statements and the names, numbers and expressions they use, for
// the interpreter (acting) and the splitter (syntax only).
template <typename ScannerT>
struct CStatementRules
{
    // The actions keep the pointer s and the rules refer to one another by address, so the state
    // must outlive this object. It is also why factor can name expression before expression is
    // defined.
    explicit CStatementRules(CEventParseState* s)
    {
        name = (*sp::alnum_p);
        identifier = sp::lexeme_d[sp::alpha_p >> *(sp::alnum_p | '_')];
        // One optional sign, then digits with an optional fraction, or a point with at least one
        // digit, then an optional exponent. So 5, 5. and -.5e3 match, while a lone point does not.
        // lexeme_d turns skipping off, so no space may stand inside a number.
        number = sp::lexeme_d[!(sp::ch_p('+') | '-')
                              >> ((+sp::digit_p >> !('.' >> *sp::digit_p)) | ('.' >> +sp::digit_p))
                              >> !((sp::ch_p('e') | 'E') >> !(sp::ch_p('+') | '-') >> +sp::digit_p)];
        integer = sp::lexeme_d[!(sp::ch_p('+') | '-') >> +sp::digit_p];
        factor = integer | ('(' >> expression >> ')');
        term = factor >> *((sp::ch_p('*') | '/') >> factor);
        // Multiplication binds tighter than addition because term sits below expression: 2+3*4
        // reads as the term 2, then the term 3*4. A bracket makes factor call expression again,
        // and this recursion is what kMaxBracketDepth bounds.
        expression = term >> *((sp::ch_p('+') | '-') >> term);
        noteKind = sp::str_p("noteon") | "noteoff";

        auto recName = [s](const char* f, const char* l) { s->m_sLastName = Trimmed(f, l); };
        auto recTarget = [s](const char* f, const char* l) { s->m_sLastTarget = Trimmed(f, l); };
        auto recNumber = [s](const char* f, const char* l)
        { s->m_fLastNumber = static_cast<float>(CrtAtof(Trimmed(f, l).GetString())); };
        auto recKind = [s](const char* f, const char* l)
        {
            CString kind = Trimmed(f, l);
            kind.MakeLower();
            // 144 and 128 are the MIDI note-on and note-off status bytes for the first channel.
            s->m_nNoteKind = kind == "noteon" ? 144 : 128;
        };
        auto sleepNow = [s](const char*, const char*)
        {
            // Blocks the calling thread for a full second per sleep statement. Without the m_bAct
            // test, splitting a text would wait as well.
            if (s->m_bAct)
                std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        };
        auto setVar = [s](const char*, const char*)
        {
            // Runs only after the semicolon has matched, so name and number belong to the same
            // statement: x = 1.5e2; sets x to 150.
            if (s->m_bAct)
                s->m_pCode->SetEventVar(s->m_sLastName, s->m_fLastNumber);
        };
        auto sendTrigger = [s](const char*, const char*)
        {
            if (s->m_bAct)
                s->m_pCode->SendTrigger(s->m_sLastTarget);
        };
        auto sendMidi = [s](const char*, const char*)
        {
            // Only a note-on being handled lets a note message out.
            if (s->m_bAct && s->m_pCode->m_midiStatus == 144)
                s->m_pCode->SendMidi(s->m_sLastTarget, s->m_nNoteKind);
        };

        sleepStatement = (sp::str_p("sleep") >> '(' >> ')' >> ';')[sleepNow];
        assignment = (name[recName] >> '=' >> number[recNumber] >> ';')[setVar];
        expressionAssignment = identifier >> '=' >> expression >> ';';
        trigger = (name[recTarget] >> '.' >> "trigger" >> '(' >> ')' >> ';')[sendTrigger];
        midi = (name[recTarget] >> '.' >> "midievent" >> '(' >> noteKind[recKind] >> ')' >> ';')[sendMidi];
        // The first alternative that matches wins. Both assignment and expressionAssignment accept
        // x = 5; so assignment must stay in front, or setVar would not run for it.
        statement = sleepStatement | assignment | expressionAssignment | trigger | midi;
    }

    sp::rule<ScannerT> name, identifier, number, integer, factor, term, expression, noteKind;
    sp::rule<ScannerT> sleepStatement, assignment, expressionAssignment, trigger, midi, statement;
};

// ---- CAssEventCode: runs one handler's statements

class CAssEventCode : public sp::grammar<CAssEventCode>
{
public:
    explicit CAssEventCode(CEventParseState* pState) : m_pState(pState) {}

    template <typename ScannerT>
    struct definition
    {
        explicit definition(const CAssEventCode& self) : statements(self.m_pState)
        {
            // Stops at the first statement that cannot be read. Those before it have already acted
            // and are not undone; an empty text is a valid program.
            program = *statements.statement;
        }
        const sp::rule<ScannerT>& start() const { return program; }
        CStatementRules<ScannerT> statements;
        sp::rule<ScannerT> program;
    };

    CEventParseState* m_pState;
};

// ---- CAssEventGlobal: the declarations into the connector lists

class CAssEventGlobal : public sp::grammar<CAssEventGlobal>
{
public:
    explicit CAssEventGlobal(CEventParseState* pState) : m_pState(pState) {}

    template <typename ScannerT>
    struct definition
    {
        explicit definition(const CAssEventGlobal& self)
        {
            CEventParseState* s = self.m_pState;
            auto recName = [s](const char* f, const char* l) { s->m_sLastName = Trimmed(f, l); };
            auto recKeyword = [s](const char* f, const char* l)
            {
                // The grammar spells the keywords in lower case while the type choices below
                // compare upper case. Without MakeUpper every connector would fall through to type
                // 6.
                s->m_sKeyword = Trimmed(f, l);
                s->m_sKeyword.MakeUpper();
            };
            // A name may be declared once, as input or output.
            auto isNew = [s]() { return !Contains(s->m_declared, s->m_sLastName); };
            auto declareInput = [s](const char*, const char*)
            {
                const int type = s->m_sKeyword == "FLOATIN" ? 2 : s->m_sKeyword == "POLYIN" ? 5 : 6;
                // Names and types are parallel lists: entry i of one describes entry i of the
                // other, so both must be added to together.
                s->m_pCode->m_inNames.Add(s->m_sLastName);
                s->m_pCode->m_inTypes.Add(uint16_t(type));
                s->m_declared.Add(s->m_sLastName);
            };
            auto declareOutput = [s](const char*, const char*)
            {
                const int type = s->m_sKeyword == "FLOATOUT" ? 2 : s->m_sKeyword == "POLYOUT" ? 5 : 6;
                s->m_pCode->m_outNames.Add(s->m_sLastName);
                s->m_pCode->m_outTypes.Add(uint16_t(type));
                s->m_declared.Add(s->m_sLastName);
            };

            // eps_p consumes nothing and calls isNew during the parse, after recName has stored
            // the name. A repeated name fails its declaration and so ends the list: polyin a;
            // floatout a; monoin b; declares only a.
            globalName = sp::lexeme_d[sp::alpha_p >> *(sp::alnum_p | '_')][recName] >> sp::eps_p(isNew);
            inputDecl = ((sp::str_p("polyin") | "monoin" | "floatin")[recKeyword] >> globalName >> ';')[declareInput];
            outputDecl =
                ((sp::str_p("polyout") | "monoout" | "floatout")[recKeyword] >> globalName >> ';')[declareOutput];
            declarations = *(inputDecl | outputDecl);
        }
        const sp::rule<ScannerT>& start() const { return declarations; }
        sp::rule<ScannerT> globalName, inputDecl, outputDecl, declarations;
    };

    CEventParseState* m_pState;
};

// ---- CAssCodeSplitter: declarations text and handler sections

class CAssCodeSplitter : public sp::grammar<CAssCodeSplitter>
{
public:
    explicit CAssCodeSplitter(CEventParseState* pState) : m_pState(pState) {}

    template <typename ScannerT>
    struct definition
    {
        // This state leaves m_bAct false, so the shared statement rules check a body's syntax
        // without sleeping, setting variables or sending.
        explicit definition(const CAssCodeSplitter& self) : statements(self.m_pState)
        {
            CEventParseState* s = self.m_pState;
            // Appends the source text from keyword to semicolon unchanged. Repeated names pass
            // here; the check for them is in CAssEventGlobal.
            auto appendDecl = [s](const char* f, const char* l)
            { s->m_pCode->m_eventGlobalCode += CString(std::string(f, l).c_str()); };
            auto recInput = [s](const char* f, const char* l) { s->m_sInput = Trimmed(f, l); };
            auto midiEvent = [s](const char*, const char*) { s->m_sEvent = "midievent"; };
            auto triggerEvent = [s](const char*, const char*) { s->m_sEvent = "trigger"; };
            // Added once the body is read, before its "}" is looked for.
            auto addHandler = [s](const char* f, const char* l)
            { s->m_pCode->AddHandler(s->m_sInput, s->m_sEvent, Trimmed(f, l)); };

            const sp::rule<ScannerT>& name = statements.name;
            declaration = (((sp::str_p("polyin") | "monoin" | "floatin") >> name >> ';')
                           | ((sp::str_p("polyout") | "monoout" | "floatout") >> name >> ';'))[appendDecl];
            // Matches zero statements too, so an empty body still adds a handler. If the third
            // statement cannot be read, the handler is added with the first two, then the missing
            // "}" ends the split.
            body = (*statements.statement)[addHandler];
            midiSection = name[recInput] >> '.' >> sp::str_p("midievent")[midiEvent] >> '(' >> "status" >> ','
                          >> "channel" >> ',' >> "data1" >> ',' >> "data2" >> ')' >> '{' >> body >> '}';
            triggerSection =
                name[recInput] >> '.' >> sp::str_p("trigger")[triggerEvent] >> '(' >> ')' >> '{' >> body >> '}';
            // Declarations must all come before the first handler; one placed after a handler ends
            // the parse there.
            source = *declaration >> *(midiSection | triggerSection);
        }
        const sp::rule<ScannerT>& start() const { return source; }
        CStatementRules<ScannerT> statements;
        sp::rule<ScannerT> declaration, body, midiSection, triggerSection, source;
    };

    CEventParseState* m_pState;
};

// Counts the CompileEventText calls now in progress, for all CCode objects together, because a
// trigger sent by one handler can run another.
int g_eventNesting = 0;

// Brackets nested deeper than this end the text there: the parser recurses
// once per bracket and hostile text must not exhaust the stack. The
// statement holding the cut cannot be read, so the parse stops at it.
constexpr int kMaxBracketDepth = 200;

// Returns the text up to, but not including, the bracket that would make depth 201. Closed
// brackets lower the count, so a long run of sleep(); statements never gets past 1, and a stray
// ")" at depth 0 is ignored.
CString ClippedAtDeepNesting(const CString& text)
{
    int depth = 0;
    for (int i = 0; i < text.GetLength(); i++)
    {
        if (text[i] == '(' && ++depth > kMaxBracketDepth)
            return text.Left(i);
        if (text[i] == ')' && depth > 0)
            --depth;
    }
    return text;
}

void RunHandlerText(const CString& code, CCode* pCode)
{
    CompileEventText(code, pCode);
}
}

void CompileEventText(CString text, CCode* pCode)
{
    // Tested before the count goes up, so a refused call leaves it unchanged. Text beyond the
    // nesting limit is dropped without running.
    if (!pCode || g_eventNesting >= kMaxEventNesting)
        return;
    // Must be matched by the decrement at the end. A return added in between would leave the count
    // raised and bring later calls closer to being refused.
    ++g_eventNesting;
    text = ClippedAtDeepNesting(text);
    CEventParseState state;
    state.m_pCode = pCode;
    state.m_bAct = true;
    const CAssEventCode grammar(&state);
    // Points into text's own buffer, so text must not change until the parse returns.
    const char* pText = text.GetString();
    sp::parse(pText, pText + text.GetLength(), grammar, CAsmSkipGrammar(true));
    --g_eventNesting;
}

void CompileEventGlobalText(CString text, CCode* pCode)
{
    if (!pCode)
        return;
    // The actions only append, so the lists are emptied first; otherwise a second reading would
    // double the connectors.
    pCode->m_inNames.RemoveAll();
    pCode->m_inTypes.RemoveAll();
    pCode->m_outNames.RemoveAll();
    pCode->m_outTypes.RemoveAll();
    CEventParseState state;
    state.m_pCode = pCode;
    // The declaration rules never call themselves, so this text needs no clipping for bracket
    // depth.
    const CAssEventGlobal grammar(&state);
    const char* pText = text.GetString();
    sp::parse(pText, pText + text.GetLength(), grammar, CAsmSkipGrammar(true));
}

void SplitCodeText(CCode* pCode)
{
    if (!pCode)
        return;
    // The old handlers and declarations go before parsing starts, so a source that fails early
    // leaves just what was read up to that point.
    pCode->ClearHandlers();
    pCode->m_eventGlobalCode.Empty();
    // A copy: the source may be replaced while handlers are added.
    const CString source = ClippedAtDeepNesting(pCode->m_eventCode);
    CEventParseState state;
    state.m_pCode = pCode;
    const CAssCodeSplitter grammar(&state);
    const char* pText = source.GetString();
    sp::parse(pText, pText + source.GetLength(), grammar, CAsmSkipGrammar(false));
}

void InstallEventCodeRunner()
{
    // RunHandlerText is local to this file, so code elsewhere can reach it only through the
    // pointer registered here.
    SetEventCodeRunner(&RunHandlerText);
}
