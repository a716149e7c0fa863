// The test recorder of message boxes. Any thread may show a message while a
// test reads the record, so the record has its own lock.
#include "platform/ui/MessageRecorder.h"

#include "platform/ui/MessageService.h"

namespace
{
std::mutex s_activeLock;
CMessageRecorder* s_pActive = nullptr;     // guarded by s_activeLock
}

CMessageRecorder::CMessageRecorder()
{
    std::lock_guard<std::mutex> lock(s_activeLock);
    m_pPrevious = s_pActive;
    s_pActive = this;
}

CMessageRecorder::~CMessageRecorder()
{
    std::lock_guard<std::mutex> lock(s_activeLock);
    s_pActive = m_pPrevious;
}

void CMessageRecorder::QueueAnswer(int answer)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_answers.push_back(answer);
}

std::vector<CRecordedMessage> CMessageRecorder::GetMessages() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_messages;
}

std::size_t CMessageRecorder::GetCount() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_messages.size();
}

int CMessageRecorder::Record(const CString& text, unsigned style, const CString& caption)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_messages.push_back({text, style, caption});
    if (m_answers.empty())
        return GetDefaultMessageAnswer(style);
    const int answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

bool CMessageRecorder::Intercept(const CString& text, unsigned style, const CString& caption,
                                 int* pAnswer)
{
    // The active lock stays held while recording, so a recorder cannot be
    // destroyed under a message that another thread is recording.
    std::lock_guard<std::mutex> lock(s_activeLock);
    if (s_pActive == nullptr)
        return false;
    *pAnswer = s_pActive->Record(text, style, caption);
    return true;
}
