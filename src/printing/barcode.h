#pragma once
// One-dimensional barcodes: Code 39, Code 128 (sets A, B, C), interleaved 2 of 5, Codabar, EAN-8,
// EAN-13, UPC-A and UPC-E with the 2- and 5-digit add-ons. The encoder turns the text into a
// sequence of table keys; the drawing (barcodedraw.cpp) lays that sequence out on a painter.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>
#include <QVector>

#include <functional>
#include <optional>

class QPainter;
class QPaintDevice;

enum class TBarcodeStyle {
    bsCode39,
    bsCode128A,
    bsCode128B,
    bsCode128C,
    bsCode25Interleaved,
    bsCodabar,
    bsEAN8,
    bsEAN13,
    bsUPCA,
    bsUPCE
};
enum class TBarcodeRotation { br0, br90, br180, br270 };
enum TBarcodeOption { boShowText = 1, boCheckCRC = 2 };
using TBarcodeOptions = int;  // a set of TBarcodeOption
enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

// One symbol character: its key in a key sequence, how many of its widths are drawn (0: the
// style's default), its check-sum value (-1 for guards and the ITF start and stop) and its
// element widths in modules, bar first; a width of 0 is an absent bar.
struct TBarcodeTableEntry {
    QString Key;
    int ElementCount = 0;
    int Value = 0;
    QVector<int> Widths;
};

// The symbol table of a style with its default element count and key length.
struct TBarcodeTable {
    QVector<TBarcodeTableEntry> Entries;
    int DefaultElements = 0;
    int KeyLength = 1;
};

// One drawn element: a bar or a space of so many modules.
struct TBarcodeElement {
    bool Bar = true;
    int Modules = 0;
    bool Guard = false;  // belongs to an entry of value -1 (EAN/UPC guards)
};

// Device rectangle in left/top/right/bottom pixels, right and bottom exclusive.
struct TBarcodeRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

class TDuckBarcode {
public:
    TDuckBarcode();

    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment value);
    TBarcodeStyle Style() const { return style_; }
    void SetStyle(TBarcodeStyle value);
    TBarcodeRotation Rotation() const { return rotation_; }
    void SetRotation(TBarcodeRotation value);
    const QString& Text() const { return text_; }
    void SetText(const QString& value);
    const QString& AddOn() const { return addOn_; }
    void SetAddOn(const QString& value);
    double HeightMM() const { return heightMM_; }
    void SetHeightMM(double value);
    QColor ColorBar() const { return colorBar_; }
    void SetColorBar(const QColor& value);
    QColor ColorBK() const { return colorBK_; }
    void SetColorBK(const QColor& value);
    const QFont& Font() const { return font_; }
    void SetFont(const QFont& value);  // always fires OnChange
    int Density() const { return density_; }
    void SetDensity(int value);  // 0 or less is ignored
    double BarWidthMM() const { return barWidthMM_; }
    void SetBarWidthMM(double value);
    TBarcodeOptions Options() const { return options_; }
    void SetOptions(TBarcodeOptions value);
    std::function<void()> OnChange;

    // Encoding, in the order the drawing calls it.
    void PrepareText();
    bool ApplyCheckCharacter();  // false: the text cannot be encoded
    void BuildCodeString();
    const QString& SymbolText() const { return symbolText_; }
    const QString& CodeString() const { return codeString_; }
    const QString& AddOnCodeString() const { return addOnCodeString_; }
    int AddOnWidth() const { return addOnWidth_; }

    // Width in pixels of a key sequence in the current table (0 when a key is missing).
    int CodeWidth(const QString& keys) const;
    const TBarcodeTableEntry* FindByKey(const QString& key) const;
    const TBarcodeTableEntry* FindByValue(int value) const;
    int WeightedSum(const QString& keys, bool weighted) const;
    static int DigitSum(const QString& text, bool odd);
    int PositionSum(const QString& keys, bool even) const;
    static bool IsAllDigits(const QString& text);

    // The elements a key sequence draws in the current table, up to its first missing key (ITF
    // pairs already interleaved). `complete` tells whether every key was found.
    QVector<TBarcodeElement> Elements(const QString& keys, bool* complete = nullptr) const;

    // Drawing (barcodedraw.cpp).
    void DrawOnCanvas(QPainter& painter, const QRect& rect);
    QImage CreateBitmap();
    QSize GetSymbolSize(QPaintDevice* device = nullptr);
    int TotalWidth();
    void DrawSymbol(QPainter& painter, const TBarcodeRect& rect);
    TBarcodeRect DrawBars(QPainter& painter, const TBarcodeRect& rect, int module, const QString& keys);

    // The table of a style; built once.
    static const TBarcodeTable& TableOf(TBarcodeStyle style);
    const TBarcodeTable& CurrentTable() const { return *table_; }

private:
    // The entries a key sequence stands for, in order; nullopt marks the first missing key.
    QVector<std::optional<TBarcodeTableEntry>> Walk(const QString& keys) const;
    void Changed();
    bool IsEanUpc() const;
    // The measures of one drawing.
    void SetTextMeasures(QPaintDevice* device, int guardDivisor);

    TAlignment alignment_ = TAlignment::taCenter;
    TBarcodeStyle style_ = TBarcodeStyle::bsCode39;
    TBarcodeRotation rotation_ = TBarcodeRotation::br0;
    QString text_;
    QString addOn_;
    double heightMM_ = 20.0;
    QColor colorBar_ = Qt::black;
    QColor colorBK_ = Qt::white;
    QFont font_;
    int density_ = 1;
    double barWidthMM_ = 0.2;
    TBarcodeOptions options_ = boShowText | boCheckCRC;

    QString symbolText_;
    QString codeString_;
    QString addOnCodeString_;
    int addOnWidth_ = 0;
    const TBarcodeTable* table_ = nullptr;

    // Drawing measures.
    QPaintDevice* device_ = nullptr;
    int textGap_ = 0;    // T
    int widthX_ = 0;     // Wx
    int guardExt_ = 0;   // g
};
