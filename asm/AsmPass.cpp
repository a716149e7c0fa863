// CAsmPass: the statement bookkeeping the assembler and the sizing pass
// share (stages, positions, limits, the place of a failure). What a
// statement writes or counts is the derived pass's.
#include "asm/AsmPass.h"

#include "asm/AsmGrammar.h"
#include "asm/Code.h"
#include "asm/Var.h"

#include <cstdint>

namespace
{
// Positions stay far below what a 32-bit displacement can reach.
constexpr uint32_t kMaxStagePosition = INT32_MAX;
}

namespace
{
// Read when a CAsmPass is constructed, which copies it into m_componentForms. A pass therefore
// keeps the answer it got then, whatever scopes open or close while it runs.
thread_local bool t_componentText = false;
}

CComponentTextScope::CComponentTextScope() : m_wasOpen(t_componentText)
{
    t_componentText = true;
}

// Puts back the saved value instead of clearing the flag, so leaving an inner scope keeps an outer
// one open. Scopes must end in reverse order, on the thread that opened them.
CComponentTextScope::~CComponentTextScope()
{
    t_componentText = m_wasOpen;
}

bool CComponentTextScope::IsOpen()
{
    return t_componentText;
}

// Resets the text bounds and the failure, but not m_position or m_stage: those start as the
// derived pass set them up, so a second run would continue from the first one's positions.
bool CAsmPass::Run(const CString& text, bool skipComments, CCodeTextError* pError)
{
    m_pText = text.GetString();
    m_pTextEnd = m_pText + text.GetLength();
    m_failed = false;
    m_error = CCodeTextError();
    const char* stop = ParseAssemblyStatements(m_pText, m_pTextEnd, skipComments, *this);
    // A refused statement has already recorded its own place and reason. This covers a parse that
    // stopped short of the end with nothing recorded.
    if (!m_failed && stop != m_pTextEnd)
        FailAt(stop, "no statement matches the text");
    // Must come before m_error is handed out and the pointers are cleared: the hook can still call
    // FailAt, and a failure earlier in the text replaces the recorded one.
    OnTextEnd();
    if (m_failed && pError)
        *pError = m_error;
    m_pText = m_pTextEnd = m_pStatement = m_pFailedAt = nullptr;
    return !m_failed;
}

bool CAsmPass::Instruction(const CAsmInstruction& ins, const char* at)
{
    if (m_failed)
        return false;
    m_pStatement = at;
    // The length is taken from the limit, not added to the position, so the test cannot wrap. For
    // a 5-byte instruction the last accepted position is 2147483647 - 5 = 2147483642.
    if (m_position[m_stage] > kMaxStagePosition - static_cast<uint32_t>(ins.m_length))
        return Fail("the stage's code grows beyond 2 GB");
    if (!OnInstruction(ins))
        return false;
    // Advanced only after the hook accepts, so OnInstruction sees m_position at the instruction's
    // first byte.
    m_position[m_stage] += static_cast<uint32_t>(ins.m_length);
    return true;
}

bool CAsmPass::Declaration(const CAsmDeclaration& decl, const char* at)
{
    if (m_failed)
        return false;
    m_pStatement = at;
    if (decl.m_kind == CAsmDeclaration::declFloatArray && (decl.m_count < 0 || decl.m_count > CVarFloatArray::maxCount))
    {
        CString why;
        why.Format("array size %d is not 0 to %d", decl.m_count, CVarFloatArray::maxCount);
        return Fail(why);
    }
    return OnDeclaration(decl);
}

bool CAsmPass::Label(const CString& name, const char* at)
{
    if (m_failed)
        return false;
    m_pStatement = at;
    return OnLabel(name);
}

bool CAsmPass::StageDirective(int number, const char* at)
{
    if (m_failed)
        return false;
    m_pStatement = at;
    const int stage = StageOfDirective(number);
    if (stage < 0)
    {
        CString why;
        why.Format("stage directive %d is not 0 to 3", number);
        return Fail(why);
    }
    // Only the current stage changes. Its position is kept from earlier, so a text that returns to
    // a stage appends to it.
    m_stage = stage;
    return true;
}

bool CAsmPass::Fail(const CString& why)
{
    FailAt(m_pStatement ? m_pStatement : m_pText, why);
    return false;
}

CString CAsmPass::UnknownLabelReason(const CString& label)
{
    return "jump to unknown label \"" + label + "\"";
}

CString CAsmPass::UndeclaredIndexReason(const CString& name)
{
    return "indexed variable \"" + name + "\" is not declared";
}

void CAsmPass::FailAt(const char* at, const CString& why)
{
    // A later place never replaces an earlier one, and at the same place the first reason stays.
    if (m_failed && at >= m_pFailedAt)
        return;
    m_failed = true;
    m_pFailedAt = at;
    int line = 1;
    const char* lineStart = m_pText;
    for (const char* p = m_pText; p < at; ++p)
    {
        if (*p == '\n')
        {
            ++line;
            lineStart = p + 1;
        }
    }
    // Quotes at most 40 characters, ending before a line break or just after the first semicolon.
    const char* snippetEnd = at;
    while (snippetEnd != m_pTextEnd && snippetEnd - at < 40 && *snippetEnd != '\n' && *snippetEnd != '\r')
    {
        if (*snippetEnd++ == ';')
            break;
    }
    m_error.m_offset = static_cast<int32_t>(at - m_pText);
    m_error.m_line = line;
    m_error.m_column = static_cast<int32_t>(at - lineStart) + 1;
    m_error.m_message.Format("Assembly text: %s at line %d, column %d (offset %d): \"", why.GetString(), line,
                             m_error.m_column, m_error.m_offset);
    m_error.m_message.Append(at, static_cast<int>(snippetEnd - at));
    m_error.m_message += "\"";
}
