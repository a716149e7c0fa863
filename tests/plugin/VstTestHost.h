// A small VST 2 host of the tests' own for exported plug-ins: the binary
// loaded with dlopen, its entry called with a callback that keeps what the
// plug-in tells its host (automation, changed input and output figures,
// MIDI events), the dispatcher and the block calls at hand. One host at a
// time per process (the callback finds it through a global).
#pragma once
#include "platform/vst/VstInterface.h"

#include <dlfcn.h>

#include <array>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

class CVstTestHost
{
public:
    struct CAutomation
    {
        int index;
        float value;
    };
    struct CMidi
    {
        int frame;
        std::array<uint8_t, 3> bytes;
    };

    explicit CVstTestHost(const std::string& path)
    {
        m_pLibrary = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (m_pLibrary == nullptr)
            m_error = dlerror();
        Current() = this;
    }
    ~CVstTestHost()
    {
        for (AEffect* pEffect : m_open)
            pEffect->dispatcher(pEffect, effClose, 0, 0, nullptr, 0.0f);
        if (Current() == this)
            Current() = nullptr;
        if (m_pLibrary)
            dlclose(m_pLibrary);
    }
    CVstTestHost(const CVstTestHost&) = delete;
    CVstTestHost& operator=(const CVstTestHost&) = delete;

    bool IsLoaded() const { return m_pLibrary != nullptr; }
    const std::string& Error() const { return m_error; }

    // A new effect from the entry of that name; null when the binary has no
    // such entry or the entry answers none (or an effect without the magic).
    AEffect* Make(const char* entry = kVstEntryName)
    {
        auto main = m_pLibrary ? reinterpret_cast<VstPluginMainProc>(dlsym(m_pLibrary, entry)) : nullptr;
        if (main == nullptr)
            return nullptr;
        AEffect* pEffect = main(&Callback);
        if (pEffect == nullptr || pEffect->magic != kEffectMagic)
            return nullptr;
        m_open.push_back(pEffect);
        return pEffect;
    }

    static VstIntPtr Dispatch(AEffect* pEffect, VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                              void* ptr = nullptr, float opt = 0.0f)
    {
        return pEffect->dispatcher(pEffect, opcode, index, value, ptr, opt);
    }

    // The load sequence of a host: open, rate, block size, switched on.
    static void Start(AEffect* pEffect, float rate, int block)
    {
        Dispatch(pEffect, effOpen);
        Dispatch(pEffect, effSetSampleRate, 0, 0, nullptr, rate);
        Dispatch(pEffect, effSetBlockSize, 0, block);
        Dispatch(pEffect, effMainsChanged, 0, 1);
    }

    void Close(AEffect* pEffect)
    {
        Dispatch(pEffect, effMainsChanged, 0, 0);
        for (size_t i = 0; i < m_open.size(); i++)
        {
            if (m_open[i] == pEffect)
                m_open.erase(m_open.begin() + long(i));
        }
        Dispatch(pEffect, effClose);
    }

    static std::string Text(AEffect* pEffect, VstInt32 opcode, VstInt32 index = 0)
    {
        char buffer[256] = {};
        Dispatch(pEffect, opcode, index, 0, buffer);
        return buffer;
    }

    // The effect's state as the host saves it; empty when it gives none.
    static std::vector<uint8_t> Chunk(AEffect* pEffect)
    {
        void* pData = nullptr;
        const VstIntPtr size = Dispatch(pEffect, effGetChunk, 0, 0, &pData);
        if (size <= 0 || pData == nullptr)
            return {};
        return std::vector<uint8_t>(static_cast<uint8_t*>(pData), static_cast<uint8_t*>(pData) + size);
    }

    // One block through processReplacing with the host's buffers.
    static void Process(AEffect* pEffect, std::vector<std::vector<float>>& inputs,
                        std::vector<std::vector<float>>& outputs, int frames)
    {
        std::vector<float*> in, out;
        for (auto& channel : inputs)
            in.push_back(channel.data());
        for (auto& channel : outputs)
            out.push_back(channel.data());
        pEffect->processReplacing(pEffect, in.data(), out.data(), frames);
    }

    // MIDI for the next block.
    static void SendMidi(AEffect* pEffect, const std::vector<CMidi>& events)
    {
        std::vector<VstMidiEvent> records(events.size());
        std::vector<uint8_t> list(sizeof(VstEvents) + events.size() * sizeof(VstEvent*));
        auto* pList = reinterpret_cast<VstEvents*>(list.data());
        pList->numEvents = VstInt32(events.size());
        for (size_t i = 0; i < events.size(); i++)
        {
            records[i].type = kVstMidiType;
            records[i].byteSize = sizeof(VstMidiEvent);
            records[i].deltaFrames = events[i].frame;
            std::memcpy(records[i].midiData, events[i].bytes.data(), 3);
            pList->events[i] = reinterpret_cast<VstEvent*>(&records[i]);
        }
        Dispatch(pEffect, effProcessEvents, 0, 0, pList);
    }

    std::vector<CAutomation> Automations()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_automations;
    }
    std::vector<CMidi> TakeMidi()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        std::vector<CMidi> midi;
        midi.swap(m_midi);
        return midi;
    }
    int IoChanges()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_ioChanges;
    }

private:
    static CVstTestHost*& Current()
    {
        static CVstTestHost* s_pCurrent = nullptr;
        return s_pCurrent;
    }

    static VstIntPtr Callback(AEffect* /*pEffect*/, VstInt32 opcode, VstInt32 index, VstIntPtr /*value*/, void* ptr,
                              float opt)
    {
        CVstTestHost* pHost = Current();
        if (opcode == audioMasterVersion)
            return kVstVersion;
        if (pHost == nullptr)
            return 0;
        std::lock_guard<std::mutex> lock(pHost->m_lock);
        switch (opcode)
        {
        case audioMasterAutomate:
            pHost->m_automations.push_back({ index, opt });
            return 0;
        case audioMasterIOChanged:
            pHost->m_ioChanges++;
            return 1;
        case audioMasterProcessEvents:
        {
            const auto* pList = static_cast<const VstEvents*>(ptr);
            for (int i = 0; pList && i < pList->numEvents; i++)
            {
                const VstEvent* pEvent = pList->events[i];
                if (pEvent == nullptr || pEvent->type != kVstMidiType)
                    continue;
                const auto* pMidi = reinterpret_cast<const VstMidiEvent*>(pEvent);
                pHost->m_midi.push_back({ pMidi->deltaFrames,
                                          { uint8_t(pMidi->midiData[0]), uint8_t(pMidi->midiData[1]),
                                            uint8_t(pMidi->midiData[2]) } });
            }
            return 1;
        }
        default:
            return 0;
        }
    }

    void* m_pLibrary = nullptr;
    std::string m_error;
    std::vector<AEffect*> m_open;
    std::mutex m_lock;
    std::vector<CAutomation> m_automations;
    std::vector<CMidi> m_midi;
    int m_ioChanges = 0;
};
