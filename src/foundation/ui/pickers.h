#pragma once
// The look-up pickers: small modal windows that pick one row of a dictionary by a typed input code
// (departments, doctors, specialties, patients, contract units, addresses). A caller creates one,
// calls its setter, runs it modally (RunModal) and, when it was accepted, reads the fields it
// needs of the current row (FieldText). Typed text is folded and matched as in the look-up edit
// (inputeditbde.h): bound, lower-cased, "%", "_" and "\" as themselves.
#include "foundation/ui/inputeditbde.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TDBGridEh;
class TGridQuery;

// The doctor picker's department preset: a caller that wants one department's doctors first
// stores its name here; the picker applies it when it shows and puts "所有科室" back.
extern QString ShowInputDeptPreset;

class TLookupPicker : public QDialog {
    Q_OBJECT
public:
    struct MatchButton {
        QString caption;
        QString column;
    };
    // The grid columns: field, title, width in pixels.
    struct GridColumn {
        QString field;
        QString title;
        int width;
    };

    QLineEdit* SearchEdit() const { return edSRM_; }
    TDBGridEh* Grid() const { return grid_; }
    TGridQuery* Query() const { return query_; }
    QRadioButton* MatchRadio(int i) const;
    // The checked button's column.
    QString MatchColumn() const;
    // The current row of the query, -1 when it has none.
    int CurrentRow() const;
    // A field of the current row; empty when there is none.
    QString FieldText(const QString& field) const;

    // Lists what the search edit and the buttons ask for.
    void Search();

protected:
    TLookupPicker(const QString& objectName, const QString& caption, const QList<MatchButton>& buttons,
                  int checkedButton, const QList<GridColumn>& columns, QWidget* parent);

    // The source with its fixed condition ("select ... from ... where ..."), the conditions the
    // picker adds (joined by "and"), the order and the row limit (0 none).
    virtual QString Source() const = 0;
    virtual QStringList ExtraConditions(DbBinds& binds) const;
    virtual QString OrderBy() const;
    virtual int RowLimit() const { return 0; }
    // A list that fills as it scrolls: batches of FetchBatch() rows ordered by FetchKeys(), the
    // result columns that identify a row (see TGridQuery::SetIncremental); OrderBy and RowLimit are
    // then not used. No keys: every row at once.
    virtual QStringList FetchKeys() const { return {}; }
    virtual int FetchBatch() const { return 200; }
    // Whether the keys are the leading columns of one index of one table.
    virtual bool FetchKeysOneIndex() const { return false; }
    // The typed text is matched: from the start only (true) or anywhere.
    virtual bool PrefixOnly() const;
    // Whether typing refilters the list.
    virtual bool TypingSearches() const { return true; }
    // Rows PgUp / PgDn move; 0: the keys do nothing.
    virtual int PageRows() const { return 0; }
    // Checks the button named by the operator's look-up field FZSRF0, when one is.
    void CheckButtonOfOperatorField();

    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool HandleListKey(QKeyEvent* e);

    QWidget* topPanel_;
    QLineEdit* edSRM_;
    QList<QRadioButton*> radios_;
    QPushButton* btnCancel_;
    TDBGridEh* grid_;
    TGridQuery* query_;
    bool windowKeys_ = false;  // the list keys work anywhere in the window

private:
    void MoveRow(int delta);
    QList<MatchButton> buttons_;
};

class TfrmMZSF_ShowBMMC : public TLookupPicker {
    Q_OBJECT
public:
    explicit TfrmMZSF_ShowBMMC(QWidget* parent = nullptr);
    void SetSearchText(const QString& text);
    // "挂号科室", "执行科室" or "所有科室".
    void SetDeptKind(const QString& kind);
    QComboBox* CategoryList() const { return cbLB_; }

protected:
    QString Source() const override;
    QStringList ExtraConditions(DbBinds& binds) const override;

private:
    QString KindCondition() const;
    void FillCategories();
    QComboBox* cbLB_;
    QString kind_ = QStringLiteral("所有科室");
};

class TfrmMZSF_ShowInput : public TLookupPicker {
    Q_OBJECT
public:
    explicit TfrmMZSF_ShowInput(QWidget* parent = nullptr);
    void SetSearchText(const QString& text);
    QComboBox* DeptList() const { return cbKS_; }

protected:
    QString Source() const override;
    QStringList ExtraConditions(DbBinds& binds) const override;
    void showEvent(QShowEvent* event) override;

private:
    QComboBox* cbKS_;
};

class TfrmMZSF_ShowZKMC : public TLookupPicker {
    Q_OBJECT
public:
    explicit TfrmMZSF_ShowZKMC(QWidget* parent = nullptr);

protected:
    QString Source() const override;
};

class TfrmZYSF_ShowBRXX00 : public TLookupPicker {
    Q_OBJECT
public:
    explicit TfrmZYSF_ShowBRXX00(QWidget* parent = nullptr);
    // Program text added to every search (never operator input).
    void SetCondition(const QString& condition);
    // "1": insured patients only.
    QString InsuredFlag;

protected:
    QString Source() const override;
    QStringList ExtraConditions(DbBinds& binds) const override;
    bool PrefixOnly() const override { return true; }
    int PageRows() const override { return 20; }
    // A patient register is large: the list shows the first rows of a search.
    int RowLimit() const override { return 500; }

private:
    QString condition_;
};

class TfrmMZSF_ShowTYDWMC : public TLookupPicker {
    Q_OBJECT
public:
    explicit TfrmMZSF_ShowTYDWMC(QWidget* parent = nullptr);

protected:
    QString Source() const override;
    bool PrefixOnly() const override { return true; }
};

class TfrmMZSF_DZZDB0 : public TLookupPicker {
    Q_OBJECT
public:
    explicit TfrmMZSF_DZZDB0(QWidget* parent = nullptr);
    void SetSearchText(const QString& text);

protected:
    QString Source() const override;
    bool TypingSearches() const override { return false; }
};
