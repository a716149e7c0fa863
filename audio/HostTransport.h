// What a plug-in host would report about its transport, as values that
// generated code reads by address (so they live in low memory): the
// process-wide values and each engine's own record. The stand-alone program
// has no host, so nothing changes them except as the comments say.
#pragma once
#include "platform/mem/LowMemory.h"

#include <cstdint>

// One copy per process, made on first use and never freed (compiled code
// keeps their addresses). Single aligned floats: the audio thread reads
// them without a lock.
struct CTransportValues : public CLowMemObject
{
    float tempo = 120.0f;
    float numerator = 4.0f;
    float denominator = 4.0f;
    float playing = 0.0f;
    float barStart = 0.0f;
    float offline = 0.0f;                   // offline when not 0
    float sampleRate = 44100.0f;            // written by Sample Rate components
    float zero = 0.0f;                      // Sample Position's source without a sound process
};

CTransportValues& GetTransportValues();

// Per engine (CSynth::GetHostTransport), made with the engine.
struct CEngineTransport : public CLowMemObject
{
    float ppqPosition = 0.0f;               // the song-position record
    bool hostPlaying = false;
    bool editorOpen = true;
    int32_t hostLatency = 0;                // the last delay compensation passed on
};
