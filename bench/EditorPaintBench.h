// editor_bench --paint: the editor's repaint timings (EditorPaintBench.cpp).
#pragma once
#include <vector>

// The value below which the fraction p of the values lies (0.5: the median).
double Percentile(std::vector<double> values, double p);

// args: [components] [--picture <prefix>] [--window]; 2 on a bad argument.
int PaintBench(int argc, char** argv);
