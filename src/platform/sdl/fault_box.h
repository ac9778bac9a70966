// The box that tells why the viewer cannot start, drawn by the program itself: where the
// X server has none of the core fonts that SDL's own message box is drawn with (a fresh
// machine before xfonts-base), that box cannot be made, and without this one the user
// who started the viewer from a menu would see nothing at all.
//
// Called by SdlPlatform::ShowStartupFault when SDL's message box fails, with SDL's video
// already started. Shows `text` (lines split at '\n', each character of more than one
// byte drawn as '?') in a plain window titled "Dunmarrow" with an OK button, in a small
// bitmap font of the program's own, and returns once the user dismisses it: the OK
// button, Return, Escape or Space, or a close request. Returns false, showing nothing,
// when no window can be made.
#pragma once

#include <string>

namespace dunmarrow {

bool ShowFaultBoxWithOwnFont(const std::string& text);

}  // namespace dunmarrow
