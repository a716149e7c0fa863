// Test code run on the script host's interpreter thread (started on first
// use): a work item whose work is the test's function, posted and waited for.
#pragma once
#include "core/TimedEvent.h"
#include "ruby/RubyInterpreter.h"

#include <functional>
#include <memory>

class CTestRubyWork : public CTimedEventBase
{
public:
    explicit CTestRubyWork(std::function<void()> work) : m_work(std::move(work)) {}

    void RunOnScriptThread() override { m_work(); }
    int GetValueTypeCode() override { return TimedEventScriptWork; }
    CString GetTypeName() override { return "TestWork"; }

private:
    std::function<void()> m_work;
};

// False when the interpreter did not run the work.
inline bool RunOnInterpreter(const std::function<void()>& work)
{
    CRubyInterpreter* pHost = GetRubyInterpreter();
    pHost->Start();
    return pHost->Post(std::make_shared<CTestRubyWork>(work)) == RubyPostOutcome::Ran;
}
