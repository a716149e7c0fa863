// CRegistryKey: a root and a key path naming one key of the settings store,
// with typed reads and writes of its values; the key is looked up afresh on
// every call. The store itself is platform/settings/SettingsStore.h.
#pragma once
#include "platform/base/String.h"
#include "platform/settings/SettingsStore.h"

#include <cstdint>

// Root key handles, with the values stored settings and scripts know them by.
using HKEY = std::uint32_t;
constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
constexpr HKEY HKEY_USERS = 0x80000003u;
constexpr HKEY HKEY_CURRENT_CONFIG = 0x80000005u;   // named by scripts; refused as a root

// Value encodings: strings are REG_SZ with their terminating zero, of any
// length; doubles REG_BINARY of 8 bytes; 32-bit values REG_BINARY of 4
// bytes. A 32-bit (64-bit) read accepts any value of at most 4 (8) bytes,
// whatever its type, zero-extended. Keys must exist to be read or written:
// only SetKeyPath with create makes them. No call reports to the user:
// reads fall back to their default, writes and SetKeyPath answer false.
// Each call locks the store on its own; one object is for one thread.
class CRegistryKey
{
public:
    // Result codes recorded in m_lastError.
    static constexpr std::int32_t errorSuccess = 0;
    static constexpr std::int32_t errorFileNotFound = 2;

    // Over the process's store.
    CRegistryKey();
    // Over another store (tests); it must outlive this object.
    explicit CRegistryKey(CSettingsStore& store);
    ~CRegistryKey();

    // Only the four roots HKEY_CLASSES_ROOT..HKEY_USERS; else false, unchanged.
    bool SetRootKey(HKEY root);
    // Empty path: the root itself, always true. create makes the key and its
    // ancestors; otherwise the key must exist (m_lastError records whether
    // it does). On failure the path is unchanged. readOnly is accepted for
    // the callers' sake: the store has no access rights.
    bool SetKeyPath(const char* path, bool create = false, bool readOnly = false);

    // REG_NONE (0) when the key or the value is missing.
    std::uint32_t GetValueType(const char* name);

    CString      ReadString(const char* name, const char* defaultText);
    std::int32_t ReadDword(const char* name, std::int32_t defaultValue);
    std::int32_t ReadBool(const char* name, std::int32_t defaultValue);
    double       ReadDouble(const char* name, double defaultValue);

    bool WriteString(const char* name, const char* text);
    bool WriteString(const char* name, const CString& text);    // may hold zero bytes
    bool WriteBool(const char* name, std::int32_t value);       // booleans and integers
    bool WriteDouble(const char* name, double value);

    std::int32_t   m_lastError = errorSuccess;   // of the last open or type query
    HKEY           m_root = HKEY_CURRENT_USER;
    // Kept for the callers that set it: the store saves every change
    // atomically, so there is nothing left to flush either way.
    std::uint8_t   m_noFlush = 1;
    CString        m_path;

private:
    const char* RootName() const;
    // Up to maxBytes of the value's data, zero-extended into *pOut.
    bool        ReadFixed(const char* name, void* pOut, size_t maxBytes);
    bool        WriteValue(const char* name, std::uint32_t type, const void* pData, size_t size);

    CSettingsStore* m_pStore;
};
