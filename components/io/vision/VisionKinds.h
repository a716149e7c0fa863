// Registers the image components' classes with the factory.
#pragma once
class CInstFactory;

void RegisterVisionKinds(CInstFactory& factory);
