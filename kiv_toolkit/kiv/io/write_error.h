#pragma once
// Why the last save of a picture on this thread failed, as the system said it:
// the file writers note the errno of the call that failed (opening, writing,
// flushing or closing the file), so that a caller can tell a full disk from a
// folder it may not write into. A save clears it as it starts.
namespace kiv {

// The errno of the first failed call since the last clear on this thread; 0
// when none failed (or the save failed for a reason of its own).
int last_write_error();
void clear_write_error();
// Notes code unless a failure was noted already (the first is the cause, the
// later ones its consequences); 0 notes nothing.
void note_write_error(int code);

} // namespace kiv
