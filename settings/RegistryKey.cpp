// CRegistryKey over the settings store: root handles to root names, value
// encodings. Parsing and saving the settings file is the store's.
#include "settings/RegistryKey.h"

#include <cstring>

namespace
{
// In handle order, HKEY_CLASSES_ROOT first.
const char* const s_rootNames[] = { "HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS" };

bool IsAcceptedRoot(HKEY root)
{
    // HKEY_CURRENT_CONFIG, 0x80000005, lies past the range and is refused. The range must match
    // s_rootNames, which RootName indexes without a check of its own.
    return root >= HKEY_CLASSES_ROOT && root <= HKEY_USERS;
}

const char* OrEmpty(const char* text)
{
    return text != nullptr ? text : "";
}
}

CRegistryKey::CRegistryKey() : m_pStore(&CSettingsStore::Instance())
{
}

CRegistryKey::CRegistryKey(CSettingsStore& store) : m_pStore(&store)
{
}

CRegistryKey::~CRegistryKey()
{
    m_path.Empty();
    m_root = HKEY_CURRENT_USER;
    m_noFlush = 1;
}

const char* CRegistryKey::RootName() const
{
    // The four handles are consecutive, so the difference is the index: HKEY_CURRENT_USER gives
    // 0x80000001 - 0x80000000 = 1. Precondition: m_root is one of the four.
    return s_rootNames[m_root - HKEY_CLASSES_ROOT];
}

bool CRegistryKey::SetRootKey(HKEY root)
{
    if (!IsAcceptedRoot(root))
        return false;
    // m_path stays, so the same path now names a key beneath the new root; whether that key exists
    // is not looked up here.
    m_root = root;
    return true;
}

bool CRegistryKey::SetKeyPath(const char* path, bool create, bool /*readOnly*/)
{
    path = OrEmpty(path);
    if (path[0] == '\0')
    {
        // The store is not asked, and m_lastError keeps its earlier value.
        m_path.Empty();
        return true;
    }
    bool ok;
    if (create)
    {
        ok = m_pStore->CreateKey(RootName(), path);
    }
    else
    {
        ok = m_pStore->KeyExists(RootName(), path);
        m_lastError = ok ? errorSuccess : errorFileNotFound;
    }
    if (ok)
        m_path = path;
    return ok;
}

std::uint32_t CRegistryKey::GetValueType(const char* name)
{
    CSettingsValue value;
    if (!m_pStore->GetValue(RootName(), m_path.Std(), OrEmpty(name), &value))
    {
        m_lastError = errorFileNotFound;
        return REG_NONE;
    }
    m_lastError = errorSuccess;
    return value.type;
}

CString CRegistryKey::ReadString(const char* name, const char* defaultText)
{
    CSettingsValue value;
    // A number stored under this name is not turned into text: any type but the two string types
    // gives the default, as a missing value does.
    const bool isText = m_pStore->GetValue(RootName(), m_path.Std(), OrEmpty(name), &value)
                        && (value.type == REG_SZ || value.type == REG_EXPAND_SZ);
    if (!isText)
        return CString(defaultText);
    // The text ends at its terminating zero (or the data's end, without one).
    const char* pData = reinterpret_cast<const char*>(value.data.data());
    const size_t size = value.data.size();
    // Empty data may have a null pointer, so memchr is skipped; the result is then an empty text,
    // not the default.
    const void* pZero = size != 0 ? std::memchr(pData, 0, size) : nullptr;
    // The bytes 'a', 'b', 0, 'c' give length 2, so a text written with zero bytes inside reads
    // back only up to the first of them.
    const size_t length = pZero != nullptr ? static_cast<const char*>(pZero) - pData : size;
    return CString(pData, static_cast<int>(length));
}

bool CRegistryKey::ReadFixed(const char* name, void* pOut, size_t maxBytes)
{
    CSettingsValue value;
    // Too long a value is refused, not cut: an 8-byte double read through ReadDword gives the
    // default.
    if (!m_pStore->GetValue(RootName(), m_path.Std(), OrEmpty(name), &value) || value.data.size() > maxBytes)
        return false;
    // Cleared first because a shorter value fills only the leading bytes: the single byte 0xFF
    // gives ReadDword 255, not -1, and an empty value gives 0, not the default.
    std::memset(pOut, 0, maxBytes);
    if (!value.data.empty())
        std::memcpy(pOut, value.data.data(), value.data.size());
    return true;
}

std::int32_t CRegistryKey::ReadDword(const char* name, std::int32_t defaultValue)
{
    std::int32_t value = 0;
    return ReadFixed(name, &value, sizeof value) ? value : defaultValue;
}

std::int32_t CRegistryKey::ReadBool(const char* name, std::int32_t defaultValue)
{
    // The number comes back as stored, not reduced to 0 or 1.
    return ReadDword(name, defaultValue);
}

double CRegistryKey::ReadDouble(const char* name, double defaultValue)
{
    double value = 0.0;
    return ReadFixed(name, &value, sizeof value) ? value : defaultValue;
}

bool CRegistryKey::WriteValue(const char* name, std::uint32_t type, const void* pData, size_t size)
{
    const auto* pBytes = static_cast<const std::uint8_t*>(pData);
    CSettingsValue value{ type, std::vector<std::uint8_t>(pBytes, pBytes + size) };
    return m_pStore->SetValue(RootName(), m_path.Std(), OrEmpty(name), value);
}

bool CRegistryKey::WriteString(const char* name, const char* text)
{
    // Null is stored as the empty text, a single zero byte.
    text = OrEmpty(text);
    // With the terminating zero. Any length: a length limit would lose settings.
    return WriteValue(name, REG_SZ, text, std::strlen(text) + 1);
}

bool CRegistryKey::WriteString(const char* name, const CString& text)
{
    // The length comes from the CString, not from strlen, so zero bytes inside are stored too; the
    // + 1 takes in the terminator, and "ab" is stored as 3 bytes.
    return WriteValue(name, REG_SZ, text.GetString(), static_cast<size_t>(text.GetLength()) + 1);
}

bool CRegistryKey::WriteBool(const char* name, std::int32_t value)
{
    return WriteValue(name, REG_BINARY, &value, sizeof value);
}

bool CRegistryKey::WriteDouble(const char* name, double value)
{
    return WriteValue(name, REG_BINARY, &value, sizeof value);
}
