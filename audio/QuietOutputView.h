// CQuietOutputView: what an ASIO output lets the engine read so that the
// engine's quiet block can run the output's quiet form itself, without a
// call into the component: the output's program, its silence mask, its
// channels' sources and the flag of its own block-end work. Components sit
// above audio/: audio/ declares the view, the output fills it once with
// pointers to its own live state (fixed for the output's life), and
// CAudioBlockRecord publishes it beside the output while it runs. Read and
// written under the global audio lock; nothing is cached, so the view can
// never disagree with the output.
#pragma once
#include "audio/StreamProgram.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>

struct CQuietOutputView
{
    // The block-end flag of an output that has no such work.
    static inline constinit const std::atomic<bool> s_noBlockWork { false };

    // Channels past the silence mask are never taken as silent.
    static constexpr int kSilentMaskBits = 32;

    CStreamProgram* pProgram = nullptr;             // the built flag, the per-sample code, the counter
    const uint32_t* pSilentChannels = nullptr;      // bit c: channel c holds only +0.0
    const float* const* pSources = nullptr;         // channel c's source; null for none
    // While set the output has work at a block's end (a capture): no quiet
    // block runs without it. Never null (a flag that stays clear for an
    // output without such work).
    const std::atomic<bool>* pBlockWork = &s_noBlockWork;
    int channels = 0;                               // channel buffers
    int channelFrames = 0;                          // frames each holds

    // True when a span of the program now would store nothing at all into
    // the first `stored` channels and none of them holds anything: built,
    // no per-sample code, every one silent with no source or a 0.0 source.
    // Such a span only moves the sample counter.
    bool IsQuietSpan(int stored) const
    {
        if (!pProgram->IsBuilt() || !pProgram->IsMainEmpty() || stored > kSilentMaskBits)
            return false;
        if (stored <= 0)
            return true;
        const uint32_t wanted = uint32_t((uint64_t(1) << stored) - 1u);
        if ((*pSilentChannels & wanted) != wanted)
            return false;
        // The sources are read every block: a value set from outside into a
        // program without per-sample code ends the quiet form.
        for (int c = 0; c < stored; c++)
        {
            const float* pSource = pSources[c];
            if (pSource && std::bit_cast<uint32_t>(*pSource) != 0)
                return false;
        }
        return true;
    }

    // True when a whole block of frames for channelCount driver buffers is
    // a quiet span over the channels it stores, inside the channel buffers.
    // The output's block-end work is not asked: the output itself runs such
    // a block with its work.
    bool IsQuietSpanBlock(int channelCount, int frames) const
    {
        return frames > 0 && frames <= channelFrames && IsQuietSpan(std::clamp(channelCount, 0, channels));
    }

    // True when a whole block is the output's quiet form (RunQuietBlock may
    // run it): a quiet span block with no block-end work.
    bool IsQuietBlock(int channelCount, int frames) const
    {
        // The flag last: read under the global audio lock, like the rest.
        return IsQuietSpanBlock(channelCount, frames) && !pBlockWork->load(std::memory_order_relaxed);
    }

    // The quiet block less the driver's silence: only the counter moves.
    void RunQuietBlock(int frames) const { pProgram->RunEmptySpan(frames); }
};
