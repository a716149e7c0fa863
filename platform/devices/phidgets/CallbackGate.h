// The door a board's callbacks pass: a callback enters before it reads the
// component and leaves after; closing waits for those inside and keeps new
// ones out until the door opens again. Any thread.
#pragma once
#include <condition_variable>
#include <mutex>

class CCallbackGate
{
public:
    // False while closed: the callback must do nothing.
    bool Enter();
    void Leave();
    // Returns once no callback is inside. Never from inside a callback.
    void Close();
    void Open();

private:
    std::mutex m_lock;
    std::condition_variable m_left;
    int m_inside = 0;
    bool m_closed = true;
};
