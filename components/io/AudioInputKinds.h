// Registration of the audio input components (ASIO In 158, Audio Input 500,
// Direct Sound In 552) with the component factory.
#pragma once

class CInstFactory;

// Main thread, once at start-up (tests may call it again: it replaces).
void RegisterAudioInputKinds(CInstFactory& factory);
