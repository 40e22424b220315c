/*
 * Turns a line-based text format into dialog templates and keeps them in a registry by id. The
 * built-in .dlg resources are loaded on the first registry access, and further templates can be
 * added from text at run time. Each line is split into tokens, checked and stored in the dialog
 * that is currently open, and a text with an error contributes no templates. One mutex guards the
 * registry, and lookups hand out shared pointers to constant templates.
 */
#include "platform/dialog_template.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>

// The templates are compiled into this static library; its resource
// initialiser must be called by name, or the linker would leave it out.
static void InitDialogTemplateResources()
{
    Q_INIT_RESOURCE(dialog_templates);
}

namespace platform {

// The fallback applies only when the flag is absent. A flag stored without a value holds an empty
// text, which atoi turns into 0.
int ControlTemplate::IntFlag(const std::string& flag, int fallback) const
{
    auto it = flags.find(flag);
    if (it == flags.end())
        return fallback;
    return std::atoi(it->second.c_str());
}

// Splits a value at its first comma, so "0,100" gives 0 and 100. When the flag is absent or has no
// comma, the two outputs keep what they held.
bool ControlTemplate::PairFlag(const std::string& flag, int& first, int& second) const
{
    auto it = flags.find(flag);
    if (it == flags.end())
        return false;
    const std::string& v = it->second;
    std::size_t comma = v.find(',');
    if (comma == std::string::npos)
        return false;
    first = std::atoi(v.substr(0, comma).c_str());
    second = std::atoi(v.substr(comma + 1).c_str());
    return true;
}

const ControlTemplate* DialogTemplate::Find(int controlId) const
{
    // Controls written with "-" share the id -1 and can't be addressed, so a negative id must find
    // nothing instead of the first of them.
    if (controlId < 0)
        return nullptr;
    for (const ControlTemplate& c : controls)
        if (c.id == controlId)
            return &c;
    return nullptr;
}

namespace {

// The quoted mark separates a text from a word with the same characters. It also lets an empty
// text "" exist as a token, while an unquoted word has at least one character.
struct Token {
    std::string text;
    bool quoted = false;
};

// Splits one line into words and quoted texts.  False with reason on an
// unterminated text or an unknown escape.
bool Tokenize(std::string_view line, std::vector<Token>& tokens, std::string& reason)
{
    // The caller reuses one vector for all lines, so the tokens of the previous line must go
    // first.
    tokens.clear();
    std::size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        // A carriage return counts as a blank, so files with CRLF line ends read the same as those
        // with LF.
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        Token t;
        if (c == '"') {
            t.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char d = line[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                // A backslash takes the next character with it, so an escaped quote does not end
                // the text: "a\"b" yields a"b. Outside quotes a backslash is an ordinary
                // character.
                if (d == '\\') {
                    if (i >= line.size()) {
                        reason = "a text ends in a backslash";
                        return false;
                    }
                    char e = line[i++];
                    if (e == '"' || e == '\\')
                        t.text += e;
                    else if (e == 'n')
                        t.text += '\n';
                    else {
                        reason = std::string("unknown escape \\") + e + " in a text";
                        return false;
                    }
                } else {
                    t.text += d;
                }
            }
            if (!closed) {
                reason = "a text has no closing quote";
                return false;
            }
            // Texts must be set apart by a blank; without this test, "OK"10 would pass as two
            // tokens.
            if (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
                reason = "a text is followed by characters without a blank";
                return false;
            }
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
                if (line[i] == '"') {
                    reason = "a quote inside a word";
                    return false;
                }
                t.text += line[i++];
            }
        }
        tokens.push_back(std::move(t));
    }
    return true;
}

// Accepts a whole decimal number only: "12x" fails because strtol stops before the end of the
// string. The limit of one billion either way fits a 32-bit int, so the cast keeps the value. The
// output is written only on success.
bool ParseInt(const std::string& s, int& value)
{
    if (s.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    if (end == s.c_str() || *end != '\0' || errno != 0 || v < -1000000000L || v > 1000000000L)
        return false;
    value = static_cast<int>(v);
    return true;
}

// Describes one control keyword and the flags it accepts. ParseFlag checks against the two sets,
// so a flag missing from them is refused for that kind.
struct KindInfo {
    const char* word;
    ControlKind kind;
    std::set<std::string> words;     // flags without a value
    std::set<std::string> values;    // flags with a value
};

// The table drives both the keyword lookup and the flag checks, so a new control kind or flag
// needs its entry here before a template can use it.
const std::vector<KindInfo>& Kinds()
{
    static const std::vector<KindInfo> kinds = {
        {"button", ControlKind::Button, {"default"}, {}},
        {"toggle", ControlKind::Toggle, {}, {}},
        {"check", ControlKind::Check, {"3state", "left"}, {}},
        {"radio", ControlKind::Radio, {"group", "left"}, {}},
        {"edit", ControlKind::Edit,
         {"digits", "readonly", "center", "right", "multiline", "password", "vscroll", "hscroll",
          "autohscroll", "border"},
         {}},
        {"static", ControlKind::Static, {"sunken", "center", "right", "noprefix", "border"}, {}},
        {"group", ControlKind::Group, {}, {}},
        {"spin", ControlKind::Spin, {"horz"}, {"buddy", "range"}},
        {"slider", ControlKind::Slider, {"ticks", "vert"}, {"range", "line", "page", "tick"}},
        {"droplist", ControlKind::DropList, {"sort", "vscroll"}, {}},
        {"simplecombo", ControlKind::SimpleCombo, {"sort", "vscroll", "autohscroll"}, {}},
        {"dropcombo", ControlKind::DropCombo, {"sort", "vscroll", "autohscroll"}, {}},
        {"list", ControlKind::List, {"sort", "extended", "multiple", "vscroll", "hscroll", "border", "notify"}, {}},
        {"picture", ControlKind::Picture, {"border"}, {}},
    };
    return kinds;
}

// Stores one flag of a control. Everything is kept as text: "range=0,100" becomes flags["range"] =
// "0,100", to be read later by PairFlag, and a flag without a value is stored as an empty text. If
// a flag is repeated, the last one wins.
bool ParseFlag(const KindInfo& info, const std::string& word, ControlTemplate& c, std::string& reason)
{
    std::size_t eq = word.find('=');
    if (eq == std::string::npos) {
        // "disabled" and "hidden" are accepted for each kind, so they don't appear in the table.
        if (word == "disabled" || word == "hidden" || info.words.count(word)) {
            c.flags[word] = "";
            return true;
        }
        reason = "unknown flag \"" + word + "\" for a " + info.word;
        return false;
    }
    std::string name = word.substr(0, eq);
    std::string value = word.substr(eq + 1);
    if (!info.values.count(name)) {
        reason = "unknown flag \"" + name + "\" for a " + info.word;
        return false;
    }
    // Range is the one flag that takes a pair, and its numbers may be negative; the other flags
    // with values take a single number from 0 up.
    if (name == "range") {
        std::size_t comma = value.find(',');
        int a = 0, b = 0;
        if (comma == std::string::npos || !ParseInt(value.substr(0, comma), a) ||
            !ParseInt(value.substr(comma + 1), b)) {
            reason = "flag range needs two whole numbers, as range=0,100";
            return false;
        }
    } else {
        int v = 0;
        if (!ParseInt(value, v) || v < 0) {
            reason = "flag " + name + " needs a whole number that is not negative";
            return false;
        }
    }
    c.flags[name] = value;
    return true;
}

}  // namespace

// Reads a whole text in one pass, holding the open dialog in current until its "end". Finished
// dialogs collect in parsed and are appended to out only after the final checks, so a failure
// leaves out as it was. On failure, error holds the source, the line and the reason.
bool ParseDialogTemplates(std::string_view text, const std::string& source,
                          std::vector<DialogTemplate>& out, std::string& error)
{
    std::vector<DialogTemplate> parsed;
    std::unique_ptr<DialogTemplate> current;
    std::set<int> fileIds;
    std::set<int> controlIds;
    int lineNo = 0;
    int openLine = 0;
    std::size_t pos = 0;
    std::vector<Token> tok;
    // Reads lineNo at the time of the call, so a check made after the main loop must first set
    // lineNo to the line it wants to report.
    auto fail = [&](const std::string& reason) {
        error = source + ":" + std::to_string(lineNo) + ": " + reason;
        return false;
    };
    // A UTF-8 byte-order mark at the start is skipped.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        pos = 3;
    while (pos <= text.size()) {
        std::size_t nl = text.find('\n', pos);
        std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        // Moving one past the end is what stops the loop on a last line without a newline. For
        // "a\nb", of size 3, pos goes 0, 2, 4, and both lines are read.
        pos = (nl == std::string_view::npos) ? text.size() + 1 : nl + 1;
        ++lineNo;
        std::string reason;
        if (!Tokenize(line, tok, reason))
            return fail(reason);
        // The quoted test comes first, so a line that starts with the text "#" is not taken for a
        // comment; it reaches the keyword error below.
        if (tok.empty() || (!tok[0].quoted && tok[0].text[0] == '#'))
            continue;
        if (tok[0].quoted)
            return fail("a line must start with a keyword");
        const std::string& word = tok[0].text;
        if (word == "dialog") {
            if (current)
                return fail("dialog " + std::to_string(current->id) + " (line " +
                            std::to_string(openLine) + ") has no \"end\" before the next dialog");
            if (tok.size() != 5)
                return fail("expected: dialog <id> <width> <height> \"<title>\"");
            auto d = std::make_unique<DialogTemplate>();
            if (!ParseInt(tok[1].text, d->id) || tok[1].quoted || d->id <= 0)
                return fail("the dialog id must be a positive whole number");
            if (!ParseInt(tok[2].text, d->width) || !ParseInt(tok[3].text, d->height) ||
                tok[2].quoted || tok[3].quoted || d->width <= 0 || d->height <= 0)
                return fail("the dialog size must be two positive whole numbers");
            if (!tok[4].quoted)
                return fail("the dialog title must be a text in quotes");
            d->title = tok[4].text;
            d->source = source;
            // Covers repeats within one text, which fail the whole text. The same id in two
            // sources is settled later by AddParsed.
            if (!fileIds.insert(d->id).second)
                return fail("dialog " + std::to_string(d->id) + " appears twice");
            current = std::move(d);
            // Control ids need to be unique only inside their dialog, so the set starts empty for
            // each one.
            controlIds.clear();
            openLine = lineNo;
            continue;
        }
        if (word == "end") {
            if (!current)
                return fail("\"end\" without a dialog");
            if (tok.size() != 1)
                return fail("\"end\" stands alone on its line");
            parsed.push_back(std::move(*current));
            current.reset();
            continue;
        }
        if (!current)
            return fail("\"" + word + "\" outside a dialog");
        // Only the form of the twin id is checked here, since the other dialog may come later or
        // from another source.
        if (word == "twin") {
            if (tok.size() != 2 || tok[1].quoted || !ParseInt(tok[1].text, current->twin) ||
                current->twin <= 0 || current->twin == current->id)
                return fail("expected: twin <id of the other language's dialog>");
            continue;
        }
        if (word == "font") {
            if (tok.size() != 3 || !tok[2].quoted || !ParseInt(tok[1].text, current->fontPoints) ||
                current->fontPoints <= 0)
                return fail("expected: font <points> \"<face>\"");
            current->fontFace = tok[2].text;
            continue;
        }
        const KindInfo* info = nullptr;
        for (const KindInfo& k : Kinds())
            if (word == k.word)
                info = &k;
        if (!info)
            return fail("unknown control kind \"" + word + "\"");
        // Seven tokens are the minimum: kind, id, text and four numbers. In spin 5 "" 10 20 8 12
        // buddy=4 they are tokens 0 to 6, and the flags start at token 7.
        if (tok.size() < 7)
            return fail(std::string("expected: ") + info->word +
                        " <id or -> \"<text>\" <x> <y> <width> <height> [flags]");
        ControlTemplate c;
        c.kind = info->kind;
        c.line = lineNo;
        if (tok[1].quoted)
            return fail("the control id must be a whole number or -");
        if (tok[1].text == "-") {
            c.id = -1;
        } else if (!ParseInt(tok[1].text, c.id) || c.id < 0) {
            return fail("the control id must be a whole number that is not negative, or -");
        }
        // Controls without an id are left out of the duplicate check, so a dialog may hold several
        // of them.
        if (c.id >= 0 && !controlIds.insert(c.id).second)
            return fail("control id " + std::to_string(c.id) + " appears twice in dialog " +
                        std::to_string(current->id));
        if (!tok[2].quoted)
            return fail("the control text must be in quotes (\"\" for none)");
        c.text = tok[2].text;
        int* box[4] = {&c.x, &c.y, &c.width, &c.height};
        for (int k = 0; k < 4; ++k)
            if (tok[3 + k].quoted || !ParseInt(tok[3 + k].text, *box[k]))
                return fail("position and size must be four whole numbers");
        // Zero sizes are allowed, and x and y may be negative.
        if (c.width < 0 || c.height < 0)
            return fail("a control size must not be negative");
        for (std::size_t k = 7; k < tok.size(); ++k) {
            if (tok[k].quoted)
                return fail("a flag must not be in quotes");
            if (!ParseFlag(*info, tok[k].text, c, reason))
                return fail(reason);
        }
        // For a picture, the text field carries the image file name, so it can't be left empty.
        if (c.kind == ControlKind::Picture && c.text.empty())
            return fail("a picture needs the name of its image file");
        current->controls.push_back(std::move(c));
    }
    // The text ended inside a dialog. The error points to the line that opened it, which helps
    // more than the last line of the text.
    if (current) {
        lineNo = openLine;
        return fail("dialog " + std::to_string(current->id) + " has no \"end\"");
    }
    // Buddies must name a control of their dialog.
    for (const DialogTemplate& d : parsed)
        for (const ControlTemplate& c : d.controls)
            if (c.kind == ControlKind::Spin && c.Has("buddy")) {
                int b = c.IntFlag("buddy", -1);
                if (!d.Find(b) || b == c.id) {
                    lineNo = c.line;
                    return fail("the buddy " + std::to_string(b) + " of spin " + std::to_string(c.id) +
                                " is not a control of dialog " + std::to_string(d.id));
                }
            }
    for (DialogTemplate& d : parsed)
        out.push_back(std::move(d));
    return true;
}

namespace {

// The mutex guards all the other members. Templates are shared and constant, so a holder can go on
// using one after the registry has replaced it.
struct Registry {
    std::mutex mutex;
    bool loaded = false;
    std::map<int, std::shared_ptr<const DialogTemplate>> templates;
    std::vector<std::string> errors;
};

Registry& TheRegistry()
{
    static Registry r;
    return r;
}

// Adds parsed templates; ids already known from another file are refused.
void AddParsed(Registry& r, std::vector<DialogTemplate>& parsed, bool replace)
{
    for (DialogTemplate& d : parsed) {
        auto it = r.templates.find(d.id);
        if (it != r.templates.end() && !replace) {
            r.errors.push_back(d.source + ": dialog " + std::to_string(d.id) + " is already defined in " +
                               it->second->source);
            std::fprintf(stderr, "dialog templates: %s\n", r.errors.back().c_str());
            continue;
        }
        r.templates[d.id] = std::make_shared<const DialogTemplate>(std::move(d));
    }
}

// The caller must hold the mutex, which is not recursive, so this must not call the public
// functions that lock it.
void LoadBuiltIn(Registry& r)
{
    if (r.loaded)
        return;
    // Set before the work starts, so loading happens once: files that fail are not tried again,
    // and their errors are not recorded twice.
    r.loaded = true;
    // Must run before the directory is listed, since the resource files are not there until they
    // are registered.
    InitDialogTemplateResources();
    QDir dir(QStringLiteral(":/dialogs"));
    // Sorting by name fixes the load order, and with it which file keeps an id that two of them
    // define.
    const QStringList files = dir.entryList({QStringLiteral("*.dlg")}, QDir::Files, QDir::Name);
    for (const QString& name : files) {
        QFile f(dir.filePath(name));
        std::string source = name.toStdString();
        if (!f.open(QIODevice::ReadOnly)) {
            r.errors.push_back(source + ": cannot be read");
            continue;
        }
        QByteArray bytes = f.readAll();
        std::vector<DialogTemplate> parsed;
        std::string error;
        // A file with an error is left out whole, and the loop goes on with the next one.
        if (!ParseDialogTemplates(std::string_view(bytes.constData(), bytes.size()), source, parsed, error)) {
            r.errors.push_back(error);
            std::fprintf(stderr, "dialog templates: %s\n", error.c_str());
            continue;
        }
        AddParsed(r, parsed, false);
    }
}

}  // namespace

// Loads the built-in templates if needed and returns null for an unknown id. The returned pointer
// keeps the template alive after the lock is released.
std::shared_ptr<const DialogTemplate> SharedDialogTemplate(int resourceId)
{
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    LoadBuiltIn(r);
    auto it = r.templates.find(resourceId);
    return it == r.templates.end() ? nullptr : it->second;
}

// The temporary shared pointer ends with this call, so the plain pointer relies on the registry's
// own reference. It is valid until AddDialogTemplates replaces that id; use SharedDialogTemplate
// to hold a template longer.
const DialogTemplate* FindDialogTemplate(int resourceId)
{
    return SharedDialogTemplate(resourceId).get();
}

const std::vector<std::string>& DialogTemplateErrors()
{
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    LoadBuiltIn(r);
    return r.errors;
}

// Adds the dialogs of a text, replacing any that have the same id. Parsing comes before the lock,
// so a text with an error changes nothing in the registry.
bool AddDialogTemplates(std::string_view text, const std::string& source, std::string& error)
{
    std::vector<DialogTemplate> parsed;
    if (!ParseDialogTemplates(text, source, parsed, error))
        return false;
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // The built-in files must be in place first. Loaded afterwards, a built-in dialog with the
    // same id would be refused as a duplicate instead of being replaced.
    LoadBuiltIn(r);
    AddParsed(r, parsed, true);
    return true;
}

// The ids come out in ascending order, because the map is sorted by key.
std::vector<int> DialogTemplateIds()
{
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    LoadBuiltIn(r);
    std::vector<int> ids;
    for (const auto& kv : r.templates)
        ids.push_back(kv.first);
    return ids;
}

bool DialogTemplateExists(int resourceId)
{
    return SharedDialogTemplate(resourceId) != nullptr;
}

// Compares only ids and kinds of the addressed controls, in any order; texts, positions and flags
// may differ. It stops at the first difference and describes it in why, which may be null.
bool DialogTemplatesAreTwins(int firstId, int secondId, std::string* why)
{
    // The shared pointers keep both templates alive during the comparison, which runs without the
    // registry lock.
    auto a = SharedDialogTemplate(firstId);
    auto b = SharedDialogTemplate(secondId);
    auto say = [&](const std::string& s) {
        if (why)
            *why = s;
        return false;
    };
    if (!a)
        return say("no dialog " + std::to_string(firstId));
    if (!b)
        return say("no dialog " + std::to_string(secondId));
    for (const ControlTemplate& c : a->controls) {
        if (c.id < 0)
            continue;
        const ControlTemplate* o = b->Find(c.id);
        if (!o)
            return say("control " + std::to_string(c.id) + " of dialog " + std::to_string(firstId) +
                       " is missing in dialog " + std::to_string(secondId));
        if (o->kind != c.kind)
            return say("control " + std::to_string(c.id) + " has another kind in dialog " +
                       std::to_string(secondId));
    }
    // The reverse direction needs only a presence test, since the first loop has already compared
    // the kinds of all ids the two dialogs share.
    for (const ControlTemplate& c : b->controls)
        if (c.id >= 0 && !a->Find(c.id))
            return say("control " + std::to_string(c.id) + " of dialog " + std::to_string(secondId) +
                       " is missing in dialog " + std::to_string(firstId));
    // Clears a message left from an earlier call, so an empty why goes with a result of true.
    if (why)
        why->clear();
    return true;
}

}  // namespace platform
