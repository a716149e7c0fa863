// CLabelEdit: the in-place editor in which a component's caption or a
// connector's name is typed where it is drawn, a child (id 2) of the
// schematic window. When it ends (Enter, Tab, Escape, a lost focus, a click
// outside) it hands its text to the window once.
#pragma once
#include "texteditor/InPlaceEdit.h"

class CLabelEdit : public CInPlaceEdit
{
public:
    // Ended once: a focus change after Enter ends it again, and the second
    // end does nothing.
    void EndEdit(uint8_t tabbed, uint8_t clickedOutside) override;
    int OnCreate() override;
    bool HasEnded() const { return m_ended; }

private:
    bool m_ended = false;
};
