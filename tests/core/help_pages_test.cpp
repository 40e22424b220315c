// The help pages name the program's own menus and controls.  Every
// "Menu > Item" path written in a page of either language is a menu item of
// the menu bar in that language, with the caption the menu shows; every
// control named in a page, in bold or between guillemets, is a caption (or
// a dialog title) of a dialog template of that language.  The pages are read
// from the help sources, so a page naming a missing item fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dialog_template.h"
#include "resources/menu_captions.h"

namespace {

#if defined(BOAT_HELP_SOURCE_DIR)

// Help languages: the folder name and whether the Russian captions apply.
struct HelpLanguage {
    const char* folder;
    bool russian;
};
constexpr HelpLanguage kLanguages[] = {{"en", false}, {"ru", true}};

// A caption as the user reads it: the access-key "&" dropped ("&&" is one
// "&"), a trailing "..." dropped, blanks and line breaks run together.
std::string ShownCaption(const std::string& caption)
{
    std::string shown;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&' && i + 1 < caption.size() && caption[i + 1] != '&')
            continue;
        if (caption[i] == '&')
            ++i;
        if (caption.compare(i, 2, "\\n") == 0) {
            shown += ' ';
            ++i;
            continue;
        }
        shown += caption[i] == '\n' ? ' ' : caption[i];
    }
    while (shown.size() >= 3 && shown.compare(shown.size() - 3, 3, "...") == 0)
        shown.erase(shown.size() - 3);
    std::string single;
    for (char c : shown)
        if (!(c == ' ' && (single.empty() || single.back() == ' ')))
            single += c;
    while (!single.empty() && single.back() == ' ')
        single.pop_back();
    return single;
}

// The code point that starts at text[at], and its length in bytes.
char32_t CodePointAt(const std::string& text, std::size_t at, std::size_t& length)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
    const unsigned char lead = byte(0);
    length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (at + length > text.size()) {
        length = 1;
        return lead;
    }
    if (length == 1)
        return lead;
    char32_t c = lead & (0xFF >> (length + 1));
    for (std::size_t k = 1; k < length; ++k)
        c = (c << 6) | (byte(k) & 0x3F);
    return c;
}

// Letters and digits of the pages' two alphabets: a caption found in the
// text must not be a piece of a longer word.
bool IsWordCharacter(char32_t c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           (c >= 0x400 && c <= 0x4FF);
}

bool WordEndsBefore(const std::string& text, std::size_t at)
{
    if (at == 0)
        return true;
    std::size_t start = at - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
        --start;
    std::size_t length = 0;
    return !IsWordCharacter(CodePointAt(text, start, length));
}

bool WordStartsAt(const std::string& text, std::size_t at)
{
    std::size_t length = 0;
    return at >= text.size() || !IsWordCharacter(CodePointAt(text, at, length));
}

std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The entities the pages write for the characters the checks look at.
std::string DecodedEntities(std::string text)
{
    static const std::pair<const char*, const char*> kEntities[] = {
        {"&gt;", ">"},        {"&#62;", ">"},      {"&#x3e;", ">"},     {"&#x3E;", ">"},
        {"&rarr;", ">"},      {"\xE2\x86\x92", ">"}, {"&rsaquo;", ">"},  {"\xE2\x80\xBA", ">"},
        {"&lt;", "<"},        {"&nbsp;", " "},     {"&laquo;", "\xC2\xAB"}, {"&raquo;", "\xC2\xBB"},
        {"&quot;", "\""},     {"&ndash;", "-"},    {"&minus;", "-"},    {"&rsquo;", "'"},
        {"&deg;", "\xC2\xB0"}, {"&amp;", "&"},
    };
    for (const auto& [entity, character] : kEntities)
        text = Replaced(text, entity, character);
    return text;
}

// The text a reader sees: the tags dropped (a picture's alt text kept),
// the entities decoded, blanks and line breaks run together.
std::string ReadableText(const std::string& html)
{
    std::string text;
    const std::regex alt(R"re(\balt="([^"]*)")re");
    for (std::size_t at = 0; at < html.size();) {
        if (html[at] != '<') {
            text += html[at++];
            continue;
        }
        const std::size_t close = html.find('>', at);
        const std::string tag = html.substr(at, close == std::string::npos ? std::string::npos : close - at + 1);
        std::smatch m;
        text += ' ';
        if (std::regex_search(tag, m, alt))
            text += m[1].str() + ' ';
        at = close == std::string::npos ? html.size() : close + 1;
    }
    text = DecodedEntities(text);
    std::string single;
    for (char c : text) {
        const char d = (c == '\n' || c == '\r' || c == '\t') ? ' ' : c;
        if (!(d == ' ' && !single.empty() && single.back() == ' '))
            single += d;
    }
    return single;
}

// Some 70 bytes of the text around a place, cut between whole characters.
std::string Excerpt(const std::string& text, std::size_t from, std::size_t bytes)
{
    const auto continuation = [&](std::size_t at) {
        return at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
    };
    while (from > 0 && continuation(from))
        --from;
    std::size_t to = std::min(text.size(), from + bytes);
    while (continuation(to))
        ++to;
    return text.substr(from, to - from);
}

struct Menu {
    std::string title;
    std::vector<std::string> items;
};

std::vector<Menu> MenusOfLanguage(bool russian)
{
    std::vector<Menu> menus;
    for (int m = 1; m <= resources::kMenuCount; ++m) {
        Menu menu;
        for (int slot = 0; slot < resources::MenuUsedSlots(m); ++slot) {
            const resources::MenuCaption& c = resources::MenuCaptions[m][slot];
            const std::string shown = ShownCaption(russian ? c.ru : c.en);
            if (slot == 0)
                menu.title = shown;
            else if (!shown.empty())
                menu.items.push_back(shown);
        }
        menus.push_back(menu);
    }
    return menus;
}

// What the path check found in one text: the paths whose item the menu has,
// and a line for each path that names a menu or an item the menu bar lacks.
struct PathCheck {
    std::vector<std::string> found;
    std::vector<std::string> wrong;
};

// A path is a menu title, " > " and the start of an item caption, whole
// words each.  The longest title and item that fit are taken, so "Prop" of
// "Tests > Prop Correction" is not read as a menu.
PathCheck CheckMenuPaths(const std::string& text, const std::vector<Menu>& menus)
{
    PathCheck check;
    for (std::size_t sep = text.find(" > "); sep != std::string::npos; sep = text.find(" > ", sep + 1)) {
        const std::string context = Excerpt(text, sep > 30 ? sep - 30 : 0, 70);
        const Menu* menu = nullptr;
        for (const Menu& m : menus) {
            if (sep >= m.title.size() && text.compare(sep - m.title.size(), m.title.size(), m.title) == 0 &&
                WordEndsBefore(text, sep - m.title.size()) && (menu == nullptr || m.title.size() > menu->title.size()))
                menu = &m;
        }
        if (menu == nullptr) {
            check.wrong.push_back("no menu of that caption before \">\": ..." + context + "...");
            continue;
        }
        const std::size_t start = sep + 3;
        const std::string* item = nullptr;
        for (const std::string& i : menu->items) {
            if (text.compare(start, i.size(), i) == 0 && WordStartsAt(text, start + i.size()) &&
                (item == nullptr || i.size() > item->size()))
                item = &i;
        }
        if (item == nullptr)
            check.wrong.push_back("no such item of " + menu->title + ": ..." + context + "...");
        else
            check.found.push_back(menu->title + " > " + *item);
    }
    return check;
}

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The pages of one language, by their path under the help source folder.
std::map<std::string, std::string> PagesOfLanguage(const std::string& folder)
{
    std::map<std::string, std::string> pages;
    const std::filesystem::path root = std::filesystem::path(BOAT_HELP_SOURCE_DIR) / folder;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.is_regular_file() && entry.path().extension() == ".htm")
            pages[std::filesystem::relative(entry.path(), BOAT_HELP_SOURCE_DIR).generic_string()] =
                ReadFile(entry.path());
    }
    return pages;
}

std::string Lines(const std::vector<std::string>& lines)
{
    std::string all;
    for (const std::string& s : lines)
        all += s + "\n";
    return all;
}

// The check itself on written cases, so that it can neither pass by finding
// nothing nor refuse a path the menu bar has.
TEST(HelpPages, ThePathCheckTellsMenuItemsFromMissingOnes)
{
    const struct {
        const char* html;
        bool russian;
        int found;
        int wrong;
    } cases[] = {
        {"<p>Run Calc &gt; Drag, then Calc &gt; Working Points.</p>", false, 2, 0},
        {"<p>Calc &gt; Drives sets the number of motors</p>", false, 0, 1},
        {"<p>Calc &gt; Dragging</p>", false, 0, 1},
        {"<p>Project\n&gt; Save keeps it; Tests &gt; Prop Correction fits.</p>", false, 2, 0},
        {"<img src=\"x.png\" alt=\"Results &gt; Thrustline Drag\">", false, 1, 0},
        {"<p>Window &gt; Save Image, Hull &gt; Save As</p>", false, 2, 0},
        {"<p>Tests &gt; Select/Edit</p>", false, 1, 0},
        {"<p>Calcs &gt; Drag</p>", false, 0, 1},
        {"<p>Check_&lt;key&gt;.txt</p>", false, 0, 0},
        {"<p>Расчёт &gt; Сопротивление, Корпус &gt; Параметры</p>", true, 2, 0},
        {"<p>Корпус &gt; Данные редактирует</p>", true, 0, 1},
        {"<p>Расчёт &gt; Приводы</p>", true, 0, 1},
        {"<p>Hull &gt; Data</p>", true, 0, 1},
        {"<p>&laquo;Замеры &gt; Выбрать/Править&raquo;</p>", true, 1, 0},
    };
    for (const auto& c : cases) {
        const PathCheck check = CheckMenuPaths(ReadableText(c.html), MenusOfLanguage(c.russian));
        EXPECT_EQ(static_cast<int>(check.found.size()), c.found) << c.html << "\n" << Lines(check.found);
        EXPECT_EQ(static_cast<int>(check.wrong.size()), c.wrong) << c.html << "\n" << Lines(check.wrong);
    }
}

TEST(HelpPages, EveryMenuPathOfAPageIsAMenuItemOfItsLanguage)
{
    for (const HelpLanguage& language : kLanguages) {
        const std::vector<Menu> menus = MenusOfLanguage(language.russian);
        int paths = 0;
        const auto pages = PagesOfLanguage(language.folder);
        ASSERT_GE(pages.size(), 15u) << language.folder;
        for (const auto& [name, html] : pages) {
            const PathCheck check = CheckMenuPaths(ReadableText(html), menus);
            paths += static_cast<int>(check.found.size());
            EXPECT_TRUE(check.wrong.empty()) << name << ":\n" << Lines(check.wrong);
        }
        // The pages lead the reader through the menus a score of times.
        EXPECT_GE(paths, 15) << language.folder;
    }
}

bool HasCyrillic(const std::string& s)
{
    for (std::size_t at = 0, length = 0; at < s.size(); at += length) {
        const char32_t c = CodePointAt(s, at, length);
        if (c >= 0x400 && c <= 0x4FF)
            return true;
    }
    return false;
}

bool HasLatinLetter(const std::string& s)
{
    for (char c : s)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
            return true;
    return false;
}

// A template is Russian when its title is, or, for an untitled chart
// dialog, when most of its worded captions are (an English template may
// keep a Russian word, and both languages write "P/D" and "FS").
bool IsRussianTemplate(const platform::DialogTemplate& t)
{
    if (!t.title.empty())
        return HasCyrillic(t.title);
    int russian = 0, english = 0;
    for (const platform::ControlTemplate& c : t.controls) {
        if (c.kind == platform::ControlKind::Picture)
            continue;
        if (HasCyrillic(c.text))
            ++russian;
        else if (HasLatinLetter(c.text))
            ++english;
    }
    return russian > english;
}

// The captions of every control and the titles of the dialog templates of
// one language.
std::set<std::string> DialogCaptions(bool russian)
{
    std::set<std::string> captions;
    for (int id : platform::DialogTemplateIds()) {
        const platform::DialogTemplate* t = platform::FindDialogTemplate(id);
        if (t == nullptr || IsRussianTemplate(*t) != russian)
            continue;
        captions.insert(ShownCaption(t->title));
        for (const platform::ControlTemplate& c : t->controls)
            if (c.kind != platform::ControlKind::Picture && c.kind != platform::ControlKind::Edit)
                captions.insert(ShownCaption(c.text));
    }
    return captions;
}

// The names a page sets in bold, and in the English pages between
// guillemets: the pages write a control or a dialog that way.  The
// Russian pages set messages between guillemets too (they are the Russian
// quotation marks), so there only the bold names are controls.
std::vector<std::string> NamedControls(const std::string& html, bool russian)
{
    std::vector<std::string> names;
    const std::string text = DecodedEntities(html);
    // Guillemets are two bytes each in UTF-8; the name between them is taken
    // up to the first closing one.
    const std::regex named("<b>([^<]*)</b>|\xC2\xAB([^<]*?)\xC2\xBB");
    for (std::sregex_iterator it(text.begin(), text.end(), named), end; it != end; ++it) {
        if ((*it)[1].matched)
            names.push_back(ShownCaption((*it)[1].str()));
        else if (!russian)
            names.push_back(ShownCaption((*it)[2].str()));
    }
    return names;
}

// The control check on written names: the caption of the language passes,
// a shortened one or the other language's does not, and Russian guillemets
// (messages as often as controls) are left to the reader.
TEST(HelpPages, TheControlCheckTellsCaptionsFromOtherWords)
{
    const std::set<std::string> english = DialogCaptions(false);
    const std::set<std::string> russian = DialogCaptions(true);
    const struct {
        const char* html;
        bool russian;
        std::vector<bool> known;
    } cases[] = {
        {"<b>Consider porpoising</b> and &laquo;Current, km/h&raquo;", false, {true, true}},
        {"<b>Porpoising</b>, &laquo;Current&raquo;, <b>Change view</b>", false, {false, false, true}},
        {"<b>Сменить вид</b>", false, {false}},
        {"<b>Сменить вид</b>, <b>Сброс</b>, &laquo;Нет рабочей точки&raquo;", true, {true, false}},
        {"<b>&amp;Apply</b>", false, {true}},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> names = NamedControls(c.html, c.russian);
        ASSERT_EQ(names.size(), c.known.size()) << c.html;
        for (std::size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ((c.russian ? russian : english).count(names[i]) == 1, c.known[i]) << c.html << ": " << names[i];
    }
}

TEST(HelpPages, EveryControlNamedInAPageIsACaptionOfItsLanguage)
{
    for (const HelpLanguage& language : kLanguages) {
        // A menu command is written as its path, never in bold: "Stop > Now",
        // not the menu "Stop".
        const std::set<std::string> captions = DialogCaptions(language.russian);
        ASSERT_GE(captions.size(), 200u) << language.folder;
        int named = 0;
        std::vector<std::string> missing;
        for (const auto& [name, html] : PagesOfLanguage(language.folder)) {
            for (const std::string& control : NamedControls(html, language.russian)) {
                ++named;
                if (captions.count(control) == 0)
                    missing.push_back(name + ": \"" + control + "\"");
            }
        }
        EXPECT_TRUE(missing.empty()) << Lines(missing);
        EXPECT_GE(named, 25) << language.folder;
    }
}

// The option dialogs of the Results charts (English, Russian template),
// whose "?" opens the Results charts page.
struct ChartDialog {
    const char* chart;
    int english, russian;
};
constexpr ChartDialog kChartDialogs[] = {
    {"Flow Model", 203, 204},       {"Thrustline Drag", 180, 142}, {"Working Points", 243, 242},
    {"Payload Chart", 182, 143},    {"Slip", 184, 144},            {"Prop Chart", 220, 219},
    {"Performance Chart", 179, 147}, {"Prop Efficiency", 181, 148}, {"Trim", 235, 233},
    {"Prop curves", 232, 231},
};

std::set<std::string> CaptionsOf(int id)
{
    std::set<std::string> captions;
    if (const platform::DialogTemplate* t = platform::FindDialogTemplate(id))
        for (const platform::ControlTemplate& c : t->controls)
            captions.insert(ShownCaption(c.text));
    return captions;
}

// The names a page sets off for the reader: in bold, between guillemets or
// between double quotes.
std::set<std::string> SetOffNames(const std::string& html)
{
    std::set<std::string> names;
    const std::string text = DecodedEntities(html);
    const std::regex named("<b>([^<]*)</b>|\xC2\xAB([^<]*?)\xC2\xBB|\"([^\"<>]*)\"");
    for (std::sregex_iterator it(text.begin(), text.end(), named), end; it != end; ++it)
        for (int k = 1; k <= 3; ++k)
            if ((*it)[k].matched)
                names.insert(ShownCaption((*it)[k].str()));
    return names;
}

// What the Results charts page says of every chart dialog before the first
// chart's section holds for each of them, and the page names the button
// that closes each dialog in the dialog's own word.
TEST(HelpPages, TheResultsChartsPageNamesTheButtonsEachChartDialogHas)
{
    for (const HelpLanguage& language : kLanguages) {
        const std::string page = std::string(language.folder) + "/HTML_" + language.folder + "/menu/graph.htm";
        const auto pages = PagesOfLanguage(language.folder);
        ASSERT_EQ(pages.count(page), 1u) << page;
        const std::string& html = pages.at(page);
        const std::string opening = html.substr(0, html.find("<h2"));
        const std::vector<std::string> common = NamedControls(opening, language.russian);
        EXPECT_FALSE(common.empty()) << page;
        const std::set<std::string> named = SetOffNames(html);
        for (const ChartDialog& chart : kChartDialogs) {
            const int id = language.russian ? chart.russian : chart.english;
            const platform::DialogTemplate* t = platform::FindDialogTemplate(id);
            ASSERT_NE(t, nullptr) << id;
            const std::set<std::string> captions = CaptionsOf(id);
            for (const std::string& name : common)
                EXPECT_EQ(captions.count(name), 1u) << page << ": \"" << name << "\" is said of every chart dialog; "
                                                    << chart.chart << " (" << id << ") has no such control";
            for (const platform::ControlTemplate& c : t->controls) {
                if (c.id == 2) {
                    EXPECT_EQ(named.count(ShownCaption(c.text)), 1u)
                        << page << ": the " << chart.chart << " dialog (" << id << ") closes with \""
                        << ShownCaption(c.text) << "\", which the page does not name";
                }
            }
        }
    }
}

// Prop > Add makes every prop it appends the selected one, so the command
// leaves the last prop added selected, whatever was selected before: the Add
// props page says so in both languages, and not that only a first prop is
// selected when none was.
TEST(HelpPages, TheAddPropsPageSaysTheLastAddedPropIsTheSelectedOne)
{
    const struct {
        const char* page;
        const char* says;
        const char* saysNot;
    } cases[] = {
        {"en/HTML_en/Dialog/addprop.htm", "the last prop added is the selected one", "the first added"},
        {"ru/HTML_ru/Dialog/addprop.htm", "выбранным остаётся последний добавленный", "первый добавленный"},
    };
    for (const auto& c : cases) {
        const std::string text = DecodedEntities(ReadFile(std::filesystem::path(BOAT_HELP_SOURCE_DIR) / c.page));
        // Line breaks of the source read as blanks.
        std::string flowing;
        for (const char ch : text)
            if (!((ch == '\n' || ch == ' ') && !flowing.empty() && flowing.back() == ' '))
                flowing += ch == '\n' ? ' ' : ch;
        ASSERT_FALSE(flowing.empty()) << c.page;
        EXPECT_NE(flowing.find(c.says), std::string::npos) << c.page;
        EXPECT_EQ(flowing.find(c.saysNot), std::string::npos) << c.page;
    }
}

#else

TEST(HelpPages, SkippedWithoutTheHelpSources)
{
    GTEST_SKIP() << "the help source folder is not known to this build";
}

#endif

}  // namespace
