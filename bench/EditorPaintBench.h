// editor_bench --paint: the editor's repaint timings (EditorPaintBench.cpp).
#pragma once

int PaintBench(int components);
