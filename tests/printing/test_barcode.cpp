#include "printing/barcode.h"

#include <gtest/gtest.h>
#include <zint.h>

#include <QImage>
#include <QPainter>
#include <QFontMetrics>
#include <QRandomGenerator>

#include <set>

namespace test_barcode {

namespace {

using S = TBarcodeStyle;

// A row of modules, true for a bar.
using Modules = std::vector<bool>;

// The reference encoder's modules of the first row; empty when it refuses the data.
Modules ZintModules(int symbology, const QByteArray& data, int option2 = 0) {
    zint_symbol* sym = ZBarcode_Create();
    sym->symbology = symbology;
    sym->option_2 = option2;
    sym->show_hrt = 0;
    const int rc = ZBarcode_Encode(sym, reinterpret_cast<const unsigned char*>(data.constData()), data.size());
    Modules out;
    if (rc < ZINT_ERROR)
        for (int c = 0; c < sym->width; ++c) out.push_back((sym->encoded_data[0][c >> 3] >> (c & 7)) & 1);
    ZBarcode_Delete(sym);
    while (!out.empty() && !out.back()) out.pop_back();
    return out;
}

Modules ToModules(const QVector<TBarcodeElement>& elements) {
    Modules out;
    for (const auto& e : elements) out.insert(out.end(), e.Modules, e.Bar);
    while (!out.empty() && !out.back()) out.pop_back();  // the trailing inter-character space
    return out;
}

// Runs of equal modules; for the two-width symbologies each run is only narrow (1) or wide (2).
std::vector<int> Runs(const Modules& m, bool twoWidths) {
    std::vector<int> runs;
    for (size_t i = 0; i < m.size();) {
        size_t j = i;
        while (j < m.size() && m[j] == m[i]) ++j;
        const int len = int(j - i);
        runs.push_back(twoWidths ? (len > 1 ? 2 : 1) : len);
        i = j;
    }
    return runs;
}

struct Encoded {
    QString symbolText;
    QString code;
    Modules modules;
    bool complete = false;
    bool ok = false;
};

Encoded Encode(S style, const QString& text, TBarcodeOptions options, const QString& addOn = QString()) {
    TDuckBarcode b;
    b.SetStyle(style);
    b.SetOptions(options);
    b.SetText(text);
    b.SetAddOn(addOn);
    b.PrepareText();
    Encoded e;
    e.ok = b.ApplyCheckCharacter();
    if (!e.ok) return e;
    b.BuildCodeString();
    e.symbolText = b.SymbolText();
    e.code = b.CodeString();
    e.modules = ToModules(b.Elements(b.CodeString(), &e.complete));
    return e;
}

// The Code 128 value of the six runs from `at`; -1 when none has that pattern.
int PatternValue(const std::vector<int>& runs, size_t at) {
    const auto& table = TDuckBarcode::TableOf(S::bsCode128A);
    for (const auto& e : table.Entries) {
        bool same = true;
        for (int i = 0; i < 6 && same; ++i) same = e.Widths[i] == runs[at + i];
        if (same) return e.Value;
    }
    return -1;
}

QString RandomText(QRandomGenerator& rng, const QString& alphabet, int minLen, int maxLen) {
    QString s;
    const int n = minLen + int(rng.bounded(maxLen - minLen + 1));
    for (int i = 0; i < n; ++i) s += alphabet[int(rng.bounded(alphabet.size()))];
    return s;
}

const QString kDigits = QStringLiteral("0123456789");

}  // namespace

// Every symbology against the reference encoder, many texts each, check characters included.
TEST(BarcodeReference, EverySymbologyMatchesSymbolBySymbol) {
    QRandomGenerator rng(20261217);
    struct Case {
        S style;
        int zint;
        int option2;  // the reference's check-character switch
        TBarcodeOptions options;
        QString alphabet;
        int minLen, maxLen;
        bool twoWidths;
    };
    const QString c39 = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%");
    QString printable;
    for (int c = 32; c < 127; ++c) printable += QChar(c);
    const QList<Case> cases = {
        {S::bsCode39, BARCODE_CODE39, 1, boCheckCRC, c39, 2, 20, true},
        {S::bsCode39, BARCODE_CODE39, 0, 0, c39, 1, 20, true},
        {S::bsCode128B, BARCODE_CODE128B, 0, 0, printable, 1, 30, false},
        {S::bsCode128C, BARCODE_CODE128, 0, boCheckCRC, kDigits, 2, 30, false},
        {S::bsCode25Interleaved, BARCODE_C25INTER, 1, boCheckCRC, kDigits, 2, 20, true},
        {S::bsCode25Interleaved, BARCODE_C25INTER, 0, 0, kDigits, 1, 20, true},
        {S::bsCodabar, BARCODE_CODABAR, 1, boCheckCRC, QStringLiteral("0123456789-$:/.+"), 1, 20, true},
        {S::bsCodabar, BARCODE_CODABAR, 0, 0, QStringLiteral("0123456789-$:/.+"), 1, 20, true},
    };
    for (const auto& c : cases) {
        for (int round = 0; round < 300; ++round) {
            QString text = RandomText(rng, c.alphabet, c.minLen, c.maxLen);
            if (c.style == S::bsCode128C && text.size() % 2) text.chop(1);
            if (c.style == S::bsCode128C && text.size() < 4) text = "1234";  // the reference may begin in B
            if (c.style == S::bsCodabar) text = "A" + text + "B";
            const Encoded ours = Encode(c.style, text, c.options);
            // Where our text already ends in its check character we keep it; the reference appends.
            QByteArray refData = text.toLatin1();
            if (c.option2 && (ours.symbolText == text || ours.symbolText == "0" + text)) continue;
            const Modules ref = ZintModules(c.zint, refData, c.option2);
            ASSERT_FALSE(ref.empty()) << text.toStdString();
            ASSERT_TRUE(ours.ok && ours.complete) << text.toStdString();
            EXPECT_EQ(Runs(ours.modules, c.twoWidths), Runs(ref, c.twoWidths))
                << int(c.style) << " " << text.toStdString() << " -> " << ours.symbolText.toStdString();
        }
    }
}

// Set A through the reference: texts with control characters and no lower case begin in set A.
TEST(BarcodeReference, Code128SetAWithControlCharacters) {
    QRandomGenerator rng(7);
    QString alphabet;
    for (int c = 0; c < 96; ++c)
        if (c != 0) alphabet += QChar(c);
    int compared = 0;
    for (int round = 0; round < 300; ++round) {
        const QString text = QChar(1) + RandomText(rng, alphabet, 1, 20);
        const Encoded ours = Encode(S::bsCode128A, text, 0);
        const Modules ref = ZintModules(BARCODE_CODE128, text.toLatin1());
        ASSERT_TRUE(ours.ok && ours.complete);
        // Compare only where the reference stays in set A: START A and no SHIFT or code change.
        const std::vector<int> runs = Runs(ref, false);
        bool plainA = runs.size() == Runs(ours.modules, false).size();
        for (size_t k = 0; plainA && k + 6 <= runs.size(); k += 6) {
            const int v = PatternValue(runs, k);
            if ((k == 0 && v != 103) || (k > 0 && k + 13 < runs.size() && v >= 98 && v <= 101)) plainA = false;
        }
        if (!plainA) continue;
        ++compared;
        EXPECT_EQ(Runs(ours.modules, false), Runs(ref, false)) << round;
    }
    EXPECT_GT(compared, 100);
}

// Every pattern of the Code 128 table, check characters 96 to 102 included, against the reference.
TEST(BarcodeReference, Code128EveryCheckValue) {
    QRandomGenerator rng(11);
    QString printable;
    for (int c = 32; c < 127; ++c) printable += QChar(c);
    std::set<int> seen;
    for (int round = 0; round < 3000 && seen.size() < 103; ++round) {
        const QString text = RandomText(rng, printable, 1, 12);
        TDuckBarcode b;
        b.SetStyle(S::bsCode128B);
        b.SetOptions(0);
        b.SetText(text);
        b.PrepareText();
        b.BuildCodeString();
        const int check = b.WeightedSum(QString(QChar(129)) + text, true) % 103;
        seen.insert(check);
        const Modules ours = ToModules(b.Elements(b.CodeString()));
        EXPECT_EQ(Runs(ours, false), Runs(ZintModules(BARCODE_CODE128B, text.toLatin1()), false)) << check;
        EXPECT_EQ(b.CodeWidth(b.CodeString()), int(ours.size()));
    }
    EXPECT_EQ(seen.size(), 103u);
}

// Code 128 C symbols whose check value is 100, 101 or 102: complete, with check character and STOP.
TEST(BarcodeReference, Code128CCheckValuesAboveNinetyNine) {
    QRandomGenerator rng(5);
    std::set<int> seen;
    for (int round = 0; round < 5000 && seen.size() < 3; ++round) {
        QString text = RandomText(rng, kDigits, 4, 16);
        if (text.size() % 2) text.chop(1);
        TDuckBarcode b;
        b.SetStyle(S::bsCode128C);
        b.SetText(text);
        b.PrepareText();
        ASSERT_TRUE(b.ApplyCheckCharacter());
        b.BuildCodeString();
        const int check = b.WeightedSum(QString(QChar(130)) + text, true) % 103;
        if (check < 100) continue;
        seen.insert(check);
        bool complete = false;
        const Modules ours = ToModules(b.Elements(b.CodeString(), &complete));
        EXPECT_TRUE(complete);
        EXPECT_EQ(b.CodeString().size(), 1 + text.size() + 1 + 1);
        EXPECT_EQ(Runs(ours, false), Runs(ZintModules(BARCODE_CODE128, text.toLatin1()), false)) << text.toStdString();
    }
    EXPECT_EQ(seen.size(), 3u);
}

TEST(BarcodeReference, EanUpcAndAddOns) {
    QRandomGenerator rng(3);
    struct Case {
        S style;
        int zint;
        int digits;  // what we give; the reference computes the check digit itself
    };
    for (const Case c : {Case{S::bsEAN8, BARCODE_EANX, 7}, Case{S::bsEAN13, BARCODE_EANX, 12},
                         Case{S::bsUPCA, BARCODE_UPCA, 11}, Case{S::bsUPCE, BARCODE_UPCE, 6}}) {
        for (int round = 0; round < 300; ++round) {
            const QString text = RandomText(rng, kDigits, c.digits, c.digits);
            const Encoded ours = Encode(c.style, text, boCheckCRC);
            const Modules ref = ZintModules(c.zint, text.toLatin1());
            // The reference refuses UPC-E bodies that have a shorter form; the others it must take.
            if (ref.empty() && c.style == S::bsUPCE) continue;
            ASSERT_FALSE(ref.empty()) << text.toStdString();
            EXPECT_EQ(ours.modules, ref) << int(c.style) << " " << text.toStdString();
        }
    }
    // The add-ons alone: the reference draws a 2- or 5-digit EAN text as the add-on symbol.
    for (int n : {2, 5}) {
        for (int round = 0; round < 200; ++round) {
            const QString addOn = RandomText(rng, kDigits, n, n);
            TDuckBarcode b;
            b.SetStyle(S::bsEAN13);
            b.SetText("590123412345");
            b.SetAddOn(addOn);
            b.PrepareText();
            ASSERT_TRUE(b.ApplyCheckCharacter());
            b.BuildCodeString();
            TDuckBarcode upce;
            upce.SetStyle(S::bsUPCE);
            const Modules ours = ToModules(upce.Elements(b.AddOnCodeString()));
            EXPECT_EQ(ours, ZintModules(BARCODE_EANX, addOn.toLatin1())) << addOn.toStdString();
            EXPECT_EQ(b.AddOnWidth(), int(ours.size()));
        }
    }
}

// Published examples of the standards and the rules of the texts.
TEST(BarcodeRules, PublishedCheckDigitsAndTextPreparation) {
    struct Case {
        S style;
        QString text;
        TBarcodeOptions options;
        bool ok;
        QString symbolText;
    };
    const QList<Case> cases = {
        {S::bsEAN13, "590123412345", boCheckCRC, true, "5901234123457"},
        {S::bsEAN13, "400638133393", boCheckCRC, true, "4006381333931"},
        {S::bsEAN13, "4006381333930", boCheckCRC, true, "4006381333931"},  // a wrong check digit is replaced
        {S::bsEAN13, "40063813339312345", boCheckCRC, true, "4006381333931"},  // too long: cut
        {S::bsEAN13, "4006", boCheckCRC, true, "4006000000008"},  // too short: zeros at the end
        {S::bsEAN8, "9638507", boCheckCRC, true, "96385074"},
        {S::bsUPCA, "03600029145", boCheckCRC, true, "036000291452"},
        {S::bsUPCA, "56789", 0, true, "567890000000"},
        {S::bsUPCE, "425261", boCheckCRC, true, "425261"},
        {S::bsCode39, "AA", boCheckCRC, true, "AA"},
        {S::bsCode39, "AB", boCheckCRC, true, "ABL"},
        {S::bsCode39, "A", boCheckCRC, false, ""},
        {S::bsCode39, "ab", boCheckCRC, false, ""},
        {S::bsCode39, "", boCheckCRC, false, ""},
        {S::bsCode128C, "567", boCheckCRC, true, "5670"},
        {S::bsCode128C, "", boCheckCRC, false, ""},
        {S::bsCode128A, "ghi", boCheckCRC, false, ""},  // "a" to "f" are function characters
        {S::bsCodabar, "", 0, true, "AB"},
        {S::bsCodabar, "5", 0, true, "A5B"},
        {S::bsCodabar, "A", 0, true, "AB"},
        {S::bsCodabar, "C123D", 0, true, "C123D"},
        {S::bsCodabar, "", boCheckCRC, false, ""},  // "AB" holds no data
        {S::bsCode25Interleaved, "1234", boCheckCRC, true, "012348"},
        {S::bsCode25Interleaved, "12348", boCheckCRC, true, "012348"},  // already ends in its check digit
        {S::bsCode25Interleaved, "12a4", boCheckCRC, false, ""},
    };
    for (const auto& c : cases) {
        TDuckBarcode b;
        b.SetStyle(c.style);
        b.SetOptions(c.options);
        b.SetText(c.text);
        b.PrepareText();
        const bool ok = b.ApplyCheckCharacter();
        EXPECT_EQ(ok, c.ok) << int(c.style) << " " << c.text.toStdString();
        if (!ok) continue;
        b.BuildCodeString();
        EXPECT_EQ(b.SymbolText(), c.symbolText) << int(c.style) << " " << c.text.toStdString();
    }
    // Codabar's check character stands before the stop character and makes the sum a multiple of 16.
    TDuckBarcode cb;
    cb.SetStyle(S::bsCodabar);
    cb.SetText("A40156B");
    cb.PrepareText();
    ASSERT_TRUE(cb.ApplyCheckCharacter());
    EXPECT_EQ(cb.SymbolText().size(), 8);
    EXPECT_EQ(cb.SymbolText().back(), QChar('B'));
    EXPECT_EQ(cb.WeightedSum(cb.SymbolText(), false) % 16, 0);
}

TEST(BarcodeRules, MissingKeysAddOnsAndSetters) {
    // A character outside the symbology without the check rule: the bars stop there.
    const Encoded partial = Encode(S::bsCode39, "AB#C", 0);
    EXPECT_TRUE(partial.ok);
    EXPECT_FALSE(partial.complete);
    EXPECT_EQ(partial.modules.size(), size_t(3 * 16 - 1));  // "*", "A", "B" less the last gap
    TDuckBarcode upca;
    upca.SetStyle(S::bsUPCA);
    upca.SetOptions(0);
    upca.SetText("12345X789012");
    upca.PrepareText();
    upca.BuildCodeString();
    EXPECT_EQ(upca.CodeWidth(upca.CodeString()), 0);
    // EAN-13 that does not begin with a digit draws no bars.
    EXPECT_TRUE(Encode(S::bsEAN13, "X12345678901", boCheckCRC).code.isEmpty());
    // Code 128 C with a non-digit pair: the walk ends at the pair.
    const Encoded c128 = Encode(S::bsCode128C, "12a4", 0);
    EXPECT_FALSE(c128.complete);
    EXPECT_EQ(c128.modules.size(), size_t(2 * 11 - 2));  // START C and "12" less its final space

    struct AddOnCase {
        S style;
        QString addOn;
        QString after;
        int keys;  // 0: no add-on
    };
    for (const auto& c : {AddOnCase{S::bsEAN13, "5678", "56", 4}, AddOnCase{S::bsEAN13, "56a", "56a", 0},
                          AddOnCase{S::bsEAN13, "1234567", "12345", 10}, AddOnCase{S::bsEAN13, "7", "7", 0},
                          AddOnCase{S::bsUPCA, "12", "12", 4}, AddOnCase{S::bsEAN8, "12", "12", 0}}) {
        TDuckBarcode b;
        b.SetStyle(c.style);
        b.SetText("123456789012");
        b.SetAddOn(c.addOn);
        b.PrepareText();
        b.ApplyCheckCharacter();
        b.BuildCodeString();
        EXPECT_EQ(b.AddOn(), c.after);
        EXPECT_EQ(b.AddOnCodeString().size(), c.keys * 2) << c.addOn.toStdString();
        EXPECT_EQ(b.AddOnWidth() > 0, c.keys > 0);
    }

    TDuckBarcode b;
    int changes = 0;
    b.OnChange = [&] { ++changes; };
    b.SetDensity(3);
    b.SetDensity(0);
    b.SetDensity(-2);
    EXPECT_EQ(b.Density(), 3);
    b.SetText("X");
    b.SetText("X");
    b.SetFont(b.Font());  // the font always counts as a change
    EXPECT_EQ(changes, 3);
    b.SetStyle(S::bsCode128C);
    EXPECT_EQ(b.CurrentTable().KeyLength, 2);
}

namespace {

// The runs of a rendered symbol read along its reading direction through the middle of the bars.
Modules ReadRendered(const QImage& img, TBarcodeRotation rot, int module) {
    std::vector<bool> px;
    const int w = img.width(), h = img.height();
    auto dark = [&](int x, int y) { return qGray(img.pixel(x, y)) < 128; };
    switch (rot) {
    case TBarcodeRotation::br0: for (int x = 0; x < w; ++x) px.push_back(dark(x, h / 2)); break;
    case TBarcodeRotation::br90: for (int y = h - 1; y >= 0; --y) px.push_back(dark(w / 2, y)); break;
    case TBarcodeRotation::br180: for (int x = w - 1; x >= 0; --x) px.push_back(dark(x, h / 2)); break;
    case TBarcodeRotation::br270: for (int y = 0; y < h; ++y) px.push_back(dark(w / 2, y)); break;
    }
    while (!px.empty() && !px.back()) px.pop_back();
    size_t first = 0;
    while (first < px.size() && !px[first]) ++first;
    Modules m;
    for (size_t i = first; i < px.size(); i += module) m.push_back(px[i]);
    return m;
}

QImage Render(TDuckBarcode& b, QSize size, int dpi, int below = 0) {
    QImage img(size + QSize(0, below), QImage::Format_RGB32);
    img.setDotsPerMeterX(int(dpi / 0.0254 + 0.5));
    img.setDotsPerMeterY(int(dpi / 0.0254 + 0.5));
    img.fill(Qt::white);
    QPainter p(&img);
    b.DrawOnCanvas(p, QRect(QPoint(0, 0), size));
    return img;
}

}  // namespace

// The drawn bars in all four directions read back as the reference's modules, at the printer's module.
TEST(BarcodeDrawing, RenderedSymbolReadsAsTheReference) {
    const Modules ref = ZintModules(BARCODE_CODE128, "123456789012");
    for (auto rot : {TBarcodeRotation::br0, TBarcodeRotation::br90, TBarcodeRotation::br180, TBarcodeRotation::br270}) {
        TDuckBarcode b;
        b.SetStyle(S::bsCode128C);
        b.SetOptions(boCheckCRC);
        b.SetBarWidthMM(0.2);
        b.SetRotation(rot);
        b.SetText("123456789012");
        const bool across = rot == TBarcodeRotation::br0 || rot == TBarcodeRotation::br180;
        // 600 dpi: module 1 + round(4.72) = 6 pixels; 101 modules = 606 pixels.
        const QImage img = Render(b, across ? QSize(700, 200) : QSize(200, 700), 600);
        EXPECT_EQ(ReadRendered(img, rot, 6), ref) << int(rot);
        if (rot == TBarcodeRotation::br0) {
            int firstDark = -1, lastDark = -1;
            for (int x = 0; x < img.width(); ++x)
                if (qGray(img.pixel(x, 100)) < 128) {
                    if (firstDark < 0) firstDark = x;
                    lastDark = x;
                }
            EXPECT_EQ(firstDark, 10);  // the quiet zone
            EXPECT_EQ(lastDark - firstDark + 1, 606);  // the stop ends with a bar
            // Without text the bars fill the height less the two quiet zones.
            EXPECT_EQ(qGray(img.pixel(10, 9)), 255);
            EXPECT_LT(qGray(img.pixel(10, 10)), 128);
            EXPECT_LT(qGray(img.pixel(10, 189)), 128);
            EXPECT_EQ(qGray(img.pixel(10, 190)), 255);
        }
    }
    // 300 dpi: 1 + round(2.36) = 3 pixels a module.
    TDuckBarcode b;
    b.SetStyle(S::bsCode128C);
    b.SetOptions(boCheckCRC);
    b.SetText("123456789012");
    EXPECT_EQ(ReadRendered(Render(b, QSize(400, 100), 300), TBarcodeRotation::br0, 3), ref);
}

TEST(BarcodeDrawing, EanGuardsAndPreviewSizes) {
    TDuckBarcode b;
    b.SetStyle(S::bsEAN13);
    b.SetOptions(boCheckCRC);  // no text: data bars end g above the bottom, guards g below it
    b.SetText("590123412345");
    const QImage img = Render(b, QSize(400, 300), 300, 40);  // room for the guards below the rectangle
    const int g = QFontMetrics(b.Font(), const_cast<QImage*>(&img)).height() / 3;
    ASSERT_GT(g, 0);
    const int bottom = 300 - 10;
    auto darkAt = [&](int x, int y) { return qGray(img.pixel(x, y)) < 128; };
    EXPECT_TRUE(darkAt(10, bottom + g - 1));
    EXPECT_FALSE(darkAt(10, bottom + g));
    int dataX = 19;  // module 3 at 3 pixels a module: the first digit begins with a space
    while (!darkAt(dataX, 150)) ++dataX;
    EXPECT_TRUE(darkAt(dataX, bottom - g - 1));
    EXPECT_FALSE(darkAt(dataX, bottom - g));

    // With text and an add-on, for a look at it.
    b.SetOptions(boCheckCRC | boShowText);
    b.SetAddOn("12");
    Render(b, QSize(420, 200), 300).save(QStringLiteral("/tmp/kavrel_barcode_ean13.png"));
    TDuckBarcode r;
    r.SetStyle(S::bsCode39);
    r.SetText("KAVREL-2026");
    r.SetRotation(TBarcodeRotation::br90);
    Render(r, QSize(200, 700), 300).save(QStringLiteral("/tmp/kavrel_barcode_c39_90.png"));

    // Preview of Code 39 "A" without the check rule: 20 + 3 * 16 pixels; with it: "Error".
    TDuckBarcode c39;
    c39.SetOptions(0);
    c39.SetText("A");
    EXPECT_EQ(c39.CreateBitmap().width(), 20 + 3 * 16);
    c39.SetDensity(2);
    EXPECT_EQ(c39.CreateBitmap().width(), 20 + 3 * 16 * 2);
    c39.SetOptions(boCheckCRC);
    const QImage error = c39.CreateBitmap();
    EXPECT_LT(error.width(), 60);
    // A text the check rule refuses draws nothing on a canvas.
    const QImage blank = Render(c39, QSize(300, 100), 300);
    for (int x = 0; x < blank.width(); ++x) ASSERT_EQ(qGray(blank.pixel(x, 50)), 255);
    // Drawing keeps the component's own density.
    EXPECT_EQ(c39.Density(), 2);
}

}  // namespace test_barcode
