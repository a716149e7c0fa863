// CMessageRecorder: for tests, catches every message box while alive and
// answers from a script. The message service itself is MessageService.h.
#pragma once
#include "platform/base/String.h"

#include <cstddef>
#include <deque>
#include <mutex>
#include <vector>

struct CRecordedMessage
{
    CString text;
    unsigned style;
    CString caption;                // as the caller passed it
};

// While alive, every message that would be shown (on the main thread, or
// where it is asked for before there is a main thread) is recorded instead:
// nothing reaches the display or standard error. A message posted from a
// worker is recorded when the main thread runs it, not when it is asked for.
// Recorders nest; the newest records. Destroy them in reverse order.
class CMessageRecorder
{
public:
    CMessageRecorder();
    ~CMessageRecorder();
    CMessageRecorder(const CMessageRecorder&) = delete;
    CMessageRecorder& operator=(const CMessageRecorder&) = delete;

    // The answer for the next recorded message; once the queue is empty,
    // messages get the first button's answer.
    void QueueAnswer(int answer);

    std::vector<CRecordedMessage> GetMessages() const;
    std::size_t GetCount() const;

    // For the message service: records the message and sets *pAnswer when a
    // recorder is alive; false when none is.
    static bool Intercept(const CString& text, unsigned style, const CString& caption,
                          int* pAnswer);

private:
    int Record(const CString& text, unsigned style, const CString& caption);

    mutable std::mutex m_lock;
    std::vector<CRecordedMessage> m_messages;
    std::deque<int> m_answers;
    CMessageRecorder* m_pPrevious;
};
