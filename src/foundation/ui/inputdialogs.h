#pragma once
// One-line input, pick-from-list and two-button choice dialogs. Each input dialog keeps the
// accepted text and an accepted flag: OK sets both, Cancel, Escape or the close box clear both.
#include <QDialog>

class DbQuery;
class QLabel;
class QLineEdit;
class QPushButton;
class TExpandComboBox;

class TfrmInputDialog : public QDialog {
    Q_OBJECT
public:
    explicit TfrmInputDialog(QWidget* parent = nullptr);

    void SetPrompt(const QString& prompt);
    void SetPassword(bool on);
    void SetDefault(const QString& text);
    QString Text() const { return text_; }
    bool Accepted() const { return accepted_; }

public slots:
    void accept() override;
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* e) override;
    // The value the OK button takes (the trimmed typed text).
    virtual QString typedText() const;
    QWidget* inputWidget() const { return input_; }
    void setInputWidget(QWidget* w);

private:
    QLabel* LblPrompt_;
    QWidget* input_ = nullptr;
    QLineEdit* edit_ = nullptr;
    QPushButton* BtnOK_;
    QPushButton* BtnCancel_;
    QString text_;
    bool accepted_ = false;
};

// The same frame with a drop-down list in place of the edit.
class TfrmSelectDialog : public TfrmInputDialog {
    Q_OBJECT
public:
    explicit TfrmSelectDialog(QWidget* parent = nullptr);
    TExpandComboBox* List() const { return list_; }
    void SetEntries(const QStringList& entries);

protected:
    QString typedText() const override;

private:
    TExpandComboBox* list_;
};

// Two buttons; the caller reads the clicked button's caption.
class TfrmSelectButton : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSelectButton(QWidget* parent = nullptr);
    void SetPrompt(const QString& prompt);
    // The clicked button's caption, trimmed, accelerator marker included; empty when none.
    QString ClickedCaption() const { return clicked_; }
    bool Clicked() const { return !clicked_.isEmpty(); }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void clickedButton(QPushButton* b);

    QLabel* LblPrompt_;
    QString clicked_;
};

// True and the trimmed typed text on OK; false and an empty text on cancel.
bool ShowInputDialog(const QString& prompt, QString& text);
bool ShowPasswordDialog(const QString& prompt, QString& text);
bool ShowInputDialogWithDefault(const QString& prompt, const QString& defaultText, QString& text);
// The list holds the first column of every row of the open query, from its first row; the first
// entry is selected. True and the chosen text (trimmed) on OK. The query is left at its end.
bool PickFromQuery(const QString& prompt, DbQuery& query, QString& text);
// TfrmSelectButton with the prompt and without border icons; true and the clicked button's caption
// when a button was clicked.
bool ShowSelectButton(const QString& prompt, QString& caption);
// The file dialog of the program (Qt's own, the same on every desktop): a file to save (any name)
// or to open (an existing one); empty when cancelled. Tests answer it through DialogHook with the
// kind "savefile" or "openfile". `directory`: the folder it starts in (empty: the current one).
QString AskFileName(QWidget* parent, bool save, const QString& caption, const QString& filter,
                    const QString& defaultSuffix = QString(), const QString& objectName = QString(),
                    const QString& directory = QString());
