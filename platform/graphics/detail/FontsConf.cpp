// The text of platform/graphics/fonts.conf, compiled in so that the
// library needs no file at run time. Keep it identical to that file: a test
// compares the two.
#include "platform/graphics/detail/FontSetup.h"

namespace gfx::detail
{

// Supplies the font configuration as one constant string of fontconfig XML. The pointer refers to
// a string literal, so it stays valid for the whole run and must not be freed or written to.
// Fontconfig applies the match rules in file order, and an assign edit replaces the family value
// that its test matched, so later rules see the new name. A request for Verdana thus becomes
// DejaVu Sans, Liberation Sans, then gains sans-serif at the end. A family with no rule, say Foo,
// ends as Foo, Liberation Sans, DejaVu Sans, sans-serif, because prefer inserts its names before
// the generic one.
const char* FontsConfText()
{
    // The XML declaration has to be the very first characters of a document, so the text starts
    // right behind the opening parenthesis, with no line break between. In a raw string quotes and
    // backslashes stand for themselves, so the XML needs no escaping; only the closing delimiter
    // sequence may not occur in it. An eq test compares the whole name apart from blanks, so the
    // rule for Arial leaves Arial Narrow and Arial Black to their own rules. The catch-all rule
    // for families without a generic must stay behind the named ones, since it looks at the names
    // they have assigned.
    return R"FONTSCONF(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<!--
  The drawing layer's own font configuration (loaded into a private
  fontconfig configuration at first use, not the desktop's): the families
  that schematics name resolve to free fonts with the same metrics, so that
  text measures the same on every machine. Arial and Courier New map to
  Liberation Sans and Liberation Mono; other known families to the nearest
  free font; unknown families to Liberation Sans.
  The text is compiled into the library (detail/FontsConf.cpp); a test
  checks that both copies agree.
-->
<fontconfig>
  <dir>/usr/share/fonts</dir>
  <dir>/usr/local/share/fonts</dir>
  <dir prefix="xdg">fonts</dir>
  <cachedir>/var/cache/fontconfig</cachedir>
  <cachedir prefix="xdg">fontconfig</cachedir>

  <!-- Families with metric-compatible free fonts. -->
  <match target="pattern">
    <test name="family" compare="eq" ignore-blanks="true"><string>Arial</string></test>
    <edit name="family" mode="assign" binding="strong"><string>Liberation Sans</string></edit>
  </match>
  <match target="pattern">
    <test name="family" compare="eq" ignore-blanks="true"><string>Helvetica</string></test>
    <edit name="family" mode="assign" binding="strong"><string>Liberation Sans</string></edit>
  </match>
  <match target="pattern">
    <test name="family" compare="eq" ignore-blanks="true"><string>Arial Narrow</string></test>
    <edit name="family" mode="assign" binding="strong"><string>Liberation Sans Narrow</string></edit>
  </match>
  <match target="pattern">
    <test name="family" compare="eq" ignore-blanks="true"><string>Times New Roman</string></test>
    <edit name="family" mode="assign" binding="strong"><string>Liberation Serif</string></edit>
  </match>
  <match target="pattern">
    <test name="family" compare="eq" ignore-blanks="true"><string>Times</string></test>
    <edit name="family" mode="assign" binding="strong"><string>Liberation Serif</string></edit>
  </match>
  <match target="pattern">
    <test name="family" compare="eq" ignore-blanks="true"><string>Courier New</string></test>
    <edit name="family" mode="assign" binding="strong"><string>Liberation Mono</string></edit>
  </match>
  <match target="pattern">
    <test name="family" compare="eq" ignore-blanks="true"><string>Courier</string></test>
    <edit name="family" mode="assign" binding="strong"><string>Liberation Mono</string></edit>
  </match>

  <!-- Families without a metric twin: the nearest free design. -->
  <match target="pattern">
    <test name="family" compare="eq" ignore-blanks="true"><string>Arial Black</string></test>
    <edit name="family" mode="assign" binding="strong"><string>DejaVu Sans</string><string>Liberation Sans</string></edit>
    <edit name="weight" mode="assign" binding="strong"><const>bold</const></edit>
  </match>
  <match target="pattern">
    <test name="family" compare="eq" ignore-blanks="true"><string>Verdana</string></test>
    <edit name="family" mode="assign" binding="strong"><string>DejaVu Sans</string><string>Liberation Sans</string></edit>
  </match>
  <match target="pattern">
    <test name="family" compare="eq" ignore-blanks="true"><string>Tahoma</string></test>
    <edit name="family" mode="assign" binding="strong"><string>DejaVu Sans Condensed</string><string>DejaVu Sans</string><string>Liberation Sans</string></edit>
  </match>
  <match target="pattern">
    <test name="family" compare="eq" ignore-blanks="true"><string>Segoe UI</string></test>
    <edit name="family" mode="assign" binding="strong"><string>Liberation Sans</string></edit>
  </match>
  <match target="pattern">
    <test name="family" compare="eq" ignore-blanks="true"><string>MS Sans Serif</string></test>
    <edit name="family" mode="assign" binding="strong"><string>Liberation Sans</string></edit>
  </match>
  <match target="pattern">
    <test name="family" compare="eq" ignore-blanks="true"><string>Microsoft Sans Serif</string></test>
    <edit name="family" mode="assign" binding="strong"><string>Liberation Sans</string></edit>
  </match>
  <match target="pattern">
    <test name="family" compare="eq" ignore-blanks="true"><string>Trebuchet MS</string></test>
    <edit name="family" mode="assign" binding="strong"><string>Liberation Sans</string></edit>
  </match>
  <match target="pattern">
    <test name="family" compare="eq" ignore-blanks="true"><string>Calibri</string></test>
    <edit name="family" mode="assign" binding="strong"><string>Carlito</string><string>Liberation Sans</string></edit>
  </match>
  <match target="pattern">
    <test name="family" compare="eq" ignore-blanks="true"><string>Georgia</string></test>
    <edit name="family" mode="assign" binding="strong"><string>Liberation Serif</string></edit>
  </match>
  <match target="pattern">
    <test name="family" compare="eq" ignore-blanks="true"><string>Cambria</string></test>
    <edit name="family" mode="assign" binding="strong"><string>Caladea</string><string>Liberation Serif</string></edit>
  </match>
  <match target="pattern">
    <test name="family" compare="eq" ignore-blanks="true"><string>Consolas</string></test>
    <edit name="family" mode="assign" binding="strong"><string>Liberation Mono</string></edit>
  </match>
  <match target="pattern">
    <test name="family" compare="eq" ignore-blanks="true"><string>Lucida Console</string></test>
    <edit name="family" mode="assign" binding="strong"><string>Liberation Mono</string></edit>
  </match>
  <match target="pattern">
    <test name="family" compare="eq" ignore-blanks="true"><string>Fixedsys</string></test>
    <edit name="family" mode="assign" binding="strong"><string>Liberation Mono</string></edit>
  </match>
  <match target="pattern">
    <test name="family" compare="eq" ignore-blanks="true"><string>Terminal</string></test>
    <edit name="family" mode="assign" binding="strong"><string>Liberation Mono</string></edit>
  </match>

  <!-- A family that names no generic gets sans-serif last, so that unknown
       families fall back to it. -->
  <match target="pattern">
    <test qual="all" name="family" compare="not_eq"><string>sans-serif</string></test>
    <test qual="all" name="family" compare="not_eq"><string>serif</string></test>
    <test qual="all" name="family" compare="not_eq"><string>monospace</string></test>
    <edit name="family" mode="append_last"><string>sans-serif</string></edit>
  </match>
  <alias binding="strong">
    <family>sans-serif</family>
    <prefer><family>Liberation Sans</family><family>DejaVu Sans</family></prefer>
  </alias>
  <alias binding="strong">
    <family>serif</family>
    <prefer><family>Liberation Serif</family><family>DejaVu Serif</family></prefer>
  </alias>
  <alias binding="strong">
    <family>monospace</family>
    <prefer><family>Liberation Mono</family><family>DejaVu Sans Mono</family></prefer>
  </alias>
</fontconfig>
)FONTSCONF";
}

} // namespace gfx::detail
