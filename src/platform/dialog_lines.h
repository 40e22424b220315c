// List boxes whose lines are made when they are read.
//
// A list of tens of thousands of lines need not be written line by line
// before it is shown: SetListLines gives the list its number of lines and a
// routine that makes line k (1-based).  The window asks for the lines it
// shows (a screenful, as the user scrolls), and every read of the program
// (Text(id, k), the selected line as text) asks for that one line.  The
// routine is called on the user-interface thread, whenever a line is read,
// so it must give the same text for a line as long as the list is set so:
// a change of what the lines say is told to the dialog by setting the
// source again.
//
// Setting the source clears the selection, as setting the number of items
// does.  The lines given otherwise afterwards (DlgNumItems, item k,
// DlgAddString) replace the source: the list then holds those lines only.
// A line asked for outside 1..count is empty.  A scripted run's record of
// the closed dialog (dialog_script.h) keeps the source: its lines are made
// when read, from what the source reads then.
#pragma once

#include <functional>
#include <string>

namespace platform {

class Dialog;

using ListLineSource = std::function<std::string(int line)>;

// Only a list box without the sorted style takes a source (its order is
// the source's); false, and the dialog unchanged, for any other control,
// a negative count or an empty routine.
bool SetListLines(Dialog& dialog, int controlId, int count, ListLineSource source);

}  // namespace platform
