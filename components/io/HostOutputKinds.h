// The class table of the plug-in host's output components.
#pragma once
class CInstFactory;

void RegisterHostOutputKinds(CInstFactory& factory);
