// The benches' audio output: an ASIO Out playing on the offline driver, so
// that the engine builds its per-sample program as it would on a card.
#pragma once

#include <string>

class CInst;
class CInstCustom;
class CSynth;

// The rate the offline driver renders at.
constexpr double kBenchSampleRate = 44100.0;

// Every entry of the driver table opens the offline driver, `outputs`
// channels rendering `seconds` at 44.1 kHz into path in blocks of blockSize;
// held: nothing renders until RenderOfflineToEnd (a bench that only builds
// never renders).
void InstallOfflineDriver(const std::string& path, double seconds, int blockSize, int outputs = 1);

// Chooses the offline driver on a placed ASIO Out, which starts it and makes
// the engine compile for it. Throws when the component offers no driver or
// has no input.
void SelectOfflineDriver(CInst* pOut);

// Lets the held driver render and waits until the file is complete; false,
// with a message, when the driver did not start.
bool RenderOfflineToEnd();

// Places a component of the type id in the module, as the editor's drop
// does; throws when the type is not registered.
CInst* PlaceComponent(CSynth& synth, CInstCustom* pModule, int kind, int x, int y);
