// The energy monitor's bridge: "init" (1: the monitor's interface started),
// "available" (1: a monitor is connected) and "query" (the readings as
// "n,id,current,id,current..."; "0" or empty before data). Two back ends:
// the simulated monitor (it names itself "simulated") and a shared object
// with the calls below. Calls wait for the monitor; main thread.
//
// Shared object calls (C linkage):
//   int owl_init(void);   int owl_available(void);
//   int owl_query(char* reply, int replySize);   0 with reply filled (terminated)
#pragma once
#include <memory>
#include <string>

class COwlLink
{
public:
    virtual ~COwlLink() = default;
    // False when the call itself failed; otherwise *pResult is its answer.
    virtual bool Init(int* pResult) = 0;
    virtual bool Available(int* pResult) = 0;
    virtual bool Query(std::string* pReply) = 0;
    virtual std::string BackEndName() const = 0;
};

// soname empty: the simulated monitor. Null, with the reason in *pError,
// when the shared object does not load or lacks a call.
std::unique_ptr<COwlLink> OpenOwlLink(const std::string& soname, std::string* pError);

// The simulated monitor, process-wide (tests set it).
namespace SimulatedOwl
{
void SetInitResult(int result);         // default 1
void SetAvailable(int result);          // default 1
void SetReply(const std::string& reply);    // default "0"
// The next call of any kind fails.
void FailNextCall();
void Reset();
}
