// Dialog templates: the layout and controls of every dialog, as data.
//
// The templates are text files (format in src/resources/dialogs/README.md)
// built into the program as resources under ":/dialogs/".  They are read once,
// at the first use of any dialog.  Positions and sizes are in dialog units:
// a horizontal unit is a quarter of the dialog font's average character width
// and a vertical unit an eighth of its height.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class ControlKind {
    Button,        // push button (flag default: the default push button)
    Toggle,        // push-like button that stays in or out
    Check,         // check box (flags: 3state, left)
    Radio,         // radio button (flag group: starts a new group)
    Edit,          // edit field (flags: digits, readonly, center, right, multiline, password)
    Static,        // text (flags: sunken, center, right)
    Group,         // group box
    Spin,          // up-down arrows (flags: buddy=<id>, horz, range=<min>,<max>)
    Slider,        // track bar (flags: range=, line=, page=, tick=, ticks, vert)
    DropList,      // drop-down list, no edit field (flag sort)
    SimpleCombo,   // edit field over a list that is always open (flag sort)
    DropCombo,     // drop-down combo box with an edit field (flag sort)
    List,          // list box (flags: sort, extended, multiple)
    Picture,       // picture: the text names an image file of the dialogs folder
};

struct ControlTemplate {
    ControlKind kind = ControlKind::Static;
    int id = -1;            // -1: a control the program never addresses
    std::string text;       // UTF-8 caption (picture: image file name)
    int x = 0, y = 0, width = 0, height = 0;   // dialog units
    // Flags as written (e.g. "default", "sort", "buddy" -> "1060").
    std::map<std::string, std::string> flags;
    int line = 0;           // line of the template file, for messages

    bool Has(const std::string& flag) const { return flags.count(flag) != 0; }
    // The integer value of a flag such as "buddy=1060"; fallback when absent.
    int IntFlag(const std::string& flag, int fallback) const;
    // Two integers of a flag such as "range=1,50".
    bool PairFlag(const std::string& flag, int& first, int& second) const;
};

struct DialogTemplate {
    int id = 0;
    std::string title;      // UTF-8
    int width = 0, height = 0;   // dialog units
    int fontPoints = 8;
    std::string fontFace = "MS Sans Serif";
    std::vector<ControlTemplate> controls;   // in tab order
    std::string source;     // file the template came from
    int twin = 0;           // the other language's template (0: none declared)

    const ControlTemplate* Find(int controlId) const;
};

// Parses the text of one template file.  On success appends its templates
// to out and returns true; otherwise error holds "<source>:<line>: <reason>"
// and out is unchanged.
bool ParseDialogTemplates(std::string_view text, const std::string& source,
                          std::vector<DialogTemplate>& out, std::string& error);

// The template of a resource id (nullptr when none).  Reads the built-in
// files on first use.
const DialogTemplate* FindDialogTemplate(int resourceId);
// Problems met while reading the built-in files (empty when all were read).
const std::vector<std::string>& DialogTemplateErrors();
// Adds templates from text at run time (tests); a template with an id that
// exists replaces it.  False with error on a malformed text.
bool AddDialogTemplates(std::string_view text, const std::string& source, std::string& error);

// Ids of every known template, in increasing order.
std::vector<int> DialogTemplateIds();

// True when the two templates are twins: the same addressed control ids with
// the same kinds.  why tells the first difference.
bool DialogTemplatesAreTwins(int firstId, int secondId, std::string* why = nullptr);

}  // namespace platform
