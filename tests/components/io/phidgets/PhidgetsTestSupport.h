// For the Phidgets component tests: the simulated boards chosen, a kind
// started with its "Conn" text and a sink on every output, boards plugged,
// callbacks raised and the records drained, the calls the board received.
#pragma once
#include "components/io/phidgets/PhidgetsBase.h"
#include "core/LibraryChecks.h"
#include "platform/devices/phidgets/SimulatedPhidgets.h"
#include "settings/AppSettings.h"
#include "tests/components/data/DataTestSupport.h"
#include "tests/components/io/DeviceTestSupport.h"

#include <string>
#include <vector>

class CPhidgetsTest : public CDataTest
{
protected:
    static constexpr int kSerial = 1000;

    void SetUp() override
    {
        m_savedSimulated = CAppSettings::Instance().m_simulatedDevices;
        CAppSettings::Instance().m_simulatedDevices = true;
        SimulatedPhidgets::Reset();
    }
    void TearDown() override
    {
        SimulatedPhidgets::StopStreams();
        CAppSettings::Instance().m_simulatedDevices = m_savedSimulated;
    }

    // The kind, its Conn fed with the text, a sink on every output; not started.
    CInstPhidgets* Placed(int typeId, const char* conn = "")
    {
        auto* p = MakeAs<CInstPhidgets>(typeId);
        m_pConn = Source(ConnString);
        m_pConn->m_text = conn;
        Link(m_pConn, 0, p, 1);
        m_sinks.clear();
        for (int i = 0; i < p->GetOutputCount(); ++i)
        {
            m_sinks.push_back(Sink());
            Link(p, i, m_sinks.back(), 0);
        }
        return p;
    }
    // The same, started.
    CInstPhidgets* Started(int typeId, const char* conn = "")
    {
        CInstPhidgets* p = Placed(typeId, conn);
        Start(p);
        return p;
    }
    // The kind started with a board of the class and model plugged in,
    // attached; what it fired and the calls so far forgotten.
    CInstPhidgets* Attached(int typeId, const char* boardClass, int deviceId)
    {
        SimulatedPhidgets::Plug(boardClass, deviceId, kSerial);
        CInstPhidgets* p = Started(typeId);
        EXPECT_TRUE(p->IsAttached());
        ForgetFired();
        SimulatedPhidgets::ClearCalls();
        return p;
    }
    void Start(CInst* p)
    {
        p->L2R_TriggerId(Id(), 0);
        Drain();
    }
    // A board plugged in; its attach record handled.
    void Plug(const char* boardClass, int deviceId, int serial = kSerial)
    {
        SimulatedPhidgets::Plug(boardClass, deviceId, serial);
        Drain();
    }
    void Raise(const char* setter, const PhidgetsEvent& event, int serial = kSerial)
    {
        SimulatedPhidgets::Raise(serial, setter, event);
        Drain();
    }
    static void Drain() { SyncEventQueue::Instance().Drain(); }
    // A source of the type linked to the input (linking triggers it).
    CTestSource* Feed(CInst* p, int inIndex, int type)
    {
        CTestSource* pSource = Source(type);
        Link(pSource, 0, p, inIndex);
        return pSource;
    }
    int Fired(int outIndex) const { return m_sinks.at(static_cast<size_t>(outIndex))->Count(); }
    void ForgetFired()
    {
        for (CTestSink* pSink : m_sinks)
            pSink->m_triggers.clear();
    }
    // The board's calls whose text starts with the name.
    static std::vector<std::string> CallsOf(const std::string& name)
    {
        std::vector<std::string> found;
        for (const std::string& call : SimulatedPhidgets::Calls())
            if (call.compare(0, name.size(), name) == 0)
                found.push_back(call);
        return found;
    }
    void Remove(CInst* p)
    {
        s.Contents()->RemoveInst(p);
        delete p;
    }

    static PhidgetsEvent IndexInt(int index, int value)
    {
        PhidgetsEvent event;
        event.index = index;
        event.value = value;
        return event;
    }
    static PhidgetsEvent IndexDouble(int index, double value)
    {
        PhidgetsEvent event;
        event.index = index;
        event.x = value;
        return event;
    }

    bool m_savedSimulated = false;
    CTestSource* m_pConn = nullptr;
    std::vector<CTestSink*> m_sinks;
};
