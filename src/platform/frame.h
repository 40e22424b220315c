// The application frame: one main window with a menu bar, a status bar and
// an area of numbered child windows (units).  Each child window shows its own
// off-screen canvas (graphics.h); drawing goes to the active window.
//
// Every routine here may be called from any thread: the ones that touch
// widgets run on the user-interface thread (RunOnUiThread) and return when
// done.  Without a frame (tests, tools) child windows still exist as canvases,
// so everything that draws works headless.
//
// Texts are UTF-8.
#pragma once

#include <cstdint>

#include <functional>
#include <string>
#include <vector>

#include "platform/graphics.h"

namespace platform {

// ---- The frame window ------------------------------------------------------

// Creates the main window (menu bar, status bar, child-window area) and
// installs the screen message boxes.  The window is not shown yet, so the
// menu bar can be built first.  Safe to call twice.
void StartFrame(const std::string& title);
// Shows the frame window (maximised when MaximiseFrame was called before).
void ShowFrame();
bool FrameExists();
// Closes every child window and the frame; ends waits in progress.  Tests
// call it to start again from nothing.
void CloseFrame();
void SetFrameTitle(const std::string& title);

// What closing the frame does.  NoPrompt: the frame closes at once, without
// asking the user (also when EndProgram is called).
enum class ExitBehaviour { NoPrompt, Prompt };
void SetExitBehaviour(ExitBehaviour behaviour);
// Ends the program: closes the frame and leaves the event loop with the code.
// Callable from any thread.
void EndProgram(int exitCode = 0);
// When set, the frame's close button calls this routine instead of closing
// (the program then ends itself through EndProgram).
void SetCloseRequestHandler(std::function<void()> handler);
// A picture of the whole frame window as it shows now (menu bar, child
// windows, status bar); empty without a frame.
CanvasImage GrabFrameWindow();
// A box on the screen, in screen pixels.
struct FrameBox {
    int left = 0, top = 0, width = 0, height = 0;
};
// The frame's normal (not maximised) place: its box with the window
// system's frame around it, as far as the free area of its screen (without
// panels) holds it, moved into that area where it would reach past it.
FrameBox FittedFrameBox(const FrameBox& outer, const FrameBox& free);
// The frame's box with its window frame as it stands, and the free area of
// its screen (tests); false without a frame.
bool InspectFrameOnScreen(FrameBox& outer, FrameBox& free);
// Closes the frame as its own close button does (tests): the close request
// handler runs when one is set.  True when the frame closed at once.
bool RequestFrameClose();
// Lets the window system carry out the changes of size and state asked of
// the frame and its child windows (a maximise is done by the window manager,
// some time after it was asked for) and returns when WindowLayoutSettled says
// so.  Returns at once without a frame.
void WaitForWindowLayout();

// What the start-up wait has seen of the frame so far.
struct WindowLayoutSeen {
    std::int64_t elapsedMs = 0;  // since the wait began
    std::int64_t steadyMs = 0;   // since the child-window area last changed size
    bool shown = false;          // the frame is on the screen (exposed)
    bool maximiseAsked = false;  // the frame was asked to be maximised
    bool fillsScreen = false;    // its outer edges meet the screen's free area
    bool windowManager = true;   // a window manager runs, which does the maximise
};
// The end of the wait: after 3 s at most; otherwise once the child-window
// area has kept its size for 200 ms and either the frame was not to be
// maximised, it fills the screen, or no window manager runs that would
// maximise it (then it is enough that the frame is shown).
bool WindowLayoutSettled(const WindowLayoutSeen& seen);

// ---- Child windows -------------------------------------------------------

// Default pixel size of a child window whose size was not configured (and of
// every canvas when there is no frame).
constexpr int DefaultWindowWidth = 800;
constexpr int DefaultWindowHeight = 600;

// Opens child window `unit` with a title (an open window only gets the
// title).  The new window becomes the active and the focused window.
// Returns false for a unit below 1.
bool OpenChildWindow(int unit, const std::string& title);
void CloseChildWindow(int unit);
bool ChildWindowExists(int unit);
// Whether the user may close a child window (its close button, the close
// item of its window menu, Ctrl+F4).  A window that may not be closed shows
// no close button and refuses the close; one that may is closed and removed
// as by CloseChildWindow, and the code that draws into it opens it again.
// Every window may be closed until this is called for it.
void SetWindowClosable(int unit, bool closable);
// Closes a child window as the user would (tests); true when it closed.
bool RequestChildWindowClose(int unit);
// Pixel size of the part of a child window that shows its canvas (the
// canvas itself without a frame); false when there is no such window.
bool GetWindowClientSize(int unit, int& width, int& height);
// Units of the open child windows, in ascending order.
std::vector<int> ChildWindowUnits();

// The active window receives the drawing of the calling thread: each thread
// has its own (a worker that never chose one draws into the user-interface
// thread's), and with it its own colour, viewport, position and font in every
// window.  SetActiveWindow with a number that has no window changes nothing
// and returns false.  GetActiveWindow gives -1 when no window is open.
bool SetActiveWindow(int unit);
int GetActiveWindow();
// The window with the keyboard focus (the one the user last clicked).
bool SetFocusWindow(int unit);
int GetFocusWindow();

void MaximiseFrame();
void MaximiseWindow(int unit);

// Window configuration.  -1 in a field of a request means "the largest the
// frame can give" (the size of the child-window area).  The canvas takes the
// pixel size; the title is cut at 80 characters.
struct WindowConfig {
    int pixelWidth = -1;
    int pixelHeight = -1;
    int textColumns = -1;
    int textRows = -1;
    int colours = -1;
    int bitsPerPixel = -1;
    int fontSize = -1;
    std::string title;
};
// Reads the configuration of `unit`; false when there is no such window.
bool GetWindowConfig(int unit, WindowConfig& config);
// Applies a request; -1 fields take the largest value.  When a value cannot
// be met (a size out of range) it returns false with `config` adjusted to
// what the frame can give; applying the adjusted request again succeeds.
bool SetWindowConfig(int unit, WindowConfig& config);
void SetWindowTitle(int unit, const std::string& title);
// Shows what was drawn into a window's canvas at once, without letting any
// user input in: a long run on the user-interface thread calls it so that its
// status lines and progress bar are seen while it computes.  At most one
// paint every 50 ms; does nothing off the user-interface thread (the queued
// repaint of the canvas covers that).
void RepaintWindowNow(int unit);
std::string GetWindowTitle(int unit);

// ---- Status bar and About box -------------------------------------------

// The status-bar messages the frame shows by itself.  MouseWait is shown
// while WaitForMouse waits, KeyWait while WaitForKey waits.
enum class StatusBarKind { Ready, MouseWait, KeyWait, Running, Finished };
void SetStatusBarMessage(StatusBarKind kind, const std::string& text);
// Shows a text in the status bar at once.
void ShowStatusBarText(const std::string& text);
std::string StatusBarText();

// The About box text; "\r" separates its lines.
void SetAboutText(const std::string& text);
std::string AboutText();

// ---- Menus ---------------------------------------------------------------

// Item flags, combined with |.
enum MenuFlags : unsigned {
    MenuEnabled = 1u,
    MenuGreyed = 2u,
    MenuChecked = 4u,
    MenuUnchecked = 8u,
    MenuSeparator = 16u,
};
// The routine of an item gets the item's check state when it is chosen.
// It runs on the user-interface thread.
using MenuCallback = std::function<void(bool checked)>;

// Appends an item to menu `menu` (1 = leftmost).  The first append to a menu
// creates it on the menu bar with the caption as its title (slot 0); later
// appends add items at slots 1, 2, ...  (separators count).  "&" marks the
// access key.  Returns false for a menu number below 1.
bool AppendMenuItem(int menu, unsigned flags, const std::string& caption, MenuCallback callback);
// Changes an item: MenuEnabled or MenuGreyed, MenuChecked or MenuUnchecked.
// Slot 0 is the menu title.  A slot without an item: false, no effect.
bool ModifyMenuItem(int menu, int slot, unsigned flags);

struct MenuItemState {
    bool exists = false;
    bool separator = false;
    bool enabled = false;
    bool checked = false;
    std::string caption;
};
MenuItemState GetMenuItemState(int menu, int slot);
// Number of slots of a menu, title included (0 when the menu does not exist).
int MenuSlotCount(int menu);
// Chooses an item as the user would (tests): runs its routine on the
// user-interface thread with the check state.  False when the slot has no
// item, is a separator or is greyed.
bool ChooseMenuItem(int menu, int slot);

// Makes `menu` the window-list menu: it lists the open child windows below
// its own items; choosing one brings that window to the front.
void SetWindowListMenu(int menu);

// Built-in commands, usable as menu routines or called from code.
void WinCascade(bool checked);       // cascade the child windows
void WinTile(bool checked);          // tile the child windows
void WinSizeToFit(bool checked);     // the focused window shows its whole canvas
void WinFullScreen(bool checked);    // frame full screen on / off (toggles)
void WinSelectGraphics(bool checked);  // select the whole picture of the focused window
void WinCopy(bool checked);          // copy the focused window's picture to the clipboard
void WinAbout(bool checked);         // the About box
void WinNothing(bool checked);       // does nothing (menu titles, separators)
bool IsFullScreen();

// ---- Mouse and key waits -------------------------------------------------

enum MouseEvents : unsigned {
    MouseLeftDown = 1u,
    MouseLeftUp = 2u,
    MouseLeftDoubleClick = 4u,
    MouseRightDown = 8u,
    MouseRightUp = 16u,
    MouseRightDoubleClick = 32u,
    MouseMove = 64u,
};
struct MouseEvent {
    int unit = -1;        // window the event happened in; -1: the wait ended
    unsigned event = 0;   // one of MouseEvents; 0 when the wait ended
    int x = 0;            // canvas pixel position
    int y = 0;
};
// Waits for one of `events` in any child window.  On the user-interface
// thread it runs a nested event loop; on another thread it sleeps on a
// condition.  Never a busy wait.  Returns with unit -1 when the frame closes
// or CancelWaits is called.
MouseEvent WaitForMouse(unsigned events);
// Waits for a key typed in a child window; returns its character code (the
// Unicode code point), or -1 when the wait was cancelled.  Keys typed while
// no key wait runs are kept (up to 32, oldest first) and the next waits take
// them at once.  A key without a character counts as two: 0, then the low
// byte of its key code.
int WaitForKey();
// The codes a key typed into a child window gives the key waits: its
// character; for a key without one (an arrow, a function key) two codes, 0
// and the low byte of its toolkit key code (0 where that would read as Esc);
// none for a modifier alone.
std::vector<int> TypedKeyCodes(int key, int character);
// Whether a typed key is kept for the next WaitForKey.
bool KeyWaiting();
// Ends every wait in progress and drops the kept keys.
void CancelWaits();
// Hands an event to the waits as if the user made it (tests).
void PostMouseEvent(int unit, unsigned event, int x, int y);
void PostKey(int key);
// Tests: called on the waiting thread each time a key wait begins that finds
// no key typed ahead, once the wait is registered and before it blocks; a
// PostKey or CancelWaits made from it ends that wait.  A test plays the user
// at every wait so, with no thread of its own racing the program.  An empty
// function removes it.
using KeyWaitHook = std::function<void()>;
void SetKeyWaitHook(KeyWaitHook hook);

}  // namespace platform
