// The numeric routines the graph, display and wavetable components share:
// two radix-2 Fourier transforms with their own conventions, the magnitude
// (and phase) spectrum of a real float array, decibels, and the largest and
// smallest value of a float array. No allocation survives a call.
#pragma once

// In-place transform of n = 2^log2n complex points (re[j] + i·im[j]).
// direction 1: X_k = (1/n) Σ x_j e^(−2πi·jk/n); any other direction:
// X_k = Σ x_j e^(+2πi·jk/n), the inverse without scaling. Returns 1.
int FFTComplex(int direction, int log2n, double* re, double* im);

// In-place transform of n complex points stored interleaved (re, im, re, ...)
// and addressed from index 1 (data points one element before the array).
// sign 1: X_k = Σ x_j e^(+2πi·jk/n). Returns 0.
int FourierTransformInterleaved(double* data, int n, int sign);

// X_k = (1/n) Σ x_j e^(+2πi·jk/n) of n complex points from reIn/imIn into
// reOut/imOut (the inputs stay as they are). False, with nothing written,
// when an array is null or n is not a positive power of two: callers then
// show nothing. The process always lives on.
bool fft_1d(int n, const double* reIn, const double* imIn, double* reOut, double* imOut);

// values[k] := |Σ_j values_j e^(+2πi·jk/n)|; count a power of two (else the
// values stay as they are and the answer is false).
bool FloatArrayMagnitudeSpectrum(float* values, int count);
// As the magnitude spectrum, and phases[k] the phase in degrees, in
// [−180, 180] (the negative of the e^(−i) convention's phase).
bool FloatArrayMagnitudePhase(float* values, float* phases, int count);

// values[i] := 20 log10(values[i]) in single precision; nothing for a null
// array (0 gives −inf, a negative value NaN, as the logarithm does).
void FloatArrayToDecibels(float* values, int count);

// The first value when count ≤ 1 (count ≥ 1 required), else the largest or
// smallest; the index of the first largest value, 0 when count < 2.
float FloatArrayMax(const float* values, int count);
int FloatArrayMaxIndex(const float* values, int count);
float FloatArrayMin(const float* values, int count);
// The index of the first smallest value, 0 when count < 2.
int FloatArrayMinIndex(const float* values, int count);
