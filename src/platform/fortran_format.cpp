// Edit-descriptor formatting and reading.
//
// Rounding works on the exact decimal expansion of the binary value: the
// digits are produced exactly (std::to_chars, locale-free) well past the
// last kept digit, and the kept digits are rounded half away from zero by
// looking at the first dropped digit.  Scaling by powers of ten in floating
// point would misround values such as 0.125 or 2.5.
#include "platform/fortran_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <system_error>

#include "platform/text.h"

namespace platform {

namespace {

// Exact digits are needed only a little past the rounding position: a binary
// double lies either exactly on a decimal tie or at least ~1e-17 (relative)
// away from it, so 25 extra digits decide the rounding correctly.
constexpr int kGuardDigits = 25;
// FormatF and FormatE answer stars above this bound, FormatFixed clamps to it and the format
// parser refuses it, so buffers sized from the decimals stay small.
constexpr int kMaxDecimals = 100;

// A width of zero or less still gives one star, so a value that cannot be written never turns into
// empty text.
std::string Stars(int width) { return std::string(static_cast<std::size_t>(width > 0 ? width : 1), '*'); }

std::string RightJustify(const std::string& text, int width)
{
    // Width 0 means "as wide as needed". With a positive width a text that does not fit is never
    // cut, since a shortened number would read as another value: "1234" in width 3 gives "***".
    if (width <= 0) return text;
    if (static_cast<int>(text.size()) > width) return Stars(width);
    return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
}

// Adds one to the last digit of a string of decimal digits; returns true when
// the carry ran out of the front (all nines).
bool IncrementDigits(std::string& digits)
{
    // The carry walks from the right and stops at the first digit below nine: "199" becomes "200"
    // and returns false. "99" becomes "00" and returns true, and the caller must then supply the
    // leading 1.
    for (auto i = digits.size(); i-- > 0;) {
        if (digits[i] == '9') {
            digits[i] = '0';
        } else {
            ++digits[i];
            return false;
        }
    }
    return true;
}

// An empty string counts as all zero. FormatF needs this with no decimals, where there are no
// fraction digits to look at.
bool AllZero(const std::string& digits) { return digits.find_first_not_of('0') == std::string::npos; }

// |value| rounded half away from zero to `decimals` places: integer digits
// (no leading zeros, "0" for none) and exactly `decimals` fraction digits.
void FixedDigits(double magnitude, int decimals, std::string& intDigits, std::string& fracDigits)
{
    // A double has at most 309 integer digits, so 330 leaves room for them and the point. The
    // result code of to_chars is not looked at, so this size must not shrink.
    std::string buf(static_cast<std::size_t>(330 + decimals + kGuardDigits), '\0');
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), magnitude, std::chars_format::fixed,
                             decimals + kGuardDigits);
    std::string text(buf.data(), res.ptr);
    const auto point = text.find('.');
    intDigits = text.substr(0, point);
    std::string frac = point == std::string::npos ? std::string() : text.substr(point + 1);
    // This cuts rather than rounds: one digit past the kept ones stays, and it alone decides the
    // direction. For 0.125 with two decimals frac is "125", the last 5 rounds up, and "12" goes on
    // to be incremented.
    frac.resize(static_cast<std::size_t>(decimals + 1), '0');
    const bool up = frac.back() >= '5';
    frac.pop_back();
    fracDigits = frac;
    if (up) {
        // Both parts are incremented as one string so that a carry can cross the point. 9.96 with
        // one decimal gives "99", which turns to "00", gets its leading 1 and is split from the
        // right into "10" and "0".
        std::string all = intDigits + fracDigits;
        if (IncrementDigits(all)) all.insert(all.begin(), '1');
        intDigits = all.substr(0, all.size() - fracDigits.size());
        fracDigits = all.substr(all.size() - fracDigits.size());
    }
    const auto firstNonZero = intDigits.find_first_not_of('0');
    intDigits = firstNonZero == std::string::npos ? "0" : intDigits.substr(firstNonZero);
}

// The text of a value that is not finite, fitted to the width.
std::string NonFinite(double value, int width)
{
    std::string text;
    if (std::isnan(value)) {
        text = "NaN";
    } else {
        const std::string sign = value < 0 ? "-" : "";
        text = sign + "Infinity";
        // The short form is tried only when the long one does not fit: minus infinity in width 8
        // is "-Inf", right-justified. In width 3 even that is too long and RightJustify gives
        // stars.
        if (width > 0 && static_cast<int>(text.size()) > width) text = sign + "Inf";
    }
    return RightJustify(text, width);
}

// Fits sign + body to the width; the optional leading zero of "0.xx" is
// dropped when only that makes it fit.
std::string FitNumber(bool negative, const std::string& body, int width)
{
    const std::string sign = negative ? "-" : "";
    std::string text = sign + body;
    // "-0.50" in width 4 becomes "-.50". The size test keeps "0." (no decimals) from shrinking to
    // a lone point; in width 1 it becomes a star instead.
    if (width > 0 && static_cast<int>(text.size()) > width && body.size() > 2 && body[0] == '0' && body[1] == '.')
        text = sign + body.substr(1);
    return RightJustify(text, width);
}

// A NUL counts as a blank, so a field padded with zero bytes reads like one padded with spaces.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\0'; }

std::string WithoutBlanks(std::string_view field)
{
    // Blanks are dropped inside the field too, not just around it: "1 2" reads as 12.
    std::string out;
    for (char c : field)
        if (!IsBlank(c)) out.push_back(c);
    return out;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// ---------------------------------------------------------------------------
// Formats: a small tree of descriptors.

struct Node {
    enum class Kind { Data, Skip, Slash, Literal, Group };
    Kind kind = Kind::Data;
    char code = 0;       // 'I', 'F', 'E', 'L', 'A' for data descriptors
    // Width 0 asks for as many characters as the value needs when writing. When reading, only A
    // accepts it.
    int width = 0;       // -1: A without a width
    int decimals = 0;
    int repeat = 1;      // repeat count (groups, data descriptors, slashes); X: count of blanks
    std::string text;    // literal
    // Filled for groups only.
    std::vector<Node> children;
};

// A recursive-descent parser over a view of the format text. The nodes copy what they need,
// literals included, so the finished tree does not depend on that text.
class FormatParser {
public:
    explicit FormatParser(std::string_view format) : s_(format) {}

    std::optional<std::vector<Node>> Parse()
    {
        SkipBlanks();
        std::vector<Node> items;
        // The outer parentheses are optional, but once the format opens with one, its partner must
        // end it: "(I5),(F6.2)" is refused because text follows the first closing parenthesis.
        // They make no Group node, which matters when FortranWrite looks for the last top-level
        // group.
        if (Peek() == '(') {
            ++pos_;
            if (!ParseList(items)) return std::nullopt;
            if (Peek() != ')') return std::nullopt;
            ++pos_;
        } else {
            if (!ParseList(items)) return std::nullopt;
        }
        SkipBlanks();
        // Catches what stopped the list early, such as an unmatched closing parenthesis in a
        // format without outer ones.
        if (pos_ != s_.size()) return std::nullopt;
        return items;
    }

private:
    char Peek()
    {
        // Blanks are skipped before each look, so "3 I 5" means the same as "3I5". The '\0' for
        // the end also covers a real NUL in the format, which Parse then refuses because text is
        // left over.
        SkipBlanks();
        return pos_ < s_.size() ? s_[pos_] : '\0';
    }
    void SkipBlanks()
    {
        while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t')) ++pos_;
    }
    // An unsigned number, or -1 when none stands here.
    int Number()
    {
        SkipBlanks();
        if (pos_ >= s_.size() || !IsDigit(s_[pos_])) return -1;
        long long n = 0;
        while (pos_ < s_.size() && IsDigit(s_[pos_])) {
            n = n * 10 + (s_[pos_] - '0');
            // Leaving the loop as soon as the limit is passed also keeps n from overflowing on a
            // long run of digits.
            if (n > 100000) return -2;   // absurd widths and counts are errors
            ++pos_;
        }
        return static_cast<int>(n);
    }

    // Items up to (not including) the closing parenthesis or the end.
    bool ParseList(std::vector<Node>& items)
    {
        while (true) {
            const char c = Peek();
            if (c == '\0' || c == ')') return true;
            // Commas are merely skipped, so they may be missing or doubled. Without one, digits
            // belong to the item before them: "I52X" is I52 followed by one X, not I5 and 2X.
            if (c == ',') {
                ++pos_;
                continue;
            }
            Node node;
            if (!ParseItem(node)) return false;
            items.push_back(std::move(node));
        }
    }

    bool ParseItem(Node& node)
    {
        char c = Peek();
        // Literals are recognised before a count is read, so a counted literal such as 3'ab' falls
        // through to the default case and is refused. To repeat one, put it in a group.
        if (c == '\'' || c == '"') return ParseLiteral(node, c);
        const int count = Number();
        // -1 (no count) passes and becomes 1 below. A written zero is refused, so a node's repeat
        // is at least 1; FortranWrite relies on that for its repeated runs to make progress.
        if (count == -2 || count == 0) return false;
        c = AsciiUpper(Peek());
        if (c == '\0') return false;
        ++pos_;
        switch (c) {
        case '(':
            node.kind = Node::Kind::Group;
            node.repeat = count > 0 ? count : 1;
            if (!ParseList(node.children)) return false;
            if (Peek() != ')') return false;
            ++pos_;
            return true;
        case '/':
            node.kind = Node::Kind::Slash;
            node.repeat = count > 0 ? count : 1;
            return true;
        case 'X':
            node.kind = Node::Kind::Skip;
            node.repeat = count > 0 ? count : 1;
            return true;
        case 'I':
        case 'L':
        case 'A':
        case 'F':
        case 'E': {
            node.kind = Node::Kind::Data;
            node.code = c;
            node.repeat = count > 0 ? count : 1;
            const int w = Number();
            if (w == -2) return false;
            // Only A may stand without a width. -1 is stored to keep that apart from a written
            // zero.
            if (w < 0) {
                if (c != 'A') return false;
                node.width = -1;
                return true;
            }
            node.width = w;
            if (c == 'F' || c == 'E') {
                if (Peek() != '.') return false;
                ++pos_;
                const int d = Number();
                // The test for less than zero covers both a missing number ("F6.") and one too
                // large for Number.
                if (d < 0 || d > kMaxDecimals) return false;
                node.decimals = d;
            }
            return true;
        }
        default:
            return false;
        }
    }

    bool ParseLiteral(Node& node, char quote)
    {
        ++pos_;
        node.kind = Node::Kind::Literal;
        // Characters are taken straight from the format instead of through Peek, which would
        // swallow the blanks of the literal.
        while (pos_ < s_.size()) {
            const char c = s_[pos_++];
            if (c == quote) {
                if (pos_ < s_.size() && s_[pos_] == quote) {   // doubled quote
                    node.text.push_back(quote);
                    ++pos_;
                    continue;
                }
                return true;
            }
            node.text.push_back(c);
        }
        return false;   // unterminated
    }

    std::string_view s_;
    std::size_t pos_ = 0;
};

// Tells whether a run over these items would ask for a value, looking into nested groups.
// FortranWrite uses it to refuse a repetition that could never use up its values.
bool HasData(const std::vector<Node>& items)
{
    for (const Node& n : items) {
        if (n.kind == Node::Kind::Data) return true;
        if (n.kind == Node::Kind::Group && HasData(n.children)) return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Writing.

class Writer {
public:
    explicit Writer(std::initializer_list<FortranValue> values) : values_(values) {}

    // OutOfValues is an ordinary ending: the text written so far stands. Error means a value whose
    // type does not match its descriptor.
    enum class Outcome { Done, OutOfValues, Error };

    Outcome Run(const std::vector<Node>& items, std::size_t from = 0)
    {
        for (std::size_t i = from; i < items.size(); ++i) {
            const Node& n = items[i];
            for (int r = 0; r < n.repeat; ++r) {
                Outcome o = Item(n);
                // Anything but Done leaves the enclosing groups as well, so output stops at the
                // first data descriptor without a value: ('a',I3,'b') with no values gives "a".
                if (o != Outcome::Done) return o;
                // Item has already added the whole count. Without this break 3X would add three
                // blanks three times.
                if (n.kind == Node::Kind::Skip) break;   // the count is the skip itself
            }
        }
        return Outcome::Done;
    }

    bool ValuesLeft() const { return next_ < values_.size(); }
    std::size_t Used() const { return next_; }
    void NewRecord()
    {
        out_ += '\n';
        // A skip at the end of a record leaves no trailing blanks.
        pendingBlanks_ = 0;
    }
    std::string Text() const { return out_; }

private:
    void Put(const std::string& text)
    {
        // Blanks owed by earlier skips are written now that something follows them, even if that
        // text is empty.
        out_.append(pendingBlanks_, ' ');
        pendingBlanks_ = 0;
        out_ += text;
    }

    Outcome Item(const Node& n)
    {
        switch (n.kind) {
        case Node::Kind::Literal: Put(n.text); return Outcome::Done;
        case Node::Kind::Skip:
            // A skip only moves the position: blanks appear when something
            // follows on the same record.
            pendingBlanks_ += static_cast<std::size_t>(n.repeat);
            return Outcome::Done;
        case Node::Kind::Slash: NewRecord(); return Outcome::Done;
        case Node::Kind::Group: return Run(n.children);
        case Node::Kind::Data: break;
        }
        if (!ValuesLeft()) return Outcome::OutOfValues;
        const FortranValue& v = values_.begin()[next_++];
        std::string text;
        switch (n.code) {
        case 'I':
            if (!std::holds_alternative<long long>(v)) return Outcome::Error;
            text = FormatI(std::get<long long>(v), n.width);
            break;
        case 'F':
        case 'E': {
            // F and E accept integers too and convert them; the other descriptors take only their
            // own type.
            double x;
            if (std::holds_alternative<double>(v)) x = std::get<double>(v);
            else if (std::holds_alternative<long long>(v)) x = static_cast<double>(std::get<long long>(v));
            else return Outcome::Error;
            text = n.code == 'F' ? FormatF(x, n.width, n.decimals) : FormatE(x, n.width, n.decimals);
            break;
        }
        case 'L':
            if (!std::holds_alternative<bool>(v)) return Outcome::Error;
            text = FormatL(std::get<bool>(v), n.width);
            break;
        case 'A':
            if (!std::holds_alternative<std::string>(v)) return Outcome::Error;
            text = FormatA(std::get<std::string>(v), n.width < 0 ? 0 : n.width);
            break;
        default: return Outcome::Error;
        }
        Put(text);
        return Outcome::Done;
    }

    // The list does not own its elements: they live until the end of the full expression that
    // called FortranWrite, so a Writer must not be kept beyond it.
    std::initializer_list<FortranValue> values_;
    std::size_t next_ = 0;
    std::string out_;
    std::size_t pendingBlanks_ = 0;
};

// ---------------------------------------------------------------------------
// Reading.

class Reader {
public:
    // Splits the record into lines of its own, each without a final carriage return. An empty
    // record gives one empty line, and a final newline adds an empty line after it.
    explicit Reader(std::string_view record)
    {
        std::size_t start = 0;
        while (true) {
            const auto nl = record.find('\n', start);
            std::string_view line = record.substr(start, nl == std::string_view::npos ? record.npos : nl - start);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            lines_.emplace_back(line);
            if (nl == std::string_view::npos) break;
            start = nl + 1;
        }
    }

    bool Run(const std::vector<Node>& items)
    {
        for (const Node& n : items) {
            if (n.kind == Node::Kind::Skip) {
                // The whole count is applied here, since Item moves only one column for a skip.
                pos_ += static_cast<std::size_t>(n.repeat);
                continue;
            }
            for (int r = 0; r < n.repeat; ++r)
                if (!Item(n)) return false;
        }
        return true;
    }

    // Moves the values out, so call it once, after Run.
    std::vector<FortranValue> Values() { return std::move(values_); }

private:
    const std::string& Line() const
    {
        // Line returns a reference, so a position past the last line, reached through slashes,
        // needs an empty string that outlives the call.
        static const std::string empty;
        return line_ < lines_.size() ? lines_[line_] : empty;
    }

    // The next width characters; beyond the end of the record the field is
    // padded with blanks.
    std::string Field(int width)
    {
        const std::string& line = Line();
        std::string field;
        // The test is needed because substr throws when it starts past the end, which a skip or an
        // earlier field can cause. A short line is no error: "12" read with I5 gives the field "12
        // " and so 12.
        if (pos_ < line.size()) field = line.substr(pos_, static_cast<std::size_t>(width));
        field.resize(static_cast<std::size_t>(width), ' ');
        pos_ += static_cast<std::size_t>(width);
        return field;
    }

    bool Item(const Node& n)
    {
        switch (n.kind) {
        // Literal text in the record is passed over by its length and not compared.
        case Node::Kind::Literal: pos_ += n.text.size(); return true;
        case Node::Kind::Skip: pos_ += 1; return true;
        case Node::Kind::Slash:
            ++line_;
            pos_ = 0;
            return true;
        case Node::Kind::Group: return Run(n.children);
        case Node::Kind::Data: break;
        }
        if (n.code == 'A') {
            if (n.width < 0 || n.width == 0) {
                const std::string& line = Line();
                values_.emplace_back(pos_ < line.size() ? line.substr(pos_) : std::string());
                // The maximum keeps the position from moving back when a skip had already gone
                // beyond the end of the line.
                pos_ = std::max(pos_, line.size());
            } else {
                values_.emplace_back(Field(n.width));
            }
            return true;
        }
        // Without a width there is no telling where a number or logical ends, so I0 or F0.2, fine
        // for writing, makes the whole read fail.
        if (n.width <= 0) return false;
        const std::string field = Field(n.width);
        switch (n.code) {
        case 'I': {
            auto v = ReadI(field);
            if (!v) return false;
            values_.emplace_back(*v);
            return true;
        }
        case 'F':
        case 'E': {
            auto v = ReadF(field, n.decimals);
            if (!v) return false;
            values_.emplace_back(*v);
            return true;
        }
        case 'L': {
            auto v = ReadL(field);
            if (!v) return false;
            values_.emplace_back(*v);
            return true;
        }
        default: return false;
        }
    }

    std::vector<std::string> lines_;
    std::size_t line_ = 0;
    std::size_t pos_ = 0;
    std::vector<FortranValue> values_;
};

}  // namespace

// ---------------------------------------------------------------------------

std::string FormatI(long long value, int width)
{
    return RightJustify(std::to_string(value), width);
}

// The decimal point is written even with no decimals: 2.5 in width 5 gives "   3.". A negative
// value that rounds away, such as -0.04 with one decimal, gives "0.0".
std::string FormatF(double value, int width, int decimals)
{
    if (!std::isfinite(value)) return NonFinite(value, width);
    if (decimals < 0 || decimals > kMaxDecimals) return Stars(width);
    std::string intDigits, fracDigits;
    FixedDigits(std::fabs(value), decimals, intDigits, fracDigits);
    // A negative value that rounds to zero is written without its sign.
    const bool negative = std::signbit(value) && !(intDigits == "0" && AllZero(fracDigits));
    return FitNumber(negative, intDigits + "." + fracDigits, width);
}

std::string FormatE(double value, int width, int decimals)
{
    if (!std::isfinite(value)) return NonFinite(value, width);
    // The form is 0.ddd, so with no decimals there would be no significant digit to show.
    if (decimals <= 0 || decimals > kMaxDecimals) return Stars(width);
    // Zero keeps these defaults and gives 0.000E+00 for three decimals; it has no leading nonzero
    // digit to normalise on.
    std::string digits(static_cast<std::size_t>(decimals), '0');
    int exponent = 0;
    if (value != 0.0) {
        std::string buf(static_cast<std::size_t>(40 + decimals + kGuardDigits), '\0');
        auto res = std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(value),
                                 std::chars_format::scientific, decimals + kGuardDigits);
        const std::string text(buf.data(), res.ptr);   // d.ddd...e+XX
        const auto e = text.find('e');
        std::string mantissa;
        for (std::size_t i = 0; i < e; ++i)
            if (IsDigit(text[i])) mantissa.push_back(text[i]);
        // Moving the point one place left raises the exponent by one: 1234.5 is 1.2345e+03 in text
        // and becomes 0.123E+04 with three decimals.
        exponent = std::atoi(text.c_str() + e + 1) + 1;   // 0.ddd form
        digits = mantissa.substr(0, static_cast<std::size_t>(decimals));
        // When the digits are all nines the carry shifts the value up a power of ten: 9.9996 with
        // three decimals goes from "999" with exponent 1 to "100" with exponent 2, written
        // 0.100E+02.
        if (mantissa[static_cast<std::size_t>(decimals)] >= '5' && IncrementDigits(digits)) {
            digits = "1" + std::string(static_cast<std::size_t>(decimals - 1), '0');
            ++exponent;
        }
    }
    // Here only a negative zero loses its sign, because the first digit of a nonzero value is
    // never 0.
    const bool negative = std::signbit(value) && !AllZero(digits);
    const int magnitude = std::abs(exponent);
    std::string expText;
    if (magnitude <= 99) {
        expText = std::string("E") + (exponent < 0 ? '-' : '+') + (magnitude < 10 ? "0" : "") + std::to_string(magnitude);
    } else if (magnitude <= 999) {
        // With three exponent digits the letter is left out, so the exponent part keeps its four
        // characters: 1e200 with three decimals is 0.100+201.
        expText = std::string(1, exponent < 0 ? '-' : '+') + std::to_string(magnitude);
    } else {
        return Stars(width);
    }
    return FitNumber(negative, "0." + digits + expText, width);
}

std::string FormatL(bool value, int width)
{
    return RightJustify(value ? "T" : "F", width);
}

// Unlike the numeric formats, a text too long for its field is cut and not replaced by stars.
// Lengths are counted in bytes.
std::string FormatA(std::string_view text, int width)
{
    if (width <= 0) return std::string(text);
    // A text longer than the field keeps its leftmost characters; a shorter
    // one is preceded by blanks.
    if (static_cast<int>(text.size()) >= width) return std::string(text.substr(0, static_cast<std::size_t>(width)));
    return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + std::string(text);
}

std::optional<long long> ReadI(std::string_view field)
{
    const std::string s = WithoutBlanks(field);
    // A blank field is zero, not an error; ReadF does the same.
    if (s.empty()) return 0;
    std::size_t i = 0;
    const bool negative = s[0] == '-';
    if (s[0] == '+' || s[0] == '-') i = 1;
    if (i == s.size()) return std::nullopt;
    for (std::size_t k = i; k < s.size(); ++k)
        if (!IsDigit(s[k])) return std::nullopt;
    // Parse the magnitude with its sign so that the most negative value fits.
    const std::string signedDigits = (negative ? "-" : "") + s.substr(i);
    long long value = 0;
    auto res = std::from_chars(signedDigits.data(), signedDigits.data() + signedDigits.size(), value);
    // A number outside the range of long long is refused, not clamped: 9223372036854775808 fails,
    // while the same digits with a minus sign fit.
    if (res.ec != std::errc() || res.ptr != signedDigits.data() + signedDigits.size()) return std::nullopt;
    return value;
}

std::optional<double> ReadF(std::string_view field, int decimals)
{
    const std::string s = WithoutBlanks(field);
    if (s.empty()) return 0.0;
    std::size_t i = 0;
    std::string sign;
    if (s[0] == '+' || s[0] == '-') {
        if (s[0] == '-') sign = "-";
        i = 1;
    }
    std::string intDigits, fracDigits;
    bool point = false;
    while (i < s.size() && IsDigit(s[i])) intDigits.push_back(s[i++]);
    if (i < s.size() && s[i] == '.') {
        point = true;
        ++i;
        while (i < s.size() && IsDigit(s[i])) fracDigits.push_back(s[i++]);
    }
    // Digits on one side of the point are enough ("5." or ".5"); a lone sign or point is no
    // number.
    if (intDigits.empty() && fracDigits.empty()) return std::nullopt;
    std::string exponent = "0";
    if (i < s.size()) {
        // Only a lettered exponent is taken ("1.5E-2", "1.5D-2"); the bare
        // signed form "1.5-2" is refused as not a number.
        const char letter = AsciiUpper(s[i]);
        if (letter != 'E' && letter != 'D') return std::nullopt;
        ++i;
        std::string e;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) e.push_back(s[i++]);
        std::string eDigits;
        while (i < s.size() && IsDigit(s[i])) eDigits.push_back(s[i++]);
        if (eDigits.empty() || i != s.size()) return std::nullopt;
        // Leading zeros go first so that the length test counts significant digits only:
        // "1E0000002" is still 100.
        const auto significant = eDigits.find_first_not_of('0');
        eDigits = significant == std::string::npos ? "0" : eDigits.substr(significant);
        if (eDigits.size() > 6) return std::nullopt;   // far beyond any double
        exponent = e + eDigits;
    }
    if (!point && decimals > 0) {
        // Implied decimal point: the last `decimals` digits are the fraction.
        const auto d = static_cast<std::size_t>(decimals);
        // Zeros are put in front so that there are enough digits to split: with three decimals "5"
        // becomes "005" and reads as 0.005, while "12345" with two reads as 123.45. A point
        // written in the field overrides the implied one.
        if (intDigits.size() < d) intDigits.insert(0, d - intDigits.size(), '0');
        fracDigits = intDigits.substr(intDigits.size() - d);
        intDigits.resize(intDigits.size() - d);
    }
    // The number is rebuilt in the form from_chars accepts: no leading plus, and "e" whichever
    // letter the field used, since it does not know "D".
    const std::string text = sign + (intDigits.empty() ? "0" : intDigits) + "." + fracDigits + "e" + exponent;
    double value = 0.0;
    auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    if (res.ptr != text.data() + text.size()) return std::nullopt;
    if (res.ec == std::errc::result_out_of_range) {
        // Underflow reads as zero; overflow is no number.
        const bool tiny = exponent[0] == '-';
        if (!tiny) return std::nullopt;
        // The sign survives underflow: "-1E-400" reads as negative zero.
        return sign.empty() ? 0.0 : -0.0;
    }
    if (res.ec != std::errc()) return std::nullopt;
    return value;
}

// Differs from FormatF on purpose-relevant points: ties go to even, so 0.125 with two decimals is
// "0.12" and not "0.13"; no decimals means no point; and a negative value that rounds to zero
// keeps its sign.
std::string FormatFixed(double value, int decimals)
{
    // to_chars rounds the exact binary value as printf does, and never
    // consults the locale.  A double needs at most 309 integer digits.
    decimals = std::clamp(decimals, 0, kMaxDecimals);
    std::string buf(static_cast<std::size_t>(330 + decimals), '\0');
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed, decimals);
    return std::string(buf.data(), res.ptr);
}

// Stricter than ReadF: blanks are not skipped, empty text is no number, and a value out of range
// either way is refused.
std::optional<double> ReadDecimal(std::string_view text)
{
    // from_chars takes no leading "+"; everything else it reads is what
    // strtod reads in the C locale.
    if (!text.empty() && text[0] == '+') {
        text.remove_prefix(1);
        // Once the plus is gone from_chars would accept a minus, and "+-5" would read as -5.
        if (!text.empty() && (text[0] == '+' || text[0] == '-')) return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    double value = 0.0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<bool> ReadL(std::string_view field)
{
    std::size_t i = 0;
    while (i < field.size() && IsBlank(field[i])) ++i;
    // A blank field reads as false.
    if (i == field.size()) return false;
    if (field[i] == '.') ++i;
    if (i == field.size()) return std::nullopt;
    // Only the first letter after an optional point counts, in either case: ".TRUE.", "t" and
    // "Txyz" are all true.
    const char c = AsciiUpper(field[i]);
    if (c == 'T') return true;
    if (c == 'F') return false;
    return std::nullopt;
}

// Returns no text at all when the format is malformed, a value's type does not match, or values
// remain that the format cannot take. Too few values is no error.
std::optional<std::string> FortranWrite(std::string_view format, std::initializer_list<FortranValue> values)
{
    auto items = FormatParser(format).Parse();
    if (!items) return std::nullopt;
    Writer writer(values);
    Writer::Outcome outcome = writer.Run(*items);
    if (outcome == Writer::Outcome::Error) return std::nullopt;
    if (outcome == Writer::Outcome::Done && writer.ValuesLeft()) {
        // Values are left when the format ends: a new record begins and the
        // format is taken again from its last top-level group (or from the
        // start when it has none).
        if (!HasData(*items)) return std::nullopt;
        std::size_t from = 0;
        // For (I3,(F6.2)) with three values the first record takes two, and the next starts at the
        // inner group and takes the third with F6.2. The group's own repeat count applies again.
        for (std::size_t i = 0; i < items->size(); ++i)
            if ((*items)[i].kind == Node::Kind::Group) from = i;
        // The part to be repeated must itself take values: in (I3,('x')) the last group has none,
        // and the loop below would add records forever.
        if (!HasData(std::vector<Node>(items->begin() + static_cast<std::ptrdiff_t>(from), items->end())))
            return std::nullopt;
        while (outcome == Writer::Outcome::Done && writer.ValuesLeft()) {
            writer.NewRecord();
            outcome = writer.Run(*items, from);
            if (outcome == Writer::Outcome::Error) return std::nullopt;
        }
    }
    return writer.Text();
}

// The format is gone through once, with no return to an earlier group, so the number of values
// depends on the format alone. Text left over in the record is ignored: I3 on "12345" gives 123.
// One unreadable field discards the whole result.
std::optional<std::vector<FortranValue>> FortranRead(std::string_view format, std::string_view record)
{
    auto items = FormatParser(format).Parse();
    if (!items) return std::nullopt;
    Reader reader(record);
    if (!reader.Run(*items)) return std::nullopt;
    return reader.Values();
}

}  // namespace platform
