/*
 * Keeps the first error code noted on each thread until that thread clears it.
 */
#include "kiv/io/write_error.h"

namespace kiv {

namespace {

thread_local int noted = 0;

} // namespace

int last_write_error()
{
    return noted;
}

void clear_write_error()
{
    noted = 0;
}

void note_write_error(int code)
{
    if (noted == 0)
        noted = code;
}

} // namespace kiv
