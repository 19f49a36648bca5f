/*
 * Keeps one value per thread: a tool_stuck noted after tool_failed is dropped until
 * clear_tag_failure resets it.
 */
#include "kiv/metadata/tag_failure.h"

namespace kiv {

namespace {

thread_local tag_failure noted = tag_failure::none;

} // namespace

tag_failure last_tag_failure()
{
    return noted;
}

void clear_tag_failure()
{
    noted = tag_failure::none;
}

void note_tag_failure(tag_failure why)
{
    if (noted == tag_failure::none)
        noted = why;
}

} // namespace kiv
