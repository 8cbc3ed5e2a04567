#pragma once
// The detail message window and the numbered message window.
#include <QDialog>
#include <functional>
#include <memory>

class QLabel;
class QPlainTextEdit;
class QPrinter;
class QPushButton;
class QFrame;

// Short message, detail behind "详细情况>>>", the operator's remark, print and save to XT_ERROR0.
class TfrmMessage : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 336;
    static constexpr int kCollapsedHeight = 143;
    static constexpr int kExpandedHeight = 286;

    explicit TfrmMessage(QWidget* parent = nullptr);

    // Caption (the application title when empty), the short text and the detail memo's text.
    void SetMessage(const QString& caption, const QString& shortText, const QString& detailText);
    bool Expanded() const;
    // The detail as given (the memo is read-only); the remark as typed, lines ended by CR LF.
    QString DetailText() const;
    QString RemarkText() const;

    // The printer the print button uses; by default the workstation's default printer.
    using PrinterFactory = std::function<std::unique_ptr<QPrinter>()>;
    static void SetPrinterFactory(PrinterFactory factory);

public slots:
    void btnDetailsClick();
    void btnPrintClick();
    void Button1Click();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void setHeight(int h);

    QLabel* icon_;
    QPlainTextEdit* MemoMsg_;
    QPushButton* btnDetails_;
    QPushButton* btnOK_;
    QPushButton* btnPrint_;
    QPushButton* Button1_;
    QFrame* panel_;
    QPlainTextEdit* memoMsgDetails_;
    QPlainTextEdit* mnoUser_;
    QString detail_;
};

// Prints the lines of a text on a 15 x 15 mm page (150 x 150 tenths of a millimetre) at x = 50,
// y = 100 + 150 x line (dots at 600 dpi), in 宋体 11 bold; lines below the page go on to further pages.
// Throws std::runtime_error when the job cannot be started.
void PrintMessageLines(QPrinter& printer, const QStringList& lines);

// E_MSG0 of the error table: remark, LF, CR and the detail when the remark is not blank, else the
// detail alone.
QString ErrorTableMessage(const QString& remark, const QString& detail);
// Inserts one XT_ERROR0 row of the session's operator, machine and system on the main connection
// (the key from its sequence). Database errors propagate as EDatabaseError; the caller commits.
void InsertErrorRecord(const QString& message);

// The numbered message of fee entry: an icon, the message and a number label, 336 x 143.
class TfrmmzsfMessage : public QDialog {
    Q_OBJECT
public:
    explicit TfrmmzsfMessage(QWidget* parent = nullptr);
    void SetMessage(const QString& caption, const QString& text, const QString& number);

protected:
    void showEvent(QShowEvent* e) override;

private:
    QPlainTextEdit* MemoMsg_;
    QLabel* Label1_;
};

// Shows TfrmmzsfMessage modally with the caption, the message and the number label.
void ShowNumberedMessage(const QString& caption, const QString& text, const QString& number);

// The fonts of the system: 宋体 with the CJK fonts of this platform in its place.
QFont SystemFont(int pointSize, bool bold = false);
