#pragma once
// Why a file could not be written, as the system said it, for the person:
// the reasons met in a person's folders in the program's language, any
// other in the system's words.
#include <QString>

// The reason of the call that just failed, from its errno.
QString system_write_reason(int code);
