// Small commands of the frame: Reference > Help, Stop > Now, Window > Save
// Image and Window > Clear All Windows.
#pragma once

namespace app {

// Opens help at its start page.
void HelpCommand(bool checked);
// Ends a long run: clears RunFlag and OkFlag and waits 100 ms.
void StopNow(bool checked);
// Saves the picture of the focused window as a bitmap in Pictures.
void SaveImageCommand(bool checked);
// Clears the child windows 11..23 and rewrites the selection summary.
void ClearAllWindows(bool checked);

}  // namespace app
