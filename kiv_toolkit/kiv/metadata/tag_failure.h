#pragma once
// Why the last tag write on this thread did not put its tags in the file, so
// that a caller whose picture was written whole can say what is missing and
// why: the tool refused the tags, the tool failed (it could not start, or it
// ended during the write), or it stopped answering (it was found stuck, or
// had been found stuck earlier and is given up on).
namespace kiv {

enum class tag_failure { none, refused, tool_failed, tool_stuck };

// The first failure noted since the last clear on this thread.
tag_failure last_tag_failure();
void clear_tag_failure();
// Notes why unless a failure was noted already; none notes nothing.
void note_tag_failure(tag_failure why);

} // namespace kiv
