// Lookup of the resources built into the binary (every file
// resources/<TYPE>/<id>[-note].<ext>). Decoding them (bitmaps, layouts) is
// for their users.
#pragma once
#include <cstddef>
#include <vector>

// Bytes of one resource, valid for the life of the process. data[size] is
// always a NUL byte (not counted), so a text resource reads as a C string.
struct CResourceData
{
    const unsigned char* data;
    size_t size;
};

// Finds a resource by type (compared without regard to ASCII case, as
// resource types are) and numeric id. False, leaving *pOut alone, when there
// is none or an argument is null.
bool FindEmbeddedResource(const char* type, unsigned id, CResourceData* pOut);

struct CResourceEntry
{
    const char* type;               // as the folder is spelt
    unsigned id;
    CResourceData bytes;
};

// Every resource of a type (case-insensitive), or every resource for a null
// type, in build order.
std::vector<CResourceEntry> ListEmbeddedResources(const char* type = nullptr);
