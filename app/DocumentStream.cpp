// Reading and writing the fields of the exported document stream, in
// stream order. What the document does with them is ExeDocument.cpp's.
#include "app/DocumentStream.h"

#include "platform/file/Archive.h"

const char* const kDebugExportMessage =
    "Debug mode. If this is a mistake then you must have held SHIFT + CTRL while exporting. Try re-exporting";

void CDocumentStreamHeader::Read(CArchive& ar)
{
    // The stream carries no names or tags, so this order must match Write item by item.
    ar >> m_windowWidth >> m_windowHeight >> m_fullScreen >> m_optionBits;
}

void CDocumentStreamHeader::Write(CArchive& ar) const
{
    ar << m_windowWidth << m_windowHeight << m_fullScreen << m_optionBits;
}

void CDocumentStreamFields::Read(CArchive& ar)
{
    // The values are taken as they come; neither the format marker nor the file version is checked
    // here.
    ar >> m_viewScale >> m_defaultZoom >> m_title >> m_secondName >> m_formatMarker >> m_aboutText
       >> m_progressTotal >> m_debugExport >> m_splash >> m_tablesInMemory >> m_codeBufferSize
       >> m_reserved16 >> m_exportDay >> m_exportMonth >> m_exportYear >> m_reserved20
       >> m_triggerLimitMode >> m_fileVersion;
}

void CDocumentStreamFields::Write(CArchive& ar) const
{
    // The order mirrors Read, and a member's type selects the operator used. Reordering, adding or
    // retyping a field here alone would shift everything after it.
    ar << m_viewScale << m_defaultZoom << m_title << m_secondName << m_formatMarker << m_aboutText
       << m_progressTotal << m_debugExport << m_splash << m_tablesInMemory << m_codeBufferSize
       << m_reserved16 << m_exportDay << m_exportMonth << m_exportYear << m_reserved20
       << m_triggerLimitMode << m_fileVersion;
}

void CDocumentStreamTail::Read(CArchive& ar)
{
    int32_t count = 0;
    ar >> count;
    // Drops an earlier path, so reading into a used object does not append to it.
    m_presetManagerPath.clear();
    for (int32_t i = 0; i < count; ++i)
    {
        int32_t position = 0;
        ar >> position;
        m_presetManagerPath.push_back(position);
    }
    ar >> m_red >> m_green >> m_blue;
}

void CDocumentStreamTail::Write(CArchive& ar) const
{
    // The cast fixes the count at 32 bits, as Read expects, whatever the width of size_t. A path
    // of 2, 0 is written as 2, 2, 0 and an empty one as a single 0.
    ar << static_cast<int32_t>(m_presetManagerPath.size());
    for (int32_t position : m_presetManagerPath)
        ar << position;
    ar << m_red << m_green << m_blue;
}

uint32_t CDocumentStreamTail::GetBackgroundColour() const
{
    // The stream holds no alpha, so it is filled in as opaque: 0x33, 0x66 and 0x99 give
    // 0xFF336699.
    return 0xFF000000u | (static_cast<uint32_t>(m_red) << 16) | (static_cast<uint32_t>(m_green) << 8) | m_blue;
}
