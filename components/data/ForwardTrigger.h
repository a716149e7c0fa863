// ForwardTriggerOnce: the trigger handler of the pull-only components (the
// integer and boolean operators, If Then Else, the type-adaptive and scalar
// maths, the string components that pass a trigger once): a trigger leaves
// through output 0 once per trigger id, however many inputs it reached.
#pragma once
#include <cstdint>

class CInst;

// Sends triggerId from output 0 of pInst when it differs from lastId, which
// then holds it; a repeated id does nothing.
void ForwardTriggerOnce(CInst* pInst, uint32_t triggerId, uint32_t& lastId);
