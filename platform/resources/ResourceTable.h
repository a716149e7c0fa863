// The row type of the table that the build generates from resources/.
// Only Resources.cpp and the generated table include this.
#pragma once

struct CEmbeddedResourceRow
{
    const char* type;               // folder name under resources/, e.g. "MODULE"
    unsigned id;                    // leading number of the file name
    const unsigned char* begin;
    const unsigned char* end;
};

extern const CEmbeddedResourceRow g_embeddedResources[];   // ends with a null type
