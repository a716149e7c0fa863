// Facts of the host: System Folders (544), Time (484), Hard Disk Serial
// (531) and MAC Address (530).
#pragma once
#include "core/Inst.h"
#include "platform/system/SystemInfo.h"

#include <vector>

class CInstFactory;

// ---- CInstSystemFolders ----
// Outputs: the documents folder, the per-user application-data folder, and
// the folder of the special-folder id at input 0 (-1: the install folder).
class CInstSystemFolders : public CInst
{
public:
    CInstSystemFolders(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);

    void AfterDuplicate() override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override;
    CString GetDisplayName() override { return "System Folders"; }
    CString GetDescription() override;
};

// ---- CInstSystemTime ----
// Get reads the local time and sends one id on outputs 0-7 (weekday, day,
// month, year, hour, minute, second, milliseconds); an id it sent itself
// is ignored. The eight fields are saved.
class CInstSystemTime : public CInst
{
public:
    CInstSystemTime(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);

    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    int R2L_GetInt(uint32_t triggerId, int outIndex) override;
    void SaveData(CArchive& ar) override;
    void LoadData(CArchive& ar, int version) override;
    CString GetDisplayName() override { return "Time"; }
    CString GetDescription() override { return "Gets the current system time"; }

private:
    CLocalTime m_time;
    uint32_t m_lastTrig = 0xFFFFFFFF;
};

// ---- CInstHDSerial ----
// The serial of the file system holding the root, as upper-case hex.
class CInstHDSerial : public CInst
{
public:
    using CInst::CInst;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override { return m_text; }
    CString GetDisplayName() override { return "Hard Disk Serial"; }
    CString GetDescription() override { return "Returns the serial for the first hard disk on the host PC"; }

private:
    CString m_text;
};

// ---- CInstMAC ----
// The interfaces' hardware addresses, comma-separated, each once.
class CInstMAC : public CInst
{
public:
    using CInst::CInst;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override { return m_text; }
    CString GetDisplayName() override { return "MAC Address"; }
    CString GetDescription() override;

private:
    CString m_text;
};

// "00-1A-2B-3C-4D-5E" for each address, joined by ",", repeats left out.
CString FormatHardwareAddresses(const std::vector<CHardwareAddress>& addresses);

void RegisterSystemInfoKinds(CInstFactory& factory);
