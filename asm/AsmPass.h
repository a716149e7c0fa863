// CAsmPass: one pass over assembly text as the statement grammar reports it
// (instructions already encoded, declarations, labels, stage directives),
// with the stage bookkeeping both passes share. The grammar is AsmGrammar.cpp;
// the assembler (CAssCode) and the sizing pass (CAssCodeSize) derive from it.
#pragma once
#include "platform/base/String.h"

#include <cstdint>

// Where and why a text failed to assemble or measure. A text builds only
// as a whole: it must be complete statements up to its end.
struct CCodeTextError
{
    int32_t m_offset = -1;   // offset in the text of the statement that stopped the pass
    int32_t m_line = 0;      // 1-based
    int32_t m_column = 0;    // 1-based
    CString m_message;       // names the place and the reason
};

// One instruction statement, encoded. Fields of the encoding that are filled
// later are named by their offset from the instruction's first byte.
struct CAsmInstruction
{
    enum VarCreate
    {
        createFloat,    // a missing variable is created as a float 0.0
        createDouble,   // ... as a double 0.0
        createNone,     // a missing variable is an error (indexed forms)
    };

    uint8_t m_bytes[16] = {};
    int m_length = 0;

    // Variable operand: its address + 4 * aux goes into the 32-bit field.
    int m_varField = -1;
    CString m_varName;
    uint16_t m_aux = 0;
    VarCreate m_create = createFloat;

    // Immediate naming a wave table (EWaveTable): its address is in the
    // 32-bit field already and must be recorded as a table reference.
    int m_tableField = -1;
    int m_table = 0;

    // Jump to a label: the 32-bit field receives the label's position minus
    // the position after the instruction.
    int m_jumpField = -1;
    CString m_label;
};

struct CAsmDeclaration
{
    enum Kind
    {
        declFloat,
        declInt,
        declFloatArray,
        declInput,
        declOutput,
    };

    Kind m_kind = declFloat;
    CString m_name;
    float m_floatValue = 0.0f;
    int32_t m_intValue = 0;
    int m_table = 0;            // declInt holding a wave table's address
    int32_t m_count = 0;        // declFloatArray
    int32_t m_fillMode = 0;
    float m_fillValue = 0.0f;
    float m_randMin = 0.0f;
    float m_randMax = 1.0f;
    uint16_t m_connType = 0;    // declInput, declOutput
};

// Component texts (the engine's own, built by its components, never typed
// by a user nor saved) may use forms beyond the language's table:
// "movss" xmmX, "[" "eax" "]" (F3 0F 10 M, M = 8X), one float from the
// address in eax into lane 0, lanes 1 to 3 cleared, bits unchanged;
// "movsd" xmmX, "[" "eax" "]" (F2 0F 10 M), two floats from there into
// lanes 0 and 1, lanes 2 and 3 cleared, bits unchanged. A pass
// takes them only when it begins while such a scope is open on its thread;
// otherwise they are unknown statements, as the language has them.
class CComponentTextScope
{
public:
    CComponentTextScope();
    ~CComponentTextScope();
    CComponentTextScope(const CComponentTextScope&) = delete;
    CComponentTextScope& operator=(const CComponentTextScope&) = delete;
    static bool IsOpen();

private:
    bool m_wasOpen;
};

// Not re-entrant per object; one object serves one pass over one text.
class CAsmPass
{
public:
    virtual ~CAsmPass() = default;

    // The pass takes the component forms (see CComponentTextScope).
    bool TakesComponentForms() const { return m_componentForms; }

    // Parses text and reports every statement to this pass. False when the
    // text is not complete statements up to its end or when a statement
    // was refused; *pError (when given) then tells where and why.
    bool Run(const CString& text, bool skipComments, CCodeTextError* pError);

    // Called by the grammar, in text order, with the statement's first
    // character. Each answers false once the pass has failed.
    bool Instruction(const CAsmInstruction& ins, const char* at);
    bool Declaration(const CAsmDeclaration& decl, const char* at);
    bool Label(const CString& name, const char* at);
    bool StageDirective(int number, const char* at);
    bool HasFailed() const { return m_failed; }

protected:
    // The position reached in each stage; the current stage is m_stage
    // (stage numbers of CCode: text before any directive goes to stage 1).
    uint32_t m_position[4] = {};
    int m_stage = 1;

    // Each answers false after Fail when the statement cannot be taken.
    virtual bool OnInstruction(const CAsmInstruction& ins) = 0;
    virtual bool OnDeclaration(const CAsmDeclaration& /*decl*/) { return true; }
    virtual bool OnLabel(const CString& /*name*/) { return true; }

    // Called once the grammar has read as far as it could, failed or not,
    // while the text is still valid: a check that needs the whole text
    // (a jump to a label further on) fails here, with FailAt.
    virtual void OnTextEnd() {}

    // Records a failure at the current statement's first character.
    bool Fail(const CString& why);
    // Records a failure at the statement that starts at at (a pointer
    // StatementStart gave during this pass). Of several failures the one
    // earliest in the text is kept: the assembler stops at that one.
    void FailAt(const char* at, const CString& why);
    const char* StatementStart() const { return m_pStatement; }

    // The reasons both passes give for a statement the assembler cannot write.
    static CString UnknownLabelReason(const CString& label);
    static CString UndeclaredIndexReason(const CString& name);

private:
    const char* m_pText = nullptr;
    const char* m_pTextEnd = nullptr;
    const char* m_pStatement = nullptr;
    const char* m_pFailedAt = nullptr;
    bool m_failed = false;
    const bool m_componentForms = CComponentTextScope::IsOpen();
    CCodeTextError m_error;
};
