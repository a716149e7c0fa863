// The Ruby code component on front panels and in its editor: drawing on the
// views linked to its View inputs, the mouse there, and the colouring of its
// own code by the script's parse method.
#include "ruby/InstRubyEditE.h"

#include "ruby/RubyApi.h"
#include "ruby/RubyLineFormat.h"
#include "ruby/RubySide.h"
#include "ruby/RubyWorkItems.h"

namespace
{
struct CParseCall
{
    VALUE receiver;
    VALUE text;
    VALUE lineFormat;
};
}

// ---- Colouring by parse

bool CInstRubyEditE::PostParseText(const CString& text, std::vector<LineColourRecord>* pLines)
{
    if (text.IsEmpty() || !pLines)
        return false;
    auto item = std::make_shared<CTimedEventRunRubyParseText>(this, text);
    if (PostRubyEvent(item) != RubyPostOutcome::Ran)
        return false;
    *pLines = item->TakeLines();
    return true;
}

void CInstRubyEditE::CallParse(const CString& text, std::vector<LineColourRecord>* pLines)
{
    if (!m_pRuby || !RB_TYPE_P(m_pRuby->self, T_DATA))
        return;
    CParseCall call { m_pRuby->self, RubyStringFromText(text), RubyLineFormatNew(pLines) };
    int state = 0;
    rb_protect([](VALUE p) -> VALUE {
                   auto* c = reinterpret_cast<CParseCall*>(p);
                   const VALUE args[2] = { c->text, c->lineFormat };
                   return rb_funcallv(c->receiver, rb_intern("parse"), 2, args);
               },
               reinterpret_cast<VALUE>(&call), &state);
    // A LineFormat the script kept must not reach the list after the call.
    RubyLineFormatRelease(call.lineFormat);
    RB_GC_GUARD(call.text);
    RB_GC_GUARD(call.lineFormat);
    if (!state)
        return;
    if (GetErrorText().IsEmpty())
        ReportRubyError("parse");
    else
        rb_set_errinfo(Qnil);
}
