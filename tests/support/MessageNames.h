// The names of the message service's styles and answers, for naming and
// printing parametrised cases: "MB_YESNO | MB_ICONQUESTION" and "IDYES" in
// place of 36 and 6. The service itself never prints them.
#pragma once
#include "platform/ui/MessageService.h"
#include "support/CaseNames.h"

#include <string>

// The button set and the icon by their constants' names, " | " between; a
// part no constant names keeps its number ("MB_TYPE5 | MB_ICONERROR").
inline std::string MessageStyleName(unsigned style)
{
    static const EnumName s_sets[] =
    {
        ENUMERATOR_NAME(MB_OK), ENUMERATOR_NAME(MB_OKCANCEL), ENUMERATOR_NAME(MB_YESNOCANCEL),
        ENUMERATOR_NAME(MB_YESNO),
    };
    static const EnumName s_icons[] =
    {
        ENUMERATOR_NAME(MB_ICONERROR), ENUMERATOR_NAME(MB_ICONQUESTION), ENUMERATOR_NAME(MB_ICONWARNING),
        ENUMERATOR_NAME(MB_ICONINFORMATION),
    };
    std::string name = NameInTable(s_sets, style & MB_TYPEMASK, "MB_TYPE");
    if ((style & MB_ICONMASK) != 0)
        name += " | " + NameInTable(s_icons, style & MB_ICONMASK, "MB_ICON");
    if ((style & ~(MB_TYPEMASK | MB_ICONMASK)) != 0)
        name += " | " + std::to_string(style & ~(MB_TYPEMASK | MB_ICONMASK));
    return name;
}

// The button an answer stands for; 0 (no box could be shown) is "ID0".
inline std::string MessageAnswerName(int answer)
{
    static const EnumName s_answers[] =
    {
        ENUMERATOR_NAME(IDOK), ENUMERATOR_NAME(IDCANCEL), ENUMERATOR_NAME(IDYES), ENUMERATOR_NAME(IDNO),
    };
    return NameInTable(s_answers, answer, "ID");
}
