// Index paths: the array positions leading from a context module down to a
// component, innermost first, and their resolution back to a component.
// Positions past a module's array name its hidden panel parts (n: GUI
// start, n+1: properties start, n+2: GUI wireless input, n+3: GUI wireless
// output, n+4: properties wireless output); a property component is passed
// through as if it were its editor module. Used by the wireless records,
// component references and the preset manager's path.
#pragma once
#include <cstdint>
#include <vector>

class CInst;
class CInstCustom;

// A module's hidden panel parts in path order (the step after its last
// component names the first).
enum class HiddenPart
{
    GuiStart,
    PropertiesStart,
    GuiWirelessIn,
    GuiWirelessOut,
    PropertiesWirelessOut
};

// The part, only while its helper (GUI or properties) is enabled; null
// otherwise and for a null module.
CInst* GetHiddenPart(CInstCustom* pModule, HiddenPart part);

// Builds the path of pItem from pContext (element 0: pItem's own position).
// While the engine exports (and exportNumbering is set), modules left out
// of exports are not counted. False when pContext is not above pItem (the
// path then holds what was built so far).
bool GetPathIndices(CInst* pItem, CInstCustom* pContext, std::vector<int32_t>& path, bool exportNumbering = true);

// pPath[0] is the length k; the steps are pPath[k] down to pPath[1]. Null
// when a step fails (an index out of range, a component that is neither a
// module nor a property component); an editor module made on the way is
// kept.
CInst* ResolvePath(CInst* pStart, const int32_t* pPath);
// The same for a path as GetPathIndices builds it.
CInst* ResolvePath(CInst* pStart, const std::vector<int32_t>& innermostFirst);
