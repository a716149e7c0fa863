// The exported document stream of a small program for the run-time's
// window tests: a top module with Mono inputs and outputs and, when asked,
// a front panel (Module GUI), under a start-up header of the test's choice.
// Needs the kinds registered with the factory (RegisterAllKinds).
#pragma once
#include "app/DocumentStream.h"
#include "audio/Synth.h"
#include "core/InstCustom.h"
#include "settings/AppSettings.h"

#include "core/ModuleTestSupport.h"
#include "support/AppTestSupport.h"

#include <memory>

// What a test's exported program is made of.
struct CProgramShape
{
    int32_t width = 200;
    int32_t height = 100;
    uint8_t fullScreen = 0;
    int32_t options = 0;
    bool panel = true;              // a Module GUI in the top module
    bool payload = true;            // false: the plain run-time
    int32_t progressTotal = 3;
    uint8_t splash = 0;
    int monoPairs = 1;              // Mono inputs, and as many outputs
    uint32_t background = 0;        // not 0: an Exe Background Colour of this RGB
};

// The whole exported document stream: header, fields, the engine's
// bitmaps, the top module, an empty tail.
inline Bytes ExportedStreamBytes(CSynth& synth, CInstCustom& top, const CDocumentStreamHeader& header,
                                 const CDocumentStreamFields& fields)
{
    CMemFile file(1024);
    CArchive ar(&file, CArchive::store);
    header.Write(ar);
    fields.Write(ar);
    synth.GetBitmapStore().PrepareSave();
    synth.GetBitmapStore().SaveBin(ar);
    synth.GetBitmapStore().RestoreAfterSave();
    top.SaveBin(ar);
    CDocumentStreamTail().Write(ar);
    ar.Close();
    return ContentOf(file);
}

// The whole exported stream of the program's top module, as the builder
// writes it for the given window size, options and panel.
inline Bytes Stream(const CProgramShape& shape)
{
    constexpr int kModuleGui = 16;
    constexpr int kMonoIn = 75;
    constexpr int kMonoOut = 76;
    CSynth synth;
    auto pTop = std::make_unique<CInstCustom>(&synth, nullptr, GetSymbolByKind(1), 10, 10);
    for (int i = 0; i < shape.monoPairs; i++)
    {
        Place(pTop.get(), kMonoIn, 2, 2 + 4 * i);
        Place(pTop.get(), kMonoOut, 30, 2 + 4 * i);
    }
    if (shape.panel)
        Place(pTop.get(), kModuleGui, 10, 10 + 4 * shape.monoPairs);
    if (shape.background != 0)
    {
        // Its record is the red, green and blue bytes; the stream's own
        // colour (the tail's) stays white.
        constexpr int kBackgroundColour = 1055;
        CInst* pColour = Place(pTop.get(), kBackgroundColour, 20, 2);
        const Bytes rgb { uint8_t(shape.background >> 16), uint8_t(shape.background >> 8), uint8_t(shape.background) };
        CMemFile file(const_cast<uint8_t*>(rgb.data()), unsigned(rgb.size()));
        CArchive ar(&file, CArchive::load);
        pColour->LoadData(ar, 131);
    }
    CDocumentStreamHeader header;
    header.m_windowWidth = shape.width;
    header.m_windowHeight = shape.height;
    header.m_fullScreen = shape.fullScreen;
    header.m_optionBits = shape.options;
    CDocumentStreamFields fields;
    fields.m_viewScale = 8.0f;
    fields.m_progressTotal = shape.progressTotal;
    fields.m_splash = shape.splash;
    fields.m_tablesInMemory = 1;                // no table files beside the program
    fields.m_codeBufferSize = GetMaxCodeSize(); // as an export writes it: room for the code
    return ExportedStreamBytes(synth, *pTop, header, fields);
}
