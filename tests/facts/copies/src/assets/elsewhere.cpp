// A program file that does not include the facts' home: its numbers are its own, but a
// picture's name is still a copy.
const char* const kClock = "a clock reading from 0 to 4294967295";
const char* const kName = "skyd.jpg";
