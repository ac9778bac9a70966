// A program file that includes the facts' home and copies them: a picture's name and a
// size inside its messages. The comment may tell of altitude.jpg and 8192.
#include "base/world.h"

const char* const kFault = "its side may be at most 8192";
const char* const kName = "altitude.jpg";
const char* const kFine = "a scale from 1 to 4";  // "8192" in a comment is no copy
