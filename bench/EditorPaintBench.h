// editor_bench --paint: the editor's repaint timings (EditorPaintBench.cpp).
#pragma once

// args: [components] [--picture <prefix>] [--window]; 2 on a bad argument.
int PaintBench(int argc, char** argv);
