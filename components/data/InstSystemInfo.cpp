// System Folders, Time, Hard Disk Serial, MAC Address.
#include "components/data/InstSystemInfo.h"

#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "platform/file/Archive.h"
#include "settings/AppFolders.h"

// ---- CInstSystemFolders ----

CInstSystemFolders::CInstSystemFolders(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y)
{
    RegisterAfterLoad();
}

// One id is made and shared by the three outputs, so the refresh after a duplicate goes out as a
// single event.
void CInstSystemFolders::AfterDuplicate()
{
    const uint32_t id = NewTriggerId();
    for (short i = 0; i < 3; i++)
        GetOutputAt(i)->L2R_TriggerId(id);
}

// Only output 2 depends on input 0, so a change there is passed on to that output alone, with its
// id unchanged.
void CInstSystemFolders::L2R_TriggerId(uint32_t triggerId, int /*inIndex*/)
{
    GetOutputAt(2)->L2R_TriggerId(triggerId);
}

CString CInstSystemFolders::R2L_GetString(uint32_t triggerId, int outIndex, void* /*pContext*/)
{
    switch (outIndex)
    {
    case 0:
        return GetDocumentsFolder();
    case 1:
        return GetFolderOfPath(GetAppDataFolder());
    case 2:
    {
        // The id is pulled from the input on each request, with the caller's trigger id, and
        // nothing is cached here. Only -1 selects the install folder; 0 and other negative values
        // go to the shell lookup like the rest.
        const int id = GetInputConnector(0)->R2L_GetInt(triggerId);
        return id == -1 ? GetInstallFolder() : GetShellFolder(id);
    }
    default:
        return CString();
    }
}

CString CInstSystemFolders::GetDescription()
{
    return "Gives you the host PC Documents and Application Data folders.\n"
           "You can use these folders to store settings or user data.\n"
           "In Vista and Windows 7 you can't write to the Program Files folder so you should use these folders "
           "instead";
}

// ---- CInstSystemTime ----

CInstSystemTime::CInstSystemTime(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y), m_time(GetLocalTimeNow())
{
}

void CInstSystemTime::L2R_TriggerId(uint32_t triggerId, int /*inIndex*/)
{
    // A trigger carrying the id sent last (fed back) is ignored.
    if (!StoreIfChanged(triggerId, m_lastTrig))
        return;
    const uint32_t id = RenewTriggerId(triggerId);
    // Stored before anything is sent, because an output wired back to this input calls in again
    // while the loop below is still running. That call brings this id and has to find it here, or
    // the loop of triggers would not end.
    m_lastTrig = id;
    // The clock is read once, before the first output fires, so receivers that pull a value during
    // the loop already get the new time.
    m_time = GetLocalTimeNow();
    for (short i = 0; i < 8 && i < GetOutputCount(); i++)
        GetOutputAt(i)->L2R_TriggerId(id);
}

// Answers from the stored snapshot and not from the clock, so the fields belong to one instant.
// Read separately around midnight, an hour of 23 could otherwise be paired with the next day.
int CInstSystemTime::R2L_GetInt(uint32_t /*triggerId*/, int outIndex)
{
    switch (outIndex)
    {
    case 0: return m_time.weekday;
    case 1: return m_time.day;
    case 2: return m_time.month;
    case 3: return m_time.year;
    case 4: return m_time.hour;
    case 5: return m_time.minute;
    case 6: return m_time.second;
    case 7: return m_time.milliseconds;
    default: return 0;
    }
}

// The order of the fields is the storage format: eight 16-bit values, weekday first and
// milliseconds last. LoadData lists them in the same order, and the two have to change together.
void CInstSystemTime::SaveData(CArchive& ar)
{
    for (uint16_t field : { m_time.weekday, m_time.day, m_time.month, m_time.year, m_time.hour, m_time.minute,
                            m_time.second, m_time.milliseconds })
        ar << static_cast<int16_t>(field);
}

void CInstSystemTime::LoadData(CArchive& ar, int /*version*/)
{
    for (uint16_t* pField : { &m_time.weekday, &m_time.day, &m_time.month, &m_time.year, &m_time.hour,
                              &m_time.minute, &m_time.second, &m_time.milliseconds })
    {
        // Read as the signed type SaveData wrote; the cast back to unsigned restores the same 16
        // bits.
        int16_t value = 0;
        ar >> value;
        *pField = static_cast<uint16_t>(value);
    }
}

// ---- CInstHDSerial ----

void CInstHDSerial::L2R_TriggerId(uint32_t triggerId, int /*inIndex*/)
{
    const uint32_t id = RenewTriggerId(triggerId);
    // Cleared first, so a failed lookup leaves an empty text and not the serial of an earlier
    // trigger. A serial found is written without leading zeros: 0x00AB12CD becomes "AB12CD".
    m_text.Empty();
    uint32_t serial = 0;
    if (GetVolumeSerial("/", &serial))
        m_text.Format("%X", serial);
    // Sent after a failed lookup too, so that receivers learn of the emptied text.
    GetOutputAt(0)->L2R_TriggerId(id);
}

// ---- CInstMAC ----

CString FormatHardwareAddresses(const std::vector<CHardwareAddress>& addresses)
{
    CString text;
    for (const CHardwareAddress& a : addresses)
    {
        CString one;
        one.Format("%02X-%02X-%02X-%02X-%02X-%02X", a[0], a[1], a[2], a[3], a[4], a[5]);
        // The first address goes in without a comma. Later ones are searched for in the text built
        // so far, which is exact because every byte prints as two digits: entries are equally long
        // and contain no comma, so a match cannot straddle two of them. Addresses A, B, A give
        // "A,B".
        if (text.IsEmpty())
            text = one;
        else if (text.Find(one) < 0)
        {
            text += ",";
            text += one;
        }
    }
    return text;
}

void CInstMAC::L2R_TriggerId(uint32_t triggerId, int /*inIndex*/)
{
    // The list is read anew on each trigger and stored before the output fires, since a receiver
    // pulls m_text through R2L_GetString.
    m_text = FormatHardwareAddresses(ListHardwareAddresses());
    GetOutputAt(0)->L2R_TriggerId(RenewTriggerId(triggerId));
}

CString CInstMAC::GetDescription()
{
    return "Gets the MAC addresses of all network devices on the host PC.\n"
           "The addresses are returned as a comma separated list.\n"
           "WARNING: may not return any addresses on some systems";
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstSystemFolders", &CreateInst<CInstSystemFolders> },     // 544
    { "CInstSystemTime", &CreateInst<CInstSystemTime> },           // 484
    { "CInstHDSerial", &CreateInst<CInstHDSerial> },               // 531
    { "CInstMAC", &CreateInst<CInstMAC> },                         // 530
};
}

void RegisterSystemInfoKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
