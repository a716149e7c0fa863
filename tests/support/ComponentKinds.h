// Type ids (the factory's kind numbers) of the components that the stream
// tests and the benches place by hand to build schematics of real components.
#pragma once

namespace ComponentKinds
{
constexpr int kModuleKind = 1;
constexpr int kPolyToMonoKind = 8;
constexpr int kFloatKind = 11;
constexpr int kMidiToPolyKind = 13;
constexpr int kAddKind = 15;
constexpr int kMultKind = 20;
constexpr int kSawKind = 27;
constexpr int kIntKind = 29;
constexpr int kBiquadKind = 40;
constexpr int kCoefsKind = 41;
constexpr int kMonoInKind = 75;
constexpr int kDspCodeKind = 154;
constexpr int kAsioOutKind = 160;
constexpr int kPolyToPolyIntKind = 185;
constexpr int kPolyIntToPolyKind = 186;
constexpr int kPackKind = 205;
constexpr int kUnpackKind = 206;
constexpr int kAdsrKind = 217;
constexpr int kMonoExtOutKind = 332;
constexpr int kMidiToVoicesKind = 365;
constexpr int kVoicesToPolyKind = 366;
}
