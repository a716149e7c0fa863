// editor_bench --panels: the navigator's and the snapshot's timings
// (PanelsBench.cpp).
#pragma once

int PanelsBench();
// Each frame of a drag of 300 panel objects (PanelDragBench.cpp).
void PanelDragTimes();
