// The only place that names every family. Type ids are stored in schematic
// files: a family's own table says which ids it serves.
#include "components/Registry.h"
#include "components/data/InstAllEdit.h"
#include "components/data/InstEditItems.h"
#include "components/data/InstAllMaths.h"
#include "components/data/InstAllSwitches.h"
#include "components/data/InstArrayAppend.h"
#include "components/data/InstVstCompanions.h"
#include "components/data/InstArrayBuilder.h"
#include "components/data/InstArrayMem.h"
#include "components/data/InstArrayStores.h"
#include "components/data/InstBiquadCurves.h"
#include "components/data/InstBus.h"
#include "components/data/InstCounters.h"
#include "components/data/InstDatabase.h"
#include "components/data/InstDiagnostics.h"
#include "components/data/InstEngineEvents.h"
#include "components/data/InstFloatArrayMaths.h"
#include "components/data/InstFloatArrayResample.h"
#include "components/data/InstFloatHistory.h"
#include "components/data/InstFloatMaths.h"
#include "components/data/InstGraphArrays.h"
#include "components/data/InstHexText.h"
#include "components/data/InstHostVoices.h"
#include "components/data/InstHttpPost.h"
#include "components/data/InstIfThenElse.h"
#include "components/data/InstIntLogic.h"
#include "components/data/InstIntLoop.h"
#include "components/data/InstMathsLegacy.h"
#include "components/data/InstMidiGenerators.h"
#include "components/data/InstMidiMessages.h"
#include "components/data/InstMidiToVoices.h"
#include "components/data/InstModMatrix.h"
#include "components/data/InstModuleRefs.h"
#include "components/data/InstRouteSelect.h"
#include "components/data/InstRuleParser.h"
#include "components/data/InstSettingsLog.h"
#include "components/data/InstShell.h"
#include "components/data/InstSlide.h"
#include "components/data/InstSmallConverters.h"
#include "components/data/InstSpectrumArrays.h"
#include "components/data/InstStacks.h"
#include "components/data/InstStateMachine.h"
#include "components/data/InstStringArrayConv.h"
#include "components/data/InstStringArrayOps.h"
#include "components/data/InstStringOps.h"
#include "components/data/InstSystemInfo.h"
#include "components/data/InstTextFile.h"
#include "components/data/InstPresetManager.h"
#include "components/data/InstPresetParams.h"
#include "components/data/InstPresetRouting.h"
#include "components/data/InstPresetSave.h"
#include "components/data/InstTimers.h"
#include "components/data/InstVoiceFilterLayer.h"
#include "components/data/InstWirelessOut.h"
#include "components/gui/InstBitmapArrays.h"
#include "components/gui/InstBitmapCanvases.h"
#include "components/gui/InstBitmapFiles.h"
#include "components/gui/InstBitmapPixels.h"
#include "components/gui/InstColourConversions.h"
#include "components/gui/InstColourMatrices.h"
#include "components/gui/InstDispFFT.h"
#include "components/gui/InstDialogs.h"
#include "components/gui/InstDispWave.h"
#include "components/gui/InstDragAccumulators.h"
#include "components/gui/InstDrawBitmaps.h"
#include "components/gui/InstDrawCustom.h"
#include "components/gui/InstDrawGradients.h"
#include "components/gui/InstDrawGraphs.h"
#include "components/gui/InstDrawShapes.h"
#include "components/gui/InstDrawText.h"
#include "components/gui/InstDrawTransforms.h"
#include "components/gui/InstExeWindow.h"
#include "components/gui/InstGraphicsValues.h"
#include "components/gui/InstIndexSelector.h"
#include "components/gui/InstListControls.h"
#include "components/gui/InstMouseDrags.h"
#include "components/gui/InstMouseEvents.h"
#include "components/gui/InstGuiEdit.h"
#include "components/gui/InstMultiLineEdit.h"
#include "components/gui/InstTextMeasure.h"
#include "components/gui/InstEditML.h"
#include "components/gui/InstRedraws.h"
#include "components/gui/InstSchematicControls.h"
#include "components/gui/InstViewGeometry.h"
#include "components/io/network/NetworkClient.h"
#include "components/io/AsioOut.h"
#include "components/io/AudioDeviceSelect.h"
#include "components/io/AudioInputKinds.h"
#include "components/io/DirectSoundOut.h"
#include "components/io/HostOutputKinds.h"
#include "components/io/HostTimingKinds.h"
#include "components/io/HostTransportStreams.h"
#include "components/io/MidiDevicesAndExt.h"
#include "components/io/MidiInOut.h"
#include "components/io/serial/ComPort.h"
#include "components/io/home/Netvox.h"
#include "components/io/home/Owl.h"
#include "components/io/daq/LabJack.h"
#include "components/io/daq/MCDAQ.h"
#include "components/io/home/X10.h"
#include "components/io/quorlap/Velmora.h"
#include "components/io/gamepad/GamePads.h"
#include "components/io/wii/Wiimote.h"
#include "components/io/phidgets/PhidgetsKinds.h"
#include "components/io/vision/CamShift.h"
#include "components/io/vision/MotionDetect.h"
#include "components/io/vision/VideoDelay.h"
#include "components/io/vision/VideoSave.h"
#include "components/io/download/ImageDownload.h"
#include "components/io/video/AudioStreamIn.h"
#include "components/io/video/VideoStreamIn.h"
#include "components/io/vision/VisionKinds.h"
#include "components/stream/Biquad.h"
#include "components/stream/ChannelOut.h"
#include "components/stream/Delay.h"
#include "components/stream/DownSample.h"
#include "components/stream/FrameConvert.h"
#include "components/stream/Glide.h"
#include "components/stream/InstCodeEdit.h"
#include "components/stream/InstRunOnce.h"
#include "components/stream/InstVQPlugin.h"
#include "components/stream/InstVst2.h"
#include "components/stream/FrameToMono.h"
#include "components/stream/MonoToFloat.h"
#include "components/stream/MonoToFrame.h"
#include "components/stream/OscKinds.h"
#include "components/stream/PolyADSR.h"
#include "components/stream/PolyDisplay.h"
#include "components/stream/PolyToMono.h"
#include "components/stream/StreamConvert.h"
#include "components/stream/StreamDouble.h"
#include "components/stream/StreamMaths.h"
#include "components/stream/VoicesToPoly.h"
#include "components/wave/InstMemBuffers.h"
#include "components/wave/InstMemSplit.h"
#include "components/wave/InstMipmap.h"
#include "components/wave/InstSfz.h"
#include "components/wave/InstWaveArray.h"
#include "components/wave/InstWaveArrayRead.h"
#include "components/wave/InstWaveFileMem.h"
#include "components/wave/InstWaveRead.h"
#include "components/wave/InstWaveRead2.h"
#include "components/wave/InstWaveTable.h"
#include "components/wave/InstWaveWrite.h"
#include "components/wave/InstWavetableFile.h"
#include "ruby/InstRubyEditE.h"

// Makes every registration unconditionally, on the one factory passed in, and looks at no result.
// A call that throws leaves the factory with the families above it and without those below. To add
// a family, include its header at the top and add one call here. A header included without its
// call still compiles, and nothing at this point reports that its components were left out.
void RegisterAllKinds(CInstFactory& factory)
{
    // No type id is passed or chosen in these calls, so moving a line does not renumber anything a
    // schematic file holds; it only changes the sequence in which the factory hears of the
    // families. No function is called twice from here to the end, and a new line should keep it
    // so.
    RegisterStreamMathsKinds(factory);
    RegisterStreamDoubleKinds(factory);
    RegisterStreamConvertKinds(factory);
    RegisterDownSampleKinds(factory);
    RegisterOscillatorKinds(factory);
    // This name and the next, like RegisterStreamTapKinds further down, match no header name in
    // the includes. Search for the function name, not for a file name, to find the code behind
    // such a call.
    RegisterPolySectionKinds(factory);
    RegisterVoiceSourceKinds(factory);
    RegisterEnvelopeKinds(factory);
    RegisterBiquadKinds(factory);
    RegisterDelayKinds(factory);
    RegisterGlideKinds(factory);
    RegisterFrameKinds(factory);
    // The only header taken from outside components/ is the one under ruby/. Moving or renaming
    // that folder therefore touches the includes of this file too, although the call looks like
    // all the others.
    RegisterRubyKinds(factory);
    RegisterPolyDisplayKinds(factory);
    RegisterChannelOutKinds(factory);
    RegisterCodeEditKinds(factory);
    RegisterRunOnceKinds(factory);
    RegisterVQPluginKinds(factory);
    RegisterVst2Kinds(factory);
    // The calls do not follow the folders: InstVstCompanions.h is under components/data, yet its
    // call stands between stream and device families. Do not judge from a line's neighbours where
    // its code lives.
    RegisterVstCompanionKinds(factory);
    RegisterAsioOutKinds(factory);
    RegisterDirectSoundOutKinds(factory);
    RegisterAudioInputKinds(factory);
    RegisterAudioDeviceSelectKinds(factory);
    // The families with Host in their names have separate calls: these three in a row, and
    // RegisterHostVoiceKinds much further down among the MIDI ones. Keep all four when
    // rearranging.
    RegisterHostOutputKinds(factory);
    RegisterHostTransportStreamKinds(factory);
    RegisterHostTimingKinds(factory);
    RegisterStreamTapKinds(factory);
    RegisterMonoToFrameKinds(factory);
    RegisterFrameToMonoKinds(factory);
    RegisterDataEditKinds(factory);
    RegisterEditItemKinds(factory);
    RegisterWirelessKinds(factory);
    // The All in this name is no reason to drop the maths calls near it. Stream, legacy, float and
    // float array maths each have a call of their own in this list.
    RegisterAllMathsKinds(factory);
    // Schematic files store type ids, so a family that looks outdated may still be named by a
    // saved schematic. Taking its line out removes its ids from what this function registers.
    RegisterLegacyMathsKinds(factory);
    RegisterFloatMathsKinds(factory);
    RegisterSmallConverterKinds(factory);
    RegisterIntLogicKinds(factory);
    RegisterIfThenElseKinds(factory);
    RegisterCounterKinds(factory);
    RegisterStringOpKinds(factory);
    RegisterStringArrayConvKinds(factory);
    RegisterHexTextKinds(factory);
    RegisterRuleParserKinds(factory);
    RegisterStateMachineKinds(factory);
    RegisterTimerKinds(factory);
    RegisterSlideKinds(factory);
    RegisterEngineEventKinds(factory);
    RegisterSettingsLogKinds(factory);
    RegisterMidiInOutKinds(factory);
    // Nothing here asks whether a port, pad or board is attached, or whether its driver is
    // installed. The device families are registered like the rest, so this list does not vary with
    // the machine it runs on.
    RegisterComPortKinds(factory);
    RegisterX10Kinds(factory);
    RegisterQuorlapKinds(factory);
    RegisterGamePadKinds(factory);
    RegisterWiimoteKinds(factory);
    RegisterOwlKinds(factory);
    RegisterMCDAQKinds(factory);
    RegisterLabJackKinds(factory);
    RegisterNetvoxKinds(factory);
    RegisterPhidgetsKinds(factory);
    RegisterImageDownloadKinds(factory);
    RegisterAudioStreamKinds(factory);
    RegisterVideoStreamKinds(factory);
    RegisterVisionKinds(factory);
    RegisterVideoDelayKinds(factory);
    RegisterVideoSaveKinds(factory);
    RegisterCamShiftKinds(factory);
    RegisterMotionDetectKinds(factory);
    // The MIDI families are split over several calls: RegisterMidiInOutKinds stands earlier with
    // the devices, and RegisterMidiDeviceAndExtKinds follows a few lines below.
    RegisterMidiMessageKinds(factory);
    RegisterMidiGeneratorKinds(factory);
    RegisterMidiToVoicesKinds(factory);
    RegisterHostVoiceKinds(factory);
    RegisterVoiceFilterLayerKinds(factory);
    RegisterMidiDeviceAndExtKinds(factory);
    RegisterDiagnosticKinds(factory);
    RegisterSystemInfoKinds(factory);
    RegisterShellKinds(factory);
    RegisterTextFileKinds(factory);
    // Four separate preset families follow: parameters, manager, routing and saving. Each has its
    // own header, so a change to one of them needs no change to the other three lines.
    RegisterPresetParamKinds(factory);
    RegisterPresetManagerKinds(factory);
    RegisterPresetRoutingKinds(factory);
    RegisterPresetSaveKinds(factory);
    RegisterHttpPostKinds(factory);
    RegisterNetworkKinds(factory);
    RegisterDatabaseKinds(factory);
    RegisterArrayBuilderKinds(factory);
    RegisterStackKinds(factory);
    RegisterArrayStoreKinds(factory);
    RegisterArrayAppendKinds(factory);
    RegisterStringArrayOpKinds(factory);
    RegisterArrayMemKinds(factory);
    RegisterWaveFileKinds(factory);
    RegisterMemBufferKinds(factory);
    // Three calls have nearly the same name: this one, RegisterSharedWaveReadKinds and
    // RegisterWaveArrayReadKinds. They are different functions, not repeats, and removing one as a
    // duplicate would drop a family.
    RegisterWaveReadKinds(factory);
    RegisterWaveWriteKinds(factory);
    RegisterSharedWaveReadKinds(factory);
    RegisterMemSplitKinds(factory);
    RegisterWaveArrayKinds(factory);
    RegisterWaveArrayReadKinds(factory);
    RegisterWaveTableKinds(factory);
    RegisterWavetableFileKinds(factory);
    RegisterMipmapKinds(factory);
    RegisterSfzKinds(factory);
    RegisterIntLoopKinds(factory);
    RegisterFloatArrayMathsKinds(factory);
    RegisterFloatArrayResampleKinds(factory);
    RegisterFloatHistoryKinds(factory);
    RegisterBiquadCurveKinds(factory);
    RegisterGraphArrayKinds(factory);
    RegisterSwitchKinds(factory);
    RegisterBusKinds(factory);
    RegisterModMatrixKinds(factory);
    RegisterRouteSelectKinds(factory);
    RegisterModuleRefKinds(factory);
    RegisterSpectrumArrayKinds(factory);
    // Function and header put their words in a different order here: this call goes with
    // InstDispWave.h and the next with InstDispFFT.h. The text, graph and bitmap drawing calls
    // below likewise go with InstDrawText.h, InstDrawGraphs.h and InstDrawBitmaps.h.
    RegisterWaveDisplayKinds(factory);
    RegisterFFTDisplayKinds(factory);
    RegisterShapeKinds(factory);
    RegisterTextDrawKinds(factory);
    RegisterGraphDrawKinds(factory);
    RegisterGradientKinds(factory);
    RegisterTransformKinds(factory);
    RegisterViewGeometryKinds(factory);
    RegisterRedrawKinds(factory);
    RegisterListControlKinds(factory);
    RegisterDialogKinds(factory);
    RegisterExeWindowKinds(factory);
    RegisterIndexSelectorKinds(factory);
    RegisterMouseEventKinds(factory);
    // The edit families are easily confused: this call, RegisterMultiLineEditKinds and
    // RegisterEditMLKinds are three functions with three headers, besides the data, item and code
    // edit calls near the top.
    RegisterGuiEditKinds(factory);
    RegisterMultiLineEditKinds(factory);
    RegisterTextMeasureKinds(factory);
    RegisterEditMLKinds(factory);
    RegisterMouseDragKinds(factory);
    RegisterDragAccumulatorKinds(factory);
    RegisterSchematicControlKinds(factory);
    RegisterDrawCustomKinds(factory);
    RegisterGraphicsValueKinds(factory);
    RegisterColourConversionKinds(factory);
    RegisterBitmapFileKinds(factory);
    RegisterBitmapArrayKinds(factory);
    RegisterBitmapPixelKinds(factory);
    RegisterBitmapCanvasKinds(factory);
    RegisterColourMatrixKinds(factory);
    // Nothing after the last call closes or checks the factory, so this line has no special place
    // and a new family may be added on either side of it.
    RegisterBitmapDrawKinds(factory);
}
