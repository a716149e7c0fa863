// Opening a URL or a document with the desktop's default handler (GIO's
// choice for its scheme or file type). The target is handed over as one
// argument; no shell runs.
#pragma once
#include <string>

// True when text begins with a URI scheme of two letters or more ("C:" is a
// drive, not a scheme).
bool HasUriScheme(const std::string& text);

// target: a URI with a scheme ("https://...", "mailto:..."), or a POSIX
// path of a document, which is turned into a file URI. False, with a reason,
// when nothing handles it or the handler does not start. Any thread.
bool OpenWithDefaultHandler(const std::string& target, std::string* pError);
