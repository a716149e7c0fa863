// Helpers for the tests of timed events, sync events and triggers: a
// stand-in for the script host (the scripting subsystem's interpreter is not
// part of these tests), a log that events and components write into, and a
// component that records what reaches it.
#pragma once
#include "SchematicTestSupport.h"

#include "core/ScriptHost.h"
#include "core/TimedEvent.h"

#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

// Stand-in for the script host of the scripting subsystem: deletes what it
// is handed (noting the items marked for the script thread), records the
// output values and switch-offs. Installed for its lifetime.
class CStandInScriptHost : public CScriptHost
{
public:
    CStandInScriptHost() { SetScriptHost(this); }
    ~CStandInScriptHost() override { SetScriptHost(nullptr); }

    void ReleaseItem(CTimedEventBase* pItem) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        released++;
        if (pItem->IsReleasedOnScriptThread())
            releasedOnScriptThread++;
        delete pItem;
    }
    void PostOutputValue(CInst* pScript, int outIndex, ScriptValueHandle scriptValue, int32_t valueKey) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        outputValues.push_back({ pScript, outIndex, scriptValue, valueKey });
    }
    void SwitchOffExcessive(CInst* pScript) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (off.insert(pScript).second)
            switchOffs++;
    }
    // Neither 0 nor a small integer: a host's own nil, as an interpreter's is.
    ScriptValueHandle NilValue() const override { return 0x5a5a0008; }
    bool IsOff(CInst* pScript)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return off.count(pScript) != 0;
    }

    struct OutputValue
    {
        CInst* pScript;
        int outIndex;
        ScriptValueHandle scriptValue;
        int32_t valueKey;
    };

    std::mutex m_lock;
    int released = 0;
    int releasedOnScriptThread = 0;
    int switchOffs = 0;
    std::set<CInst*> off;
    std::vector<OutputValue> outputValues;
};

// What happened, in order, across threads.
class CEventLog
{
public:
    void Add(const std::string& entry)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_entries.push_back(entry);
    }
    std::vector<std::string> Entries()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_entries;
    }
    size_t Size()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_entries.size();
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_entries;
};

// An event that writes its name into a log when it runs.
class CLogEvent : public CTimedEventBase
{
public:
    CLogEvent(CEventLog& log, std::string name, double time) : m_log(log), m_name(std::move(name))
    {
        SetTime(time);
    }
    void Run() override { m_log.Add(m_name); }

private:
    CEventLog& m_log;
    std::string m_name;
};

// A component that records the triggers, timed events and the threads that
// brought them.
class CRecordingInst : public CInst
{
public:
    using CInst::CInst;

    void L2R_TriggerId(uint32_t triggerId, int inIndex) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        triggers.push_back(triggerId);
        threads.push_back(std::this_thread::get_id());
    }
    void T_Event(CTimedEventBase* pEvent, int inIndex) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        events.push_back(pEvent->GetString());
        tags.push_back(inIndex);
        threads.push_back(std::this_thread::get_id());
    }
    size_t TriggerCount()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return triggers.size();
    }

    std::mutex m_lock;
    std::vector<uint32_t> triggers;
    std::vector<CString> events;
    std::vector<int> tags;
    std::vector<std::thread::id> threads;
};
