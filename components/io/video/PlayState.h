// The play state the media components report (0 stopped, 1 playing, 2
// paused) while libvlc carries out a pause asynchronously.
#pragma once

// reported: what libvlc says now; *pToggled: the state Pause/Play chose (0:
// none). The toggled state holds while libvlc still reports the other of
// playing and paused; anything else (and agreement) ends the hold.
inline int HeldPlayState(int reported, int* pToggled)
{
    if (*pToggled != 0 && reported != 0 && reported != *pToggled)
        return *pToggled;
    *pToggled = 0;
    return reported;
}
