// cpu_probe: what the processor this runs on charges for the kinds of
// operation the generated per-sample code is made of, measured on the
// processor itself (this virtual machine offers no performance counters).
// `cpu_probe [millions]` (20 million iterations a probe): the clock first
// (a chain of dependent integer adds retires one a cycle on every x86
// processor), then each probe in cycles of that clock: 16-byte loads and
// stores, independent of each other; a load 4,096 bytes after a store just
// issued (the same address bits 0-11, which some processors mistake for a
// dependence) beside one 4,160 bytes after it; and the per-sample checks of
// the entry trampoline's span (FNSTSW AX and FNSTCW, each with its test)
// alone and beside independent SSE work; multiplies on normal and on
// denormal operands (the cost a denormal would add). Each figure is the median of five
// rounds of thread CPU time; run it pinned (`taskset -c N`). Not a test.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace
{
double ThreadSeconds()
{
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// The median over five rounds of seconds per iteration of body(iterations).
template <class Body>
double SecondsPerIteration(long iterations, Body body)
{
    std::vector<double> rounds;
    for (int round = 0; round < 5; round++)
    {
        const double start = ThreadSeconds();
        body(iterations);
        rounds.push_back((ThreadSeconds() - start) / double(iterations));
    }
    std::sort(rounds.begin(), rounds.end());
    return rounds[2];
}

#define EIGHT(x) x x x x x x x x

// Ten dependent adds an iteration: ten cycles on any x86 processor.
void DependentAdds(long n)
{
    long x = 0;
    for (long i = 0; i < n; i++)
        asm volatile(EIGHT("add $1,%0\n\t") "add $1,%0\n\tadd $1,%0" : "+r"(x));
}

// 32 independent 16-byte loads (plain and as an operand of an operation
// writing a register it does not read) an iteration.
void Loads(long n, const char* p)
{
    for (long i = 0; i < n; i++)
        asm volatile("xorps %%xmm7,%%xmm7\n\t"
                     EIGHT("movaps 0x10(%0),%%xmm0\n\tmovaps 0x20(%0),%%xmm1\n\t"
                           "vmulps 0x30(%0),%%xmm7,%%xmm2\n\tvandps 0x40(%0),%%xmm7,%%xmm3\n\t")
                     : : "r"(p) : "xmm0", "xmm1", "xmm2", "xmm3", "xmm7");
}

// 32 16-byte stores an iteration.
void Stores(long n, char* p)
{
    for (long i = 0; i < n; i++)
        asm volatile(EIGHT("movaps %%xmm0,0x100(%0)\n\tmovaps %%xmm1,0x110(%0)\n\t"
                           "movaps %%xmm2,0x120(%0)\n\tmovaps %%xmm3,0x130(%0)\n\t")
                     : : "r"(p) : "memory");
}

// 32 loads and 16 stores an iteration, interleaved.
void LoadsAndStores(long n, char* p)
{
    for (long i = 0; i < n; i++)
        asm volatile(EIGHT("movaps 0x10(%0),%%xmm4\n\tmovaps 0x20(%0),%%xmm5\n\tmovaps %%xmm0,0x100(%0)\n\t"
                           "movaps 0x30(%0),%%xmm6\n\tmovaps 0x40(%0),%%xmm7\n\tmovaps %%xmm1,0x110(%0)\n\t")
                     : : "r"(p) : "memory", "xmm4", "xmm5", "xmm6", "xmm7");
}

// Two stores, each followed by a load from load + the same offset.
void StoreThenLoad(long n, char* store, const char* load)
{
    for (long i = 0; i < n; i++)
        asm volatile("movaps %%xmm0,(%0)\n\tmovaps (%1),%%xmm1\n\taddps %%xmm1,%%xmm2\n\t"
                     "movaps %%xmm3,16(%0)\n\tmovaps 16(%1),%%xmm4\n\taddps %%xmm4,%%xmm5"
                     : : "r"(store), "r"(load) : "memory", "xmm1", "xmm2", "xmm4", "xmm5");
}

// Eight dependent multiplies starting from a fresh zero: iterations are
// independent, so they overlap as far as the processor lets them.
#define SSE_WORK "xorps %%xmm1,%%xmm1\n\t" EIGHT("mulps %%xmm1,%%xmm1\n\t")

void SseWork(long n)
{
    for (long i = 0; i < n; i++)
        asm volatile(SSE_WORK : : : "xmm1");
}

// Eight independent multiplies of value by 1 and eight additions of value
// to itself: with a denormal value every operand and result is denormal
// (the MXCSR as the process starts: no flush to zero, no DAZ).
void OnValue(long n, const float* value, const float* one)
{
    for (long i = 0; i < n; i++)
        asm volatile("movaps (%0),%%xmm6\n\tmovaps (%1),%%xmm7\n\t"
                     EIGHT("vmulps %%xmm7,%%xmm6,%%xmm1\n\tvaddps %%xmm6,%%xmm6,%%xmm2\n\t")
                     : : "r"(value), "r"(one) : "xmm1", "xmm2", "xmm6", "xmm7");
}

// The span's checks after a sample: the status word's TOP, the control word.
void StatusCheck(long n, bool work)
{
    if (work)
        for (long i = 0; i < n; i++)
            asm volatile(SSE_WORK "fnstsw %%ax\n\ttest $0x3800,%%ax\n\tjnz 1f\n1:" : : : "rax", "cc", "xmm1");
    else
        for (long i = 0; i < n; i++)
            asm volatile("fnstsw %%ax\n\ttest $0x3800,%%ax\n\tjnz 1f\n1:" : : : "rax", "cc");
}

void ControlCheck(long n)
{
    uint16_t word = 0;
    for (long i = 0; i < n; i++)
        asm volatile("fnstcw %0\n\tcmpw $0x027F,%0\n\tjne 1f\n1:" : "=m"(word) : : "cc");
}
}

int main(int argc, char** argv)
{
    const long iterations = (argc > 1 ? std::atol(argv[1]) : 20) * 1000000L;
    if (iterations <= 0)
    {
        std::fprintf(stderr, "usage: cpu_probe [millions of iterations]\n");
        return 2;
    }
    auto* pArea = static_cast<char*>(std::aligned_alloc(4096, 65536));
    std::fill(pArea, pArea + 65536, 0);

    const double hz = 10.0 / SecondsPerIteration(iterations, DependentAdds);
    std::printf("clock: %.2f GHz (dependent adds)\n", hz / 1e9);
    auto cycles = [&](double secondsPerIteration, double per) { return secondsPerIteration * hz / per; };

    std::printf("16-byte loads: %.2f cycles each (32 independent)\n",
                cycles(SecondsPerIteration(iterations, [&](long n) { Loads(n, pArea); }), 32));
    std::printf("16-byte stores: %.2f cycles each (32 independent)\n",
                cycles(SecondsPerIteration(iterations, [&](long n) { Stores(n, pArea); }), 32));
    std::printf("32 loads and 16 stores together: %.1f cycles\n",
                cycles(SecondsPerIteration(iterations, [&](long n) { LoadsAndStores(n, pArea); }), 1));
    for (int distance : { 4096, 4160, 8192, 2048 })
        std::printf("store, then a load %d bytes after it (twice): %.2f cycles\n", distance,
                    cycles(SecondsPerIteration(iterations,
                                               [&](long n) { StoreThenLoad(n, pArea + 1024, pArea + 1024 + distance); }),
                           1));
    std::printf("fnstsw ax + test: %.1f cycles alone\n",
                cycles(SecondsPerIteration(iterations, [](long n) { StatusCheck(n, false); }), 1));
    std::printf("fnstcw + cmpw: %.1f cycles alone\n", cycles(SecondsPerIteration(iterations, ControlCheck), 1));
    std::printf("eight dependent mulps from a fresh copy: %.1f cycles; with fnstsw ax + test after each: %.1f\n",
                cycles(SecondsPerIteration(iterations, SseWork), 1),
                cycles(SecondsPerIteration(iterations, [](long n) { StatusCheck(n, true); }), 1));
    alignas(16) static const float kOne[4] = { 1.0f, 1.0f, 1.0f, 1.0f };
    alignas(16) static const float kNormal[4] = { 0.5f, 0.5f, 0.5f, 0.5f };
    alignas(16) static const float kDenormal[4] = { 1e-40f, 1e-40f, 1e-40f, 1e-40f };
    std::printf("eight independent mulps by 1 and eight addps to itself: %.1f cycles on normal values, %.1f on "
                "denormal ones\n",
                cycles(SecondsPerIteration(iterations, [&](long n) { OnValue(n, kNormal, kOne); }), 1),
                cycles(SecondsPerIteration(iterations / 10, [&](long n) { OnValue(n, kDenormal, kOne); }), 1));
    std::free(pArea);
    return 0;
}
