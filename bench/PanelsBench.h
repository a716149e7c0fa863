// editor_bench --panels: the navigator's and the snapshot's timings
// (PanelsBench.cpp).
#pragma once

int PanelsBench();
