// CEXEDoc: the one document of the run-time: its engine, and the load of
// the exported document stream into a running schematic (fields, bitmap
// store, top module, preset manager, background). Device wiring, menus,
// the view and the frame are the window layer's.
#pragma once
#include "app/DocumentStream.h"
#include "audio/Synth.h"
#include "platform/base/String.h"

#include <cstdint>
#include <string>
#include <vector>

class CArchive;
class CInst;
class CInstCustom;
class CMainFrame;
class CMenu;

// The kind id of the preset manager component.
constexpr int kPresetManagerKindId = 190;

// Created once, on the main thread, before the view's first tick; loaded
// once (a second load finds no schematic file and does nothing); destroyed
// at exit with its engine, which owns the root module and so the schematic.
class CEXEDoc
{
public:
    CEXEDoc();
    // Stops the audio (DirectSound and the ASIO driver) and closes every
    // MIDI port before the engine goes.
    ~CEXEDoc();
    CEXEDoc(const CEXEDoc&) = delete;
    CEXEDoc& operator=(const CEXEDoc&) = delete;

    // Reads the payload's schematic file (zip or plain) into the document,
    // then frees the file. Nothing without a file. A stream that ends early
    // or is damaged is reported in a message box; nothing of a top module
    // that failed to load stays.
    void LoadFromPayload();

    // Reads fields 1 to 30 and runs the load steps. Throws CArchiveException
    // (or the records' exceptions) for a damaged stream, wherever it ends;
    // the top module is then not kept (IsEmpty).
    void ReadDocumentStream(CArchive& ar);

    // True when there is nothing to show: no top module, or one without a
    // front-panel start. A panel-less schematic still plays (HasTopModule).
    bool IsEmpty() const;
    bool HasTopModule() const { return m_pTopModule != nullptr; }
    // A control or data panel: a front panel and no audio output component
    // (none in the schematic, none made by the wiring). That it plays
    // nothing is no fault of its drivers.
    bool IsControlPanel() const;

    // Zoom of the root module = factor x view scale (never below 1.0), and
    // the view origin that keeps the panel's corner at the window's; for
    // the frame's zoom commands. Nothing without a top module.
    void SetZoomFactor(float factor);

// ---- Devices (ExeDocumentDevices.cpp)
    // Gives the top module's outer Mono and Midi connectors device
    // components in the root module and links them; once per load.
    void AutoWireDevices();
    // Fill the menu bar's "&Audio" (position 2), "MIDI &Out" (1) and
    // "MIDI &In" (0) menus, or take a menu off the bar when it would be
    // empty; called in this order, so positions stay valid.
    void BuildAudioMenu(CMenu& menuBar);
    void BuildMidiOutMenu(CMenu& menuBar);
    void BuildMidiInMenu(CMenu& menuBar);
    // A device menu command (ids 33000-33399): toggles the option. False
    // for any other id.
    bool OnDeviceCommand(unsigned id);
    // The check state of a device menu item; false for any other id. A
    // MIDI item is checked when the component the engine registered for
    // its device has that option selected.
    bool IsDeviceCommandChecked(unsigned id);
    // Command 2011: the ASIO driver asked for a reset.
    void OnAudioReset();
    CInst* GetDirectSoundOut() const { return m_pDirectSoundOut; }
    CInst* GetAsioOut() const { return m_pAsioOut; }
    CInst* GetAsioIn() const { return m_pAsioIn; }
    CInst* GetDirectSoundIn() const { return m_pDirectSoundIn; }
    CInst* GetMidiIn() const { return m_pMidiIn; }
    CInst* GetMidiOut() const { return m_pMidiOut; }
    bool AreDevicesCreated() const { return m_devicesCreated; }

// ---- Editing (ExeDocumentEdit.cpp): `runtime -edit <file>`. The
// application-mode and run-time flags stay clear; the schematic runs as
// it is edited.
    // Reads the document stream at path (POSIX) for editing, plain or
    // zipped. A missing file starts an empty document (a top module named
    // after the file). False, with one sentence in *pError, for a file that
    // cannot be read or holds no whole schematic: nothing of it is kept.
    bool OpenForEdit(const std::string& path, CString* pError);
    // The edited document's stream: header, fields and tail as read, the
    // bitmap store and the top module as they are now.
    std::string WriteEditedStream();
    // Writes the stream (zipped when it was read zipped) to a temporary
    // file renamed over the file. False, with why in *pError, when that
    // cannot be done: the old file stays as it was.
    bool SaveEdited(CString* pError);
    // The file at the edit path now holds other bytes than this document
    // read from it or last wrote there (another program or another editor
    // wrote it), or it is there while it was not at the open. A file gone
    // since, or one that cannot be read now, counts as unchanged: a save
    // loses nothing of it.
    bool IsFileChangedOnDisk() const;
    bool IsEditing() const { return m_editing; }
    const std::string& GetEditPath() const { return m_editPath; }
    bool WasReadZipped() const { return m_readZipped; }

    CSynth& GetSynth() { return m_synth; }
    CInstCustom* GetTopModule() const { return m_pTopModule; }
    // The preset manager found from the stored path; null when none.
    CInst* GetPresetManager() const { return m_pPresetManager; }
    // The document's title ("Application" when the stream's is empty) as
    // the frame's title string; the frame is given this document. The
    // window's caption stays the executable's name (the frame's).
    void UpdateTitle(CMainFrame& frame);
    // "Application" when the stream's title is empty.
    CString GetTitle() const { return m_title.IsEmpty() ? CString("Application") : m_title; }
    float GetViewScale() const { return m_viewScale; }
    int GetProgressTotal() const { return m_progressTotal; }
    // Opaque ARGB around the front panel: the colour of the first Exe
    // Background Colour in the top module (as it is now), else the one the
    // exporter stored; white until a stream says otherwise.
    uint32_t GetBackgroundColour() const;
    const CDocumentStreamFields& GetFields() const { return m_fields; }

private:
    void ApplyFields();
    void LoadTopModule(CArchive& ar);
    void FindPresetManager(const std::vector<int32_t>& path);
    // Takes a loaded top module out of the root module and deletes it.
    void DiscardTopModule();
    void ApplyViewOrigin(float factor);
    void WireInputs();
    void WireOutputs();
    // A device component made by the factory in the root module at the grid
    // point; null when the factory refuses the kind.
    CInst* CreateDevice(int typeId, int x, int y);
    // The component the engine registered for the device of MIDI In
    // (input) or MIDI Out option; null when none.
    CInst* MidiDeviceHolder(bool input, int option) const;
    void ChooseDefaultAudio();
    // An empty top module for a new file, the fields a new stream needs.
    void StartEmptyDocument(const CString& title);
    // The bytes on disk are now these (read or written by this document).
    void NoteFileBytes(const std::string& bytes);

    CSynth        m_synth;
    CInstCustom*  m_pTopModule = nullptr;       // owned by the root module's contents
    CInst*        m_pPresetManager = nullptr;   // inside the top module's tree
    CDocumentStreamFields m_fields;
    CString       m_title;
    float         m_viewScale = 1.0f;
    int           m_progressTotal = 0;
    uint32_t      m_backgroundColour = 0xFFFFFFFFu;
    // Device components (in the root module or the top module's tree).
    CInst*        m_pDirectSoundOut = nullptr;
    CInst*        m_pAsioOut = nullptr;
    CInst*        m_pAsioIn = nullptr;
    CInst*        m_pMidiOut = nullptr;
    CInst*        m_pMidiIn = nullptr;
    CInst*        m_pDirectSoundIn = nullptr;
    bool          m_devicesCreated = false;
    // Editing: the file, how it was stored, and the parts kept as read.
    bool          m_editing = false;
    bool          m_readZipped = false;
    std::string   m_editPath;
    CDocumentStreamHeader m_header;
    CDocumentStreamTail m_tail;
    // What this document last saw of the file: whether it was there, and
    // its length and hash (a save compares them with the file's bytes then).
    bool          m_fileSeen = false;
    size_t        m_fileLength = 0;
    size_t        m_fileHash = 0;
};

// The component that a stored path names: positions from the component up
// to module, innermost first. Null when a position is missing or a step
// that must enter a sub-module finds none.
CInst* ResolveComponentPath(CInstCustom* pModule, const std::vector<int32_t>& path);
