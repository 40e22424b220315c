// The help viewer: shows a page of a compiled help file (.chm) in a help
// window.  The windows run in a process of their own, one for each help file
// (help_window.h); the program never waits for it.
//
// Addresses have the form
//   mk:@MSITStore:<full path of the .chm>::/<path inside>#<anchor>
// or "mk:@MSITStore:<full path of the .chm>" alone (the file's start page).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/graphics.h"

namespace platform {

struct HelpAddress {
    std::string file;    // full path of the .chm
    std::string page;    // path inside, starting with "/"; empty: start page
    std::string anchor;  // without "#"; may be empty
};
// Splits an address; false when it does not have the form above.
bool ParseHelpAddress(const std::string& address, HelpAddress& parsed);

// Reads a page of a .chm file (page empty: its start page).  On success
// `content` holds the page's bytes and `resolvedPage` its path inside the
// file; on failure `error` holds a message for the user (in English).
bool ReadHelpPage(const std::string& file, const std::string& page, std::string& content,
                  std::string& resolvedPage, std::string& error);

// True when a help window lays out the page (its bytes as the help file
// holds them) as it stands: not cut, and not refused, for what the layout of
// one page may take.
bool HelpPageLaidOutWhole(const std::string& bytes);

// Opens the address in a help window and returns at once (callable from any
// thread).  The viewer of the address's help file shows it: the running one,
// or one started for it.  A missing file or page gives a message box instead,
// and so does a page whose layout costs the viewer more than 2 s of its own
// processor time (it ends), a viewer silent for a minute whose main thread
// did no work in it (it is ended: stopped, or held by a display or a disk; a
// viewer that worked is given another minute) and one that ends before it
// shows the page; the same holds for a link followed in a help window.
// Several help windows can be open.
void OpenHelpViewer(const std::string& address);

// Tests: waits until every help request made so far is shown, refused or
// given up; and the viewer processes now running.
void WaitForHelpViewers();
std::vector<std::int64_t> HelpViewerProcessIds();

// Drops the help requests queued and not yet shown: they open nothing (the
// program reset, so that a request of one test never reaches the next).
void DropQueuedHelpRequests();

// Tests: while a hook is set, OpenHelpViewer hands the address to it (on the
// caller's thread) and opens nothing.  An empty function removes it.
using HelpViewerHook = std::function<void(const std::string& address)>;
void SetHelpViewerHook(HelpViewerHook hook);

// Tests: the silence, in ms, after which the program looks at whether a
// viewer works (0: the minute).
void SetHelpViewerSilence(int ms);

// Tests: the silence of every viewer with a page still to show is up now, as
// when its time has passed on the clock (on the user-interface thread).
void EndHelpViewerSilencesNow();

// Tests: the viewer executable started in place of the one beside the
// program (empty: that one).
void SetHelpViewerProgram(const std::string& path);

// The help windows now open, the text of the newest one (both after
// WaitForHelpViewers), and closing them all with their viewers (tests; the
// viewers also end with the program).
int HelpWindowCount();
std::string LastHelpWindowText();
void CloseHelpWindows();

// Tests: the page area of the newest help window as drawn (empty when none
// is open), and a click on its first link to href (false when the page shows
// no such link).
CanvasImage GrabLastHelpWindow();
bool ClickHelpLink(const std::string& href);

// Tests: where the newest help window stands: shown, in front of the modal
// dialog that is up (taking input while the dialog stays open: no modal
// dialog of the viewer's own process holds it back; on X11 also stacked above
// the program's dialog as its transient) and wholly inside the screen's free
// area; Page Down pressed in it as the keyboard sends it (true when the page
// moved); and Esc pressed in it as the keyboard sends it.
struct HelpWindowPlace {
    bool shown = false;
    bool inFrontOfModalDialog = false;
    bool insideScreen = false;
};
HelpWindowPlace NewestHelpWindowPlace();
bool ScrollNewestHelpWindowAsUser();
void PressEscapeInNewestHelpWindow();

}  // namespace platform
