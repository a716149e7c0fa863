// The X10 interface's seam: send an action ("sendplc" or "sendrf") with its
// parameter text, and hear the network's events as seven texts (the event
// name first). Two back ends: the simulated network (tests and computers
// without the interface; it names itself "simulated") and a shared object
// with the calls below.
//
// Shared object calls (C linkage):
//   int x10_send_action(const char* action, const char* params, char* error, int errorSize);
//       0 when sent; otherwise fills error (terminated) with the reason.
//   void x10_set_event_callback(void (*callback)(void* context, const char* const* args, int count),
//                               void* context);   null callback: no more events
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CX10Link
{
public:
    // Any thread (the library's or the simulated network's): the event's
    // texts, padded with empty texts to seven.
    using Receiver = std::function<void(const std::vector<std::string>& args)>;

    virtual ~CX10Link() = default;
    // False with the interface's description of the failure in *pError.
    virtual bool SendAction(const std::string& action, const std::string& params, std::string* pError) = 0;
    // "simulated" or the shared object's name.
    virtual std::string BackEndName() const = 0;
};

// soname empty: the simulated network. Null, with the reason in *pError,
// when the shared object does not load or lacks a call. The receiver is
// called until the link is destroyed, never after.
std::unique_ptr<CX10Link> OpenX10Link(const std::string& soname, CX10Link::Receiver receiver, std::string* pError);

// The simulated network, process-wide (tests drive it).
namespace SimulatedX10
{
struct Sent
{
    std::string action;
    std::string params;
};
// Every action sent since the last Reset, oldest first.
std::vector<Sent> SentActions();
// The next send fails with this description (once).
void FailNextSend(const std::string& description);
// Raises an event on every open simulated link, on the calling thread.
void RaiseEvent(const std::vector<std::string>& args);
void Reset();
}
