// Numbers that read well but make no boat: the message that refuses a value
// outside the range a field accepts, the range of the hull's sizes, and whole
// numbers of reals that may hold anything.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/bitext.h"

#include "records/record_ranges.h"

namespace platform {
class Dialog;
}

namespace records {
struct HullRecord;
}

namespace editors {

// "<field>: the value must lie between <low> and <high>" in the program's
// language, in an "Error" box; the field is named as its label reads.
void ShowOutOfRange(const core::BiText& field, std::string_view low, std::string_view high);

// The same for a ranged field of a record, named and bounded as its range
// writes it.
void ShowOutOfRange(const records::RangedField& field);

// The text a dialog shows for a stored value of a ranged field: the value
// times the field's scale, fixed-point in its width and decimals, leading
// blanks removed (a field of whole numbers shows no point).
std::string ShownText(const records::RangedField& field, double stored);

// The decimals of a typed number: the digits after its point or comma.
int TypedDecimals(std::string_view typed);

// What a field shows again for a value it took from typed text, so that it
// shows what is held: the value times the field's scale to the decimals
// typed (never fewer than the field's own; a field whose record keeps it in
// hundredths shows its own), in at most the nine characters a field reads.
// value comes back as that text reads (the same float unless the nine
// characters cut a decimal, ".12345678" shown "0.1234568").
std::string TakenText(const records::RangedField& field, std::string_view typed, float& value);

// What reading a ranged field came to.
enum class FieldRead {
    Kept,      // the text still shows the stored value: it stays as stored
    Taken,     // a number within the range, in value
    Failed,    // no number: ReadNumberField's box was shown
    Refused,   // a number outside the range (no box yet: the caller names the first)
};

// Reads a number field that was typed (its caller knows that its text is
// not the text the dialog put there over the value it holds: a field left
// as shown keeps the held value, within today's range or not, and is not
// read).  The range applies to what is typed.  A typed number, divided by
// the field's scale (and in a field its record keeps in hundredths, held as
// the record gives it back), comes back in value (unchanged unless Taken).
// Taken, Failed or Refused, never Kept.
FieldRead ReadTypedField(const platform::Dialog& dialog, int controlId, const records::RangedField& field,
                         float& value);

// What a dialog last put into its number fields, and the value held behind
// each then.  A field whose text is still exactly the text the dialog put
// there, over the same value (compared bit for bit: a damaged record's value
// that is no number is held too), was left as shown: it keeps that value,
// though it has more decimals than its field shows or lies outside today's
// range (a record of an earlier release).  Any other text is the user's, and
// what it says is what is held: "4.52" typed over a shown "4.523" is 4.52,
// though 4.523 rounds to it.  A field found otherwise, or written with a
// text that shows no value, is forgotten until it is shown again, so its
// text is read again, to the value it gave.
class ShownFields {
public:
    // Puts text into a number field to show the value held behind it.
    void Show(platform::Dialog& dialog, int controlId, const std::string& text, float held);
    // Puts a text into a number field that shows no value held.
    void ShowNoValue(platform::Dialog& dialog, int controlId, const std::string& text);
    // Whether the field still shows what the dialog put into it for held.
    bool LeftAsShown(const platform::Dialog& dialog, int controlId, float held);
    void Clear() { fields_.clear(); }

private:
    struct Shown {
        std::string text;
        float held = 0;
    };
    std::map<int, Shown> fields_;
};

// The whole text of a field of whole numbers (digits-only fields, an
// optional sign), blanks around it dropped: every digit counts ("0040000"
// is 40000), a number past what any field takes is held at 10^12 so that
// its range refuses it.  A blank text reads 0; a text that is no whole
// number reads nothing.
std::optional<long long> WholeFieldValue(std::string_view text);

// The range of the hull's sizes (records::HullSizeInRange) as the messages
// write it.
constexpr std::string_view kHullSizeLow = "0";
constexpr std::string_view kHullSizeHigh = "99999.99";

// One size of a hull record, named as its Hull Data field is labelled.
struct HullSize {
    core::BiText name;
    float metres = 0;
};

// The first of the hull's length, beam overall, beam and bottom breadth
// amidships that lies outside the range its Hull Data field holds (a value
// that is no number or infinite included), or nothing when all lie inside.
std::optional<HullSize> HullSizeOutOfRange(const records::HullRecord& hull);

// A real rounded to a whole number, halves away from zero, computed in
// double so that no value can overflow an integer; a value that is no
// number, or an infinite one, reads 0.
double RoundedWhole(double value);

// The text of RoundedWhole(value): every digit, no exponent, no "-0".
std::string WholeText(double value);

}  // namespace editors
