/*
 * Turns a barcode's text into a string of table keys, and that string into bar and space widths
 * counted in modules. The symbol tables are built once and shared by every barcode object, which
 * holds only a pointer to the table of its current style. Encoding runs in a fixed order on
 * symbolText_: PrepareText copies and pads the text, ApplyCheckCharacter adds or tests a check
 * character, and BuildCodeString adds start, stop or guard keys and the add-on. Walk then splits a
 * key string into table entries, and the widths, sums and drawn elements are all taken from its
 * result.
 */
#include "printing/barcode.h"

#include <array>
#include <functional>

namespace {

// Widths from a text of digits ("212222") or of narrow/wide letters ("nnwwn", wide = 3 modules).
QVector<int> BcWidths(const char* pattern) {
    // A digit pattern gives its widths directly, so "212222" becomes 2,1,2,2,2,2, while "nnwwn"
    // becomes 1,1,3,3,1. The text is not validated: another character would give a meaningless
    // width.
    QVector<int> widths;
    for (const char* p = pattern; *p; ++p) {
        if (*p == 'n') widths << 1;
        else if (*p == 'w') widths << 3;
        else widths << (*p - '0');
    }
    return widths;
}

// A count of 0 leaves the number of drawn widths to the table's DefaultElements; only entries that
// differ from it, such as guards and stops, pass their own.
TBarcodeTableEntry BcEntry(const QString& key, int value, QVector<int> widths, int count = 0) {
    TBarcodeTableEntry e;
    e.Key = key;
    e.Value = value;
    e.Widths = std::move(widths);
    e.ElementCount = count;
    return e;
}

// The position in this text ties a character to the same position in kCode39Patterns and
// kCode39Values, so the three must be changed together.
const char* const kCode39Chars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. *$/+%";
const char* const kCode39Patterns[44] = {
    "nnnwwnwnn", "wnnwnnnnw", "nnwwnnnnw", "wnwwnnnnn", "nnnwwnnnw", "wnnwwnnnn", "nnwwwnnnn",
    "nnnwnnwnw", "wnnwnnwnn", "nnwwnnwnn", "wnnnnwnnw", "nnwnnwnnw", "wnwnnwnnn", "nnnnwwnnw",
    "wnnnwwnnn", "nnwnwwnnn", "nnnnnwwnw", "wnnnnwwnn", "nnwnnwwnn", "nnnnwwwnn", "wnnnnnnww",
    "nnwnnnnww", "wnwnnnnwn", "nnnnwnnww", "wnnnwnnwn", "nnwnwnnwn", "nnnnnnwww", "wnnnnnwwn",
    "nnwnnnwwn", "nnnnwnwwn", "wwnnnnnnw", "nwwnnnnnw", "wwwnnnnnn", "nwnnwnnnw", "wwnnwnnnn",
    "nwwnwnnnn", "nwnnnnwnw", "wwnnnnwnn", "nwwnnnwnn", "nwnnwnwnn", "nwnwnwnnn", "nwnwnnnwn",
    "nwnnnwnwn", "nnnwnwnwn"};
// The '*' at position 39 frames the symbol and carries no check value of its own. It is given 0,
// so the characters after it go on with 39 to 42, and a search for value 0 meets '0' first.
const int kCode39Values[44] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                               15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29,
                               30, 31, 32, 33, 34, 35, 36, 37, 38, 0,  39, 40, 41, 42};

// The index is the symbol value: 0 to 102 can be data or check characters, 103 to 105 are the
// starts of sets A, B and C, and 106 is the stop, the one pattern with seven elements.
const char* const kCode128Patterns[107] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212",
    "221213", "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221",
    "223211", "221132", "221231", "213212", "223112", "312131", "311222", "321122", "321221",
    "312212", "322112", "322211", "212123", "212321", "232121", "111323", "131123", "131321",
    "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331", "132131",
    "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311", "213131",
    "311123", "311321", "331121", "312113", "312311", "332111", "314111", "221411", "431111",
    "111224", "111422", "121124", "121421", "141122", "141221", "112214", "112412", "122114",
    "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111", "111242",
    "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311",
    "113141", "114131", "311141", "411131", "211412", "211214", "211232", "2331112"};

const char* const kItfPatterns[10] = {"nnwwn", "wnnnw", "nwnnw", "wwnnn", "nnwnw",
                                      "wnwnn", "nwwnn", "nnnww", "wnnwn", "nwnwn"};

// The index is also the check value, so '0' to '9' count 0 to 9, '-' to '+' count 10 to 15 and the
// start/stop letters 16 to 19.
const char* const kCodabarChars = "0123456789-$:/.+ABCD";
const char* const kCodabarPatterns[20] = {
    "nnnnnww", "nnnnwwn", "nnnwnnw", "wwnnnnn", "nnwnnwn", "wnnnnwn", "nwnnnnw",
    "nwnnwnn", "nwwnnnn", "wnnwnnn", "nnnwwnn", "nnwwnnn", "wnnnwnw", "wnwnnnw",
    "wnwnwnn", "nnwnwnw", "nnwwnwn", "nwnwnnw", "nnnwnww", "nnnwwwn"};

// EAN/UPC digit patterns: number set A (odd parity, space first), B (even parity, space first)
// and C (right half, bar first).
const char* const kEanA[10] = {"3211", "2221", "2122", "1411", "1132",
                               "1231", "1114", "1312", "1213", "3112"};
// Each pattern is the set A pattern of the same digit read backwards: 0 is "3211" there and "1123"
// here.
const char* const kEanB[10] = {"1123", "1222", "2212", "1141", "2311",
                               "1321", "4111", "2131", "3121", "2113"};

// Elements takes the first width as a bar. A leading 0 stands for an absent bar, so the real
// pattern starts with a space and the entry has five widths, the default count of the EAN/UPC
// tables.
QVector<int> BcSpaceFirst(const char* pattern) { return QVector<int>{0} + BcWidths(pattern); }

// Builds the set A keys, which sets B and C then partly overwrite. Value 33 gets the key 'A' (32 +
// 33) and value 64 the control character 0. Starts and stop get the characters 128 to 131, outside
// the ASCII range of the other keys, which is how Walk recognises them.
QVector<TBarcodeTableEntry> BcCode128Base() {
    QVector<TBarcodeTableEntry> entries;
    for (int v = 0; v < 107; ++v) {
        QString key;
        if (v < 64) key = QChar(32 + v);
        else if (v < 96) key = QChar(v - 64);
        else if (v == 96) key = QChar('`');
        else if (v < 103) key = QChar('a' + (v - 97));
        else key = QChar(128 + (v - 103));
        entries << BcEntry(key, v, BcWidths(kCode128Patterns[v]), v == 106 ? 7 : 0);
    }
    return entries;
}

// The value -1 makes Elements mark these bars as guards and makes the sum methods refuse them.
// "CC" begins with a width of 0 because the centre guard starts with a space.
void BcAddGuards(QVector<TBarcodeTableEntry>& entries) {
    entries << BcEntry("SS", -1, {1, 1, 1}, 3);
    entries << BcEntry("CC", -1, {0, 1, 1, 1, 1, 1}, 6);
    entries << BcEntry("EE", -1, {1, 1, 1}, 3);
}

struct BcTables {
    // Indexed by the number of the TBarcodeStyle value, so the array size must follow the enum; a
    // new style needs its own table here.
    std::array<TBarcodeTable, 10> byStyle;
    BcTables() {
        using S = TBarcodeStyle;
        // Ten elements: the nine of the pattern and the narrow space appended below, which
        // separates neighbouring characters.
        TBarcodeTable c39{{}, 10, 1};
        for (int i = 0; i < 44; ++i)
            c39.Entries << BcEntry(QString(QChar(kCode39Chars[i])), kCode39Values[i],
                                   BcWidths(kCode39Patterns[i]) << 1);
        byStyle[int(S::bsCode39)] = c39;

        TBarcodeTable a{BcCode128Base(), 6, 1};
        byStyle[int(S::bsCode128A)] = a;
        TBarcodeTable b = a;
        // Values 64 to 94 now take '`' to '~'. Values 96 to 102 keep the keys '`' to 'f' from set
        // A, so these keys occur twice. FindByKey returns the earlier entry, and the later ones
        // can be reached by value only.
        for (int v = 64; v <= 94; ++v) b.Entries[v].Key = QChar(96 + (v - 64));
        byStyle[int(S::bsCode128B)] = b;
        TBarcodeTable c = a;
        c.KeyLength = 2;
        // Values 0 to 99 become "00" to "99". The values from 100 up keep keys of one character,
        // although KeyLength is 2, and Walk has to allow for that.
        for (int v = 0; v < 100; ++v) c.Entries[v].Key = QString::number(v).rightJustified(2, '0');
        byStyle[int(S::bsCode128C)] = c;

        TBarcodeTable itf{{}, 5, 1};
        for (int i = 1; i <= 10; ++i) {
            const int d = i % 10;
            itf.Entries << BcEntry(QString::number(d), d, BcWidths(kItfPatterns[d]));
        }
        // Characters 0 and 1 serve as start and stop keys because they cannot be confused with a
        // digit. Their own counts of 4 and 3 override the default of 5.
        itf.Entries << BcEntry(QString(QChar(0)), -1, {1, 1, 1, 1}, 4);
        itf.Entries << BcEntry(QString(QChar(1)), -1, {3, 1, 1}, 3);
        byStyle[int(S::bsCode25Interleaved)] = itf;

        TBarcodeTable cb{{}, 8, 1};
        // The appended narrow space separates the characters and is the eighth element.
        for (int i = 0; i < 20; ++i)
            cb.Entries << BcEntry(QString(QChar(kCodabarChars[i])), i, BcWidths(kCodabarPatterns[i]) << 1);
        byStyle[int(S::bsCodabar)] = cb;

        TBarcodeTable ean{{}, 5, 2};
        for (int d = 0; d < 10; ++d) ean.Entries << BcEntry("A" + QString::number(d), d, BcSpaceFirst(kEanA[d]));
        for (int d = 0; d < 10; ++d) ean.Entries << BcEntry("B" + QString::number(d), d, BcSpaceFirst(kEanB[d]));
        // The right half uses the widths of set A without the leading 0, so bars and spaces swap
        // places. These entries have four widths against a default of five, hence the size limits
        // in CodeWidth and Elements.
        for (int d = 0; d < 10; ++d) ean.Entries << BcEntry("R" + QString::number(d), d, BcWidths(kEanA[d]));
        BcAddGuards(ean.Entries);
        byStyle[int(S::bsEAN8)] = ean;
        byStyle[int(S::bsEAN13)] = ean;

        TBarcodeTable upca{{}, 5, 2};
        for (int d = 0; d < 10; ++d) upca.Entries << BcEntry("L" + QString::number(d), d, BcSpaceFirst(kEanA[d]));
        for (int d = 0; d < 10; ++d) upca.Entries << BcEntry("R" + QString::number(d), d, BcWidths(kEanA[d]));
        BcAddGuards(upca.Entries);
        byStyle[int(S::bsUPCA)] = upca;

        TBarcodeTable upce{{}, 5, 2};
        for (int d = 0; d < 10; ++d) upce.Entries << BcEntry("O" + QString::number(d), d, BcSpaceFirst(kEanA[d]));
        for (int d = 0; d < 10; ++d) upce.Entries << BcEntry("E" + QString::number(d), d, BcSpaceFirst(kEanB[d]));
        upce.Entries << BcEntry("SS", -1, {1, 1, 1}, 3);
        // In this table "CC" closes the symbol: space, bar, space, bar, space, bar. There is no
        // "EE" key.
        upce.Entries << BcEntry("CC", -1, {0, 1, 1, 1, 1, 1, 1}, 7);
        // "C1" opens an add-on and "C2" separates its digits. Their value is 0, not -1, so
        // Elements does not mark them as guards.
        upce.Entries << BcEntry("C1", 0, {1, 1, 2}, 3);
        upce.Entries << BcEntry("C2", 0, {0, 1, 1}, 3);
        byStyle[int(S::bsUPCE)] = upce;
    }
};

const BcTables& BcAllTables() {
    static const BcTables tables;  // built once, never changed
    return tables;
}

const char* const kEan13Parity[10] = {"AAAAAA", "AABABB", "AABBAB", "AABBBA", "ABAABB",
                                      "ABBAAB", "ABBBAA", "ABABAB", "ABABBA", "ABBABA"};
const char* const kUpceParity0[10] = {"EEEOOO", "EEOEOO", "EEOOEO", "EEOOOE", "EOEEOO",
                                      "EOOEEO", "EOOOEE", "EOEOEO", "EOEOOE", "EOOEOE"};
const char* const kEan5Parity[10] = {"EEOOO", "EOEOO", "EOOEO", "EOOOE", "OEEOO",
                                     "OOEEO", "OOOEE", "OEOEO", "OEOOE", "OOEOE"};
const char* const kEan2Parity[4] = {"OO", "OE", "EO", "EE"};

// Accepts ASCII digits only, so that subtracting '0' gives 0 to 9; QChar::isDigit would also
// accept digits of other scripts.
bool BcIsDigit(QChar c) { return c >= '0' && c <= '9'; }

// The EAN/UPC modulo-10 check digit of a digit text: weight 3 on the rightmost digit, then 1, 3, ...
// A non-digit gives 0.
int BcMod10(const QString& digits) {
    int sum = 0;
    for (int i = 0; i < digits.size(); ++i) {
        const QChar c = digits[digits.size() - 1 - i];
        if (!BcIsDigit(c)) return 0;
        sum += (c.unicode() - '0') * (i % 2 == 0 ? 3 : 1);
    }
    // The outer remainder turns 10 into 0 when the sum is a multiple of 10. For "123" the sum is
    // 3*3 + 2*1 + 1*3 = 14, which gives 6.
    return (10 - sum % 10) % 10;
}

// The UPC-A number a six-digit UPC-E body of number system 0 stands for, without its check digit.
QString BcUpcEExpanded(const QString& body) {
    QString d = body;
    for (QChar& c : d)
        if (!BcIsDigit(c)) c = '0';
    d = d.leftJustified(6, '0').left(6);
    const QChar last = d[5];
    QString m;
    // The last digit tells where the dropped zeros belong, and every branch yields ten digits
    // before the leading 0. "425261" ends in 1, so it becomes "42" + "1" + "0000" + "526", and the
    // result is "04210000526".
    if (last <= '2') m = d.left(2) + last + "0000" + d.mid(2, 3);
    else if (last == '3') m = d.left(3) + "00000" + d.mid(3, 2);
    else if (last == '4') m = d.left(4) + "00000" + d.mid(4, 1);
    else m = d.left(5) + "0000" + last;
    return "0" + m;
}

// "SS", the left half (its letter by position and the digit), "CC", the right half as "R" keys, "EE".
QString BcGuarded(const QString& digits, int half, const std::function<QChar(int)>& leftLetter) {
    // Both halves have `half` digits. leftLetter is asked only for positions below half, so a
    // parity row of that length is enough.
    QString code = QStringLiteral("SS");
    for (int i = 0; i < 2 * half; ++i) {
        if (i == half) code += QStringLiteral("CC");
        code += (i < half ? leftLetter(i) : QChar('R'));
        code += i < digits.size() ? digits[i] : QChar('?');  // a short text makes a missing key
    }
    return code + QStringLiteral("EE");
}

bool BcIsCode128(TBarcodeStyle s) {
    return s == TBarcodeStyle::bsCode128A || s == TBarcodeStyle::bsCode128B || s == TBarcodeStyle::bsCode128C;
}

}  // namespace

// The reference stays valid for the rest of the program, which lets table_ and the pointers from
// FindByKey and FindByValue be plain pointers.
const TBarcodeTable& TDuckBarcode::TableOf(TBarcodeStyle style) { return BcAllTables().byStyle[int(style)]; }

// table_ is set from style_, which works because style_ is declared earlier in the class and so is
// initialised first.
TDuckBarcode::TDuckBarcode() : font_(QStringLiteral("Times New Roman"), 9), table_(&TableOf(style_)) {}

void TDuckBarcode::Changed() {
    if (OnChange) OnChange();
}

#define KV_BARCODE_SETTER(Name, member, Type) \
    void TDuckBarcode::Set##Name(Type value) { \
        if (member == value) return; \
        member = value; \
        Changed(); \
    }
// These setters fire OnChange only on a real difference. They leave the encoded strings alone;
// those follow when the encoding methods run again.
KV_BARCODE_SETTER(Alignment, alignment_, TAlignment)
KV_BARCODE_SETTER(Rotation, rotation_, TBarcodeRotation)
KV_BARCODE_SETTER(Text, text_, const QString&)
KV_BARCODE_SETTER(AddOn, addOn_, const QString&)
KV_BARCODE_SETTER(HeightMM, heightMM_, double)
KV_BARCODE_SETTER(ColorBar, colorBar_, const QColor&)
KV_BARCODE_SETTER(ColorBK, colorBK_, const QColor&)
KV_BARCODE_SETTER(BarWidthMM, barWidthMM_, double)
KV_BARCODE_SETTER(Options, options_, TBarcodeOptions)
#undef KV_BARCODE_SETTER

void TDuckBarcode::SetStyle(TBarcodeStyle value) {
    if (style_ == value) return;
    style_ = value;
    // The table must change together with the style and before Changed, since the callback may
    // already ask for widths or keys.
    table_ = &TableOf(style_);
    Changed();
}

void TDuckBarcode::SetFont(const QFont& value) {
    font_ = value;
    Changed();
}

void TDuckBarcode::SetDensity(int value) {
    if (value <= 0 || value == density_) return;
    density_ = value;
    Changed();
}

bool TDuckBarcode::IsEanUpc() const {
    return style_ == TBarcodeStyle::bsEAN8 || style_ == TBarcodeStyle::bsEAN13 || style_ == TBarcodeStyle::bsUPCA ||
           style_ == TBarcodeStyle::bsUPCE;
}

// The first match wins, which matters in the set B table, where some keys occur twice.
const TBarcodeTableEntry* TDuckBarcode::FindByKey(const QString& key) const {
    for (const auto& e : table_->Entries)
        if (e.Key == key) return &e;
    return nullptr;
}

// Returns the first entry with the value, or null. The encoding methods use the result unchecked,
// because their remainders always fall on values that the table in use contains.
const TBarcodeTableEntry* TDuckBarcode::FindByValue(int value) const {
    for (const auto& e : table_->Entries)
        if (e.Value == value) return &e;
    return nullptr;
}

bool TDuckBarcode::IsAllDigits(const QString& text) {
    if (text.isEmpty()) return false;
    for (QChar c : text)
        if (!BcIsDigit(c)) return false;
    return true;
}

// Positions count from 1, so odd takes the first, third and so on: "1234" gives 4 for odd and 6
// for even. One non-digit makes the whole result 0.
int TDuckBarcode::DigitSum(const QString& text, bool odd) {
    int sum = 0;
    for (int i = 0; i < text.size(); ++i) {
        if (!BcIsDigit(text[i])) return 0;
        if ((i % 2 == 0) == odd) sum += text[i].unicode() - '0';
    }
    return sum;
}

// Cuts the key string into keys and looks them up one after another. The list ends at the first
// missing key with a nullopt, so a caller must test each entry before using it.
QVector<std::optional<TBarcodeTableEntry>> TDuckBarcode::Walk(const QString& keys) const {
    QVector<std::optional<TBarcodeTableEntry>> out;
    QStringList parts;
    const bool c128 = BcIsCode128(style_);
    // True only for a complete Code 128 string, with a start character in front and the stop at
    // the end. Only then is the key before the stop the check character; partial strings, as
    // WeightedSum gets them while the check is being computed, are read as plain data.
    const bool stopAtEnd = c128 && keys.size() >= 3 && keys.endsWith(QChar(131)) && keys[0].unicode() >= 128;
    if (style_ == TBarcodeStyle::bsCode128C && !keys.isEmpty()) {
        // START and STOP are one character, data pairs; a one-character check before STOP.
        parts << keys.left(1);
        QString middle = keys.mid(1, stopAtEnd ? keys.size() - 2 : keys.size() - 1);
        QString single;
        // A check value of 100 to 102 has a key of one character and makes the middle odd. For
        // "98" the sum is 105 + 98 = 203, and 203 % 103 = 100 has the key 'd', so "98d" is split
        // into "98" and "d".
        if (stopAtEnd && middle.size() % 2 == 1) {
            single = middle.right(1);
            middle.chop(1);
        }
        for (int i = 0; i < middle.size(); i += 2) parts << middle.mid(i, 2);
        if (!single.isEmpty()) parts << single;
        if (stopAtEnd) parts << keys.right(1);
    } else {
        const int len = table_->KeyLength;
        for (int i = 0; i < keys.size(); i += len) parts << keys.mid(i, len);
    }
    int position = 0;
    int weighted = 0;
    for (int i = 0; i < parts.size(); ++i) {
        const QString& k = parts[i];
        const TBarcodeTableEntry* e = nullptr;
        // A leftover shorter than the key length counts as missing. Set C also lets single
        // characters through for start, stop and check.
        if (k.size() == table_->KeyLength || (style_ == TBarcodeStyle::bsCode128C && k.size() == 1)) {
            // The check character is recomputed, not looked up by key, since its key may be
            // ambiguous. In set B "AB" sums to 104 + 33*1 + 34*2 = 205, and 205 % 103 = 102 has
            // the key 'f'; a search for 'f' would find value 70 first.
            if (stopAtEnd && i == parts.size() - 2) e = FindByValue(weighted % 103);  // the check character
            else e = FindByKey(k);
        }
        if (!e) {
            out << std::nullopt;
            return out;
        }
        // The start character counts once and the data characters by their position from 1, the
        // same weights as in WeightedSum.
        if (c128) weighted += (position == 0 ? e->Value : e->Value * position);
        ++position;
        out << *e;
    }
    return out;
}

// Includes the gap after the last character where the table has one. In Code 39 "*A*" is three
// characters of 15 + 1 modules, so 48 times the density.
int TDuckBarcode::CodeWidth(const QString& keys) const {
    int total = 0;
    for (const auto& e : Walk(keys)) {
        if (!e) return 0;
        const int count = e->ElementCount ? e->ElementCount : table_->DefaultElements;
        for (int i = 0; i < count && i < e->Widths.size(); ++i) total += e->Widths[i];
    }
    return total * density_;
}

// Returns -1 for a missing key or an entry without a check value, so that a failure differs from a
// real sum of 0. With weighted false it adds the plain values.
int TDuckBarcode::WeightedSum(const QString& keys, bool weighted) const {
    int sum = 0;
    int position = 0;
    for (const auto& e : Walk(keys)) {
        if (!e || e->Value < 0) return -1;
        sum += weighted && position > 0 ? e->Value * position : e->Value;
        ++position;
    }
    return sum;
}

// Positions count keys from 1, a start character included; a failure gives -1 as in WeightedSum.
int TDuckBarcode::PositionSum(const QString& keys, bool even) const {
    int sum = 0;
    int position = 1;
    for (const auto& e : Walk(keys)) {
        if (!e || e->Value < 0) return -1;
        if ((position % 2 == 0) == even) sum += e->Value;
        ++position;
    }
    return sum;
}

void TDuckBarcode::PrepareText() {
    // Starting again from text_ keeps repeated drawings from piling up padding and check
    // characters.
    symbolText_ = text_;
    switch (style_) {
    case TBarcodeStyle::bsCode128C:
        // Set C encodes pairs, so "123" becomes "1230".
        if (symbolText_.size() % 2 == 1) symbolText_ += '0';
        break;
    case TBarcodeStyle::bsCodabar: {
        auto isStartStop = [](QChar c) { return c >= 'A' && c <= 'D'; };
        // A single letter such as "A" would pass both tests below as its own start and stop, so it
        // gets a second character first. "5" becomes "5B" and then "A5B".
        if (symbolText_.isEmpty()) symbolText_ = QStringLiteral("AB");
        else if (symbolText_.size() == 1) symbolText_ += 'B';
        if (!isStartStop(symbolText_.front())) symbolText_.prepend('A');
        if (!isStartStop(symbolText_.back())) symbolText_ += 'B';
        break;
    }
    case TBarcodeStyle::bsEAN8:
    case TBarcodeStyle::bsEAN13:
    case TBarcodeStyle::bsUPCA:
    case TBarcodeStyle::bsUPCE: {
        const int n = style_ == TBarcodeStyle::bsEAN8 ? 8 : style_ == TBarcodeStyle::bsEAN13 ? 13
                                                        : style_ == TBarcodeStyle::bsUPCA ? 12 : 6;
        // Pads with zeros on the right and cuts longer text. Twelve digits of an EAN-13 thus get a
        // 0 in the place where ApplyCheckCharacter writes the check digit.
        symbolText_ = symbolText_.leftJustified(n, '0', true);
        break;
    }
    default:
        break;
    }
}

bool TDuckBarcode::ApplyCheckCharacter() {
    if (!(options_ & boCheckCRC)) return true;
    QString& s = symbolText_;
    if (s.size() < 2) return false;
    const QString d = s.left(s.size() - 1);
    const QString c = s.right(1);
    switch (style_) {
    case TBarcodeStyle::bsCode39: {
        int sumAll = 0;
        for (QChar ch : s) {
            const auto* e = FindByKey(QString(ch));
            if (!e) return false;
            sumAll += e->Value;
        }
        const auto* last = FindByKey(c);
        // A text that already ends in its check character stays as it is. "AB" sums to 10 + 11 =
        // 21, and since B is not 10 % 43, 'L' (value 21) is appended; "ABL" would be accepted
        // unchanged.
        if (last && (sumAll - last->Value) % 43 == last->Value) return true;
        s += FindByValue(sumAll % 43)->Key;
        return true;
    }
    case TBarcodeStyle::bsCode128A:
    case TBarcodeStyle::bsCode128B: {
        const QChar start(style_ == TBarcodeStyle::bsCode128A ? 128 : 129);
        const int sum = WeightedSum(QString(start) + s, true);
        if (sum < 0) return false;
        s += FindByValue(sum % 103)->Key;
        return true;
    }
    case TBarcodeStyle::bsCode128C:
        // PrepareText has already made the length even; the check character itself is added by
        // BuildCodeString.
        return s.size() % 2 == 0;
    case TBarcodeStyle::bsCode25Interleaved: {
        for (QChar ch : s)
            if (!BcIsDigit(ch)) return false;
        // Weight 3 on the rightmost data digit, as the standard weighs it, whatever the length.
        if (c == QString::number(BcMod10(d))) return true;
        // "1234" does not end in the check digit of "123", which is 6, so the digit for the whole
        // text is added and gives "12348".
        s += QString::number(BcMod10(s));
        return true;
    }
    case TBarcodeStyle::bsCodabar: {
        auto isStartStop = [](QChar ch) { return ch >= 'A' && ch <= 'D'; };
        if (s.size() <= 2 || !isStartStop(s.front()) || !isStartStop(s.back())) return false;
        int sum = 0;
        for (QChar ch : s) {
            const auto* e = FindByKey(QString(ch));
            if (!e) return false;
            sum += e->Value;
        }
        const int r = sum % 16;
        if (r == 0) return true;
        // The check character goes before the stop letter and brings the sum, start and stop
        // included, to a multiple of 16. "A12B" sums to 16 + 1 + 2 + 17 = 36, remainder 4, so
        // value 12 gives "A12:B".
        s.insert(s.size() - 1, FindByValue(16 - r)->Key);
        return true;
    }
    case TBarcodeStyle::bsEAN8:
    case TBarcodeStyle::bsEAN13:
    case TBarcodeStyle::bsUPCA:
        // The last digit is replaced whatever it was, so a wrong check digit in the text is
        // corrected silently.
        s = d + QString::number(BcMod10(d));
        return true;
    case TBarcodeStyle::bsUPCE:
        // The check digit is not drawn as a digit here; it selects the parity row in
        // BuildCodeString.
        return true;
    }
    return true;
}

// Works on symbolText_ through a reference, so the zeros put in below also show in SymbolText.
void TDuckBarcode::BuildCodeString() {
    QString& s = symbolText_;
    QString code;
    switch (style_) {
    case TBarcodeStyle::bsCode39:
        code = "*" + s + "*";
        break;
    case TBarcodeStyle::bsCode128A:
    case TBarcodeStyle::bsCode128B:
    case TBarcodeStyle::bsCode128C: {
        // Relies on the three Code 128 styles standing next to each other in the enum, in the
        // order A, B, C.
        const QChar start(128 + int(style_) - int(TBarcodeStyle::bsCode128A));
        code = QString(start) + s;
        const int sum = WeightedSum(code, true);
        // A missing key ends the drawing there anyway; check character and STOP are then left out,
        // so that no data key is taken for the check character.
        if (sum >= 0) code += FindByValue(sum % 103)->Key + QChar(131);
        break;
    }
    case TBarcodeStyle::bsCode25Interleaved:
        // Interleaving needs pairs: an odd count gets a leading zero, which the check digit ignores.
        if (s.size() % 2 == 1) s.prepend('0');
        code = QString(QChar(0)) + s + QChar(1);
        break;
    case TBarcodeStyle::bsCodabar:
        code = s;
        break;
    case TBarcodeStyle::bsEAN8:
        for (QChar& ch : s)
            if (!BcIsDigit(ch)) ch = '0';
        code = BcGuarded(s, 4, [](int) { return QChar('A'); });
        break;
    case TBarcodeStyle::bsEAN13: {
        // The first digit indexes the parity table, so without a digit there the code string stays
        // empty.
        if (s.isEmpty() || !BcIsDigit(s[0])) break;
        for (int i = 1; i < s.size(); ++i)
            if (!BcIsDigit(s[i])) s[i] = '0';
        const char* row = kEan13Parity[s[0].unicode() - '0'];
        // "4006381333931" takes the row "ABAABB" for its 4 and becomes
        // "SSA0B0A6A3B8B1CCR3R3R3R9R3R1EE".
        code = BcGuarded(s.mid(1), 6, [row](int i) { return QChar(row[i]); });  // the first digit is in the parity
        break;
    }
    case TBarcodeStyle::bsUPCA:
        code = BcGuarded(s, 6, [](int) { return QChar('L'); });
        break;
    case TBarcodeStyle::bsUPCE: {
        // Number system 0; the check digit of the number expanded to UPC-A chooses the parity row.
        const char* row = kUpceParity0[BcMod10(BcUpcEExpanded(s))];
        code = "SS";
        // For "425261" the expanded number has the check digit 4 and so the row "EOEEOO", which
        // gives "SSE4O2E5E2O6O1CC".
        for (int i = 0; i < s.size() && i < 6; ++i)
            if (BcIsDigit(s[i])) code += QString(QChar(row[i])) + s[i];
        code += "CC";
        break;
    }
    }
    codeString_ = code;

    addOnCodeString_.clear();
    addOnWidth_ = 0;
    if ((style_ != TBarcodeStyle::bsEAN13 && style_ != TBarcodeStyle::bsUPCA) || !IsAllDigits(addOn_)) return;
    // Only two or five digits can be encoded. The cut is made in addOn_ itself, so AddOn returns
    // the shortened text afterwards, and OnChange is not fired.
    if (addOn_.size() == 3 || addOn_.size() == 4) addOn_ = addOn_.left(2);
    else if (addOn_.size() > 5) addOn_ = addOn_.left(5);
    if (addOn_.size() < 2) return;
    QString keys = "C1";
    if (addOn_.size() == 2) {
        // The number modulo 4 selects the parities: "34" leaves 2, so "EO" gives "C1E3C2O4".
        const char* parity = kEan2Parity[addOn_.toInt() % 4];
        keys += QString(QChar(parity[0])) + addOn_[0] + "C2" + QChar(parity[1]) + addOn_[1];
    } else {
        int d[5];
        for (int i = 0; i < 5; ++i) d[i] = addOn_[i].unicode() - '0';
        // The weighted sum selects the parities: "52495" gives 3*14 + 9*11 = 141, so row 1,
        // "EOEOO".
        const char* parity = kEan5Parity[(3 * (d[0] + d[2] + d[4]) + 9 * (d[1] + d[3])) % 10];
        for (int i = 0; i < 5; ++i) {
            if (i > 0) keys += "C2";
            keys += QString(QChar(parity[i])) + addOn_[i];
        }
    }
    addOnCodeString_ = keys;
    const TBarcodeTable* own = table_;
    const TBarcodeStyle ownStyle = style_;
    // The add-on keys exist only in the UPC-E table, so table and style are switched while the
    // width is measured. The members are set directly because SetStyle would fire OnChange, and
    // both must be restored before returning.
    table_ = &TableOf(TBarcodeStyle::bsUPCE);
    style_ = TBarcodeStyle::bsUPCE;
    addOnWidth_ = CodeWidth(addOnCodeString_);
    table_ = own;
    style_ = ownStyle;
}

QVector<TBarcodeElement> TDuckBarcode::Elements(const QString& keys, bool* complete) const {
    QVector<TBarcodeElement> out;
    const auto entries = Walk(keys);
    bool ok = true;
    auto widthsOf = [this](const TBarcodeTableEntry& e) {
        const int count = e.ElementCount ? e.ElementCount : table_->DefaultElements;
        return e.Widths.mid(0, count);
    };
    auto add = [&out](bool bar, int modules, bool guard) {
        // Zero widths are dropped here while the callers still flip between bar and space, which
        // is how an absent bar makes an entry start with a space.
        if (modules > 0) out << TBarcodeElement{bar, modules, guard};
    };
    if (style_ == TBarcodeStyle::bsCode25Interleaved) {
        for (int i = 0; i < entries.size(); ++i) {
            if (!entries[i]) {
                ok = false;
                break;
            }
            const auto& e = *entries[i];
            if (e.Value < 0) {  // start or stop
                bool bar = true;
                for (int w : widthsOf(e)) {
                    add(bar, w, false);
                    bar = !bar;
                }
                continue;
            }
            // A digit needs a second digit to fill its spaces; one left alone before the stop
            // makes the result incomplete.
            if (i + 1 >= entries.size() || !entries[i + 1] || entries[i + 1]->Value < 0) {
                ok = false;
                break;
            }
            const auto& d1 = e.Widths;
            const auto& d2 = entries[i + 1]->Widths;
            // The first digit gives the five bars and the second the five spaces between them. For
            // "12" the widths 3,1,1,1,3 and 1,3,1,1,3 become 3,1,1,3,1,1,1,1,3,3.
            for (int k = 0; k < 5; ++k) {
                add(true, d1[k], false);
                add(false, d2[k], false);
            }
            // Skips the second digit of the pair, in addition to the step of the loop.
            ++i;
        }
    } else {
        for (const auto& e : entries) {
            if (!e) {
                ok = false;
                break;
            }
            bool bar = true;
            for (int w : widthsOf(*e)) {
                add(bar, w, e->Value == -1);
                bar = !bar;
            }
        }
    }
    // The elements found before a missing key are still returned, so a caller that needs the whole
    // symbol has to look at this flag.
    if (complete) *complete = ok;
    return out;
}
