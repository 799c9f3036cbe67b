#pragma once
// Code page 437 on a local UTF-8 terminal. The caller's line always carries
// CP437 bytes; only a local session on a terminal whose locale is UTF-8 sees
// them translated.

#include <string>
#include <string_view>

#include "host/dos_path.h"

namespace korvan::doorkit {

// Appends `bytes` to `out` with every byte of 128 or more turned into the
// UTF-8 form of its CP437 character. Bytes below 128 (text, escape
// sequences) pass unchanged.
void AppendCp437AsUtf8(std::string_view bytes, std::string& out);

// True when the locale's character set is UTF-8: the first of LC_ALL,
// LC_CTYPE and LANG that is set and not empty names UTF-8.
bool LocaleIsUtf8(const EnvLookup& env);

}  // namespace korvan::doorkit
