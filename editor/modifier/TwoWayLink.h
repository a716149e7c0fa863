// SwitchLink: one side of the two-way links between the editing model and
// the panels around it (navigator, zoom bar), where each side tells the
// other and must not be told back in a loop.
#pragma once

// Stores next in held before anything is told (the other side calls back
// and must find it done), then hands the old partner to detachOld. False,
// nothing done, when next is already held.
template <class T, class DetachOld>
bool SwitchLink(T*& held, T* next, DetachOld detachOld)
{
    if (next == held)
        return false;
    T* old = held;
    held = next;
    if (old)
        detachOld(old);
    return true;
}
