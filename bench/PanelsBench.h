// editor_bench --panels: the navigator's and the snapshot's timings
// (PanelsBench.cpp).
#pragma once

// picture: where to write the navigator's picture (PNG), or null.
int PanelsBench(const char* picture);
// Each frame of a drag of 300 panel objects (PanelDragBench.cpp).
void PanelDragTimes();
