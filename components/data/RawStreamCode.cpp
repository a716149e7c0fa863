// CRawStreamCode: bytes, capacity check and the overrun message.
#include "components/data/RawStreamCode.h"

#include "audio/StreamProgram.h"
#include "core/Inst.h"
#include "platform/ui/MessageService.h"

// Appends single SSE instructions to a code buffer and sorts stream type numbers into a float and
// a boolean family. The write position is held by reference, so each instruction moves the
// caller's own variable, which must outlive this object.
CRawStreamCode::CRawStreamCode(CInst& owner, uint8_t* pCode, int& writePos)
    : m_owner(owner), m_pCode(pCode), m_writePos(writePos)
{
}

void CRawStreamCode::Emit(uint8_t opcode, int32_t offset)
{
    if (!m_pCode || m_writePos < 0)
        return;
    CStreamProgram* pProgram = CStreamProgram::GetCompiling();
    if (pProgram)
    {
        const int capacity = pProgram->GetCompileCapacity();
        // With a capacity of 100 the last allowed start is 93, filling bytes 93 to 99.
        if (m_writePos > capacity - kRawMoveBytes)
        {
            // The message appears once: the position then moves past the capacity, and later calls
            // return silently.
            if (m_writePos <= capacity)
            {
                CString text;
                text.Format("%s: the stream code is larger than its declared size; the compile is abandoned",
                            m_owner.GetDisplayName().GetString());
                ShowMessage(text);
                m_writePos = capacity + 1;
            }
            return;
        }
    }
    const uint32_t bits = static_cast<uint32_t>(offset);
    uint8_t* p = m_pCode + m_writePos;
    p[0] = 0x0F;
    p[1] = opcode;
    p[2] = 0x85;
    for (int i = 0; i < 4; i++)
        p[3 + i] = static_cast<uint8_t>(bits >> (8 * i));
    m_writePos += kRawMoveBytes;
}

namespace
{

bool IsFloatStream(int type)
{
    return type == 5 || type == 6 || type == 28 || type == 39;
}

bool IsBooleanStream(int type)
{
    return type == 25 || type == 31 || type == 44;
}

}

bool IsRoutedStreamType(int type)
{
    return IsFloatStream(type) || IsBooleanStream(type);
}

// A type outside both families matches nothing, not even itself.
bool SameStreamFamily(int a, int b)
{
    return (IsFloatStream(a) && IsFloatStream(b)) || (IsBooleanStream(a) && IsBooleanStream(b));
}
