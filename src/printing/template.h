#pragma once
// Print templates: page layouts the hospital keeps in the template tables (t_ctltemp and its
// companions) instead of in the program. TPrintTemplate is one template in memory: it loads the
// rows for a system and a template id, asks for the template's parameters, runs the template's own
// SQL on the main connection with every value bound, and answers the text of each item for the
// current data row. Positions are tenths of a millimetre, paper sizes millimetres.
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <functional>
#include <memory>

class DbQuery;

struct TFontStyleSet {
    bool bold = false;
    bool italic = false;
};
// "10" bold, "01" italic, "11" both.
TFontStyleSet ParseTemplateFontStyle(const QString& text);
// A stored colour 0x00BBGGRR.
QColor TemplateColor(int value);

struct TxxLabel {
    QString F_NameEG, F_Caption, F_Field;
    bool F_Print = false, F_Visual = false;
    QString F_FontName;
    int F_FontSize = 9;
    TFontStyleSet F_FontStyle;
    int F_FontColor = 0;
    int F_HAlign = 0, F_VAlign = 0;
    bool F_Disperse = false, F_MulLine = false;
    int F_Left = 0, F_Top = 0, F_Height = 0, F_Width = 0;
};

struct TxxEdit {
    int F_Sequence = 0;
    QString F_NameEG, F_Field;
    int F_HAlign = 0, F_VAlign = 0;
    bool F_Disperse = false, F_Print = false, F_Visual = false;
    int F_Left = 0, F_Top = 0, F_Width = 0, F_Height = 0;
    QString F_FontName;
    int F_FontSize = 9;
    TFontStyleSet F_FontStyle;
    int F_FontColor = 0;
};

struct TxxDate {
    int F_Sequence = 0;
    QString F_NameEG, F_Field;
    bool F_Print = false, F_Visual = false;
    int F_Left = 0, F_Top = 0, F_Width = 0, F_Height = 0;
    QString F_FontName;
    int F_FontSize = 9;
    TFontStyleSet F_FontStyle;
    int F_FontColor = 0;
};

struct TxxLine {
    QString F_NameEG;
    int F_Color = 0;
    bool F_Print = false, F_Visual = false;
    int F_Left = 0, F_Top = 0, F_Length = 0, F_Direction = 1, F_ThickNess = 1;
};

struct TGridHead {
    QString Caption;
    bool Used = false;
};

struct TxxGridCol {
    QList<TGridHead> Heads;
    QString F_ColField;
    int F_ColAlign = 0, F_ColPageType = 0, F_ColDataType = 0, F_ColWidth = 0;
    bool F_ColVisual = false, F_ColPrint = false, F_ColFixed = false;
    // [0] page footer, [1] closing total; [..][0] footer text, [1] count, [2] sum
    std::array<std::array<QVariant, 3>, 2> Values;
};

struct TSqlParam {
    QString ParamName;
    quint8 EditType = 0;
    quint8 ValueType = 0;  // 0 and 2 text, 1 number
    QString ComboStr;
    QString DisplayText;
    QString SqlValue;
};

struct TSqlParamList {
    int F_Sequence = 0;
    int F_ParamID = 0;
    TSqlParam Param;
};

struct TxxGrid {
    int F_Sequence = 0;
    QString F_NameEG, F_Sql, F_MasterField;
    int F_FixRows = 1, F_Rows = 0, F_Pack = 0, F_DetailColor = 0, F_PrintColor = 0, F_FixColor = 0xFFFFFF,
        F_LineColor = 0;
    bool F_Visual = false;
    int F_Left = 0, F_Top = 0, F_Width = 0, F_Height = 0, F_FixHeight = 0, F_DetailHeight = 0;
    QString F_FontName1, F_FontName2;
    int F_FontSize1 = 9, F_FontSize2 = 9, F_FontColor1 = 0, F_FontColor2 = 0;
    TFontStyleSet F_FontStyle1, F_FontStyle2;
    bool F_PrintHeader = false, F_PrintDetail = false, F_PrintVLine = false, F_PrintHLine = false;
    int F_Interval = 0, F_BorderStyle = 0, F_BorderColor = 0;
    bool F_FillAll = false;

    QString Sql;
    QList<TSqlParam> Params;
    QList<TxxGridCol> Cols;
    int FirstCol = 0, LastCol = 0;
    bool HasPageFooter = false, HasTotalFooter = false;
    int PageFooterRows = 0;
};

// The rows of a template's data set, held with a current row, and filtered to the grid rows of the
// current main row when the grid has a master field.
class TemplateData {
public:
    void Fill(DbQuery& query);  // takes the query's rows; the query stays as it is
    void Clear();
    bool Active() const { return active_; }
    void First() { row_ = 0; }
    void Next() {
        if (row_ < count()) ++row_;
    }
    void Prior() {
        if (row_ > 0) --row_;
    }
    bool Eof() const { return !active_ || row_ >= count(); }
    int RecordCount() const { return active_ ? count() : 0; }
    int TotalCount() const { return static_cast<int>(rows_.size()); }  // without the filter
    int FieldIndex(const QString& name) const;  // -1 when there is none; case does not matter
    bool HasField(const QString& name) const { return FieldIndex(name) >= 0; }
    bool IsNumericField(const QString& name) const;
    // The text of a field on the current row: numbers in their shortest decimal form, NULL empty.
    QString FieldText(const QString& name) const;
    // Keeps the rows whose field equals `value` (as a number for number fields, else as text).
    void SetFilter(const QString& field, const QString& value);
    void ClearFilter();

private:
    int count() const { return filtered_ ? static_cast<int>(index_.size()) : static_cast<int>(rows_.size()); }
    const QVariantList* current() const;
    QStringList columns_;
    QList<bool> numeric_;
    QList<QVariantList> rows_;
    QList<int> index_;
    bool filtered_ = false;
    bool active_ = false;
    int row_ = 0;
};

// Rows of t_SQLlist offered in the parameter dialog.
struct TTemplateSqlChoice {
    QString F_NAMECN;
    QString F_SQL;
};

class TPrintTemplate {
public:
    TPrintTemplate();
    ~TPrintTemplate();

    QString SysId;
    int TempId = 0;
    // t_ctltemp
    QString F_Sql, F_NameCn;
    int F_Width = 210, F_Height = 297, F_Orientation = 0, F_DataSrc = 0, F_Model = 0, F_ModelColCount = 1,
        F_ModelRowCount = 1, F_MENUSHOW = 0;
    double F_Zoom = 1;
    int F_Color = 0, F_BorderColor = 0, F_Pack = 0, F_ModelDirect = 0;
    bool Found = false;  // a t_ctltemp row was read

    int RowsPerPage = 20;
    int PageCounter = 0;
    QStringList CallerTexts;
    QString OtherSql;
    QList<TSqlParamList> ParamList;
    QList<TTemplateSqlChoice> SqlChoices;
    QList<TxxLabel> Labels;
    QList<TxxLine> Lines;
    QList<TxxEdit> Edits;
    QList<TxxDate> Dates;
    QList<TxxGrid> Grids;

    TemplateData MainData;
    TemplateData GridData;

    // Loads the template; false when its tables could not be read or the operator cancelled the
    // parameter dialog. The main and grid SQL run unless the data sets are already filled.
    bool Load(const QString& sysId, int tempId);

    QString LabelText(const TxxLabel& label);
    QString EditText(const TxxEdit& edit);
    QString CellText(const TxxGridCol& col);
    QString SystemValue(const QString& name);
    QString EvaluateExpression(const TemplateData& data, const QString& text) const;
    QString CallerText(int n) const;

    // Runs one of the template's SQL texts with its parameters bound (main, grid, alternative).
    // A failure shows "无效的SQL语句：" and the SQL (caption "报表") and leaves the set closed.
    void OpenTemplateSql(TemplateData& target, const QString& sql, const QList<TSqlParam>& params);

    // The parameter dialog; tests replace it. Returns false when the operator cancels.
    using ParamDialog = bool (*)(const QString& templateName, QList<TSqlParam>& params,
                                 const QList<TTemplateSqlChoice>& choices, const QString& sysId, int tempId,
                                 QString& otherSql);
    static void SetParamDialog(ParamDialog dialog);

private:
    bool loadRows();
};

// True for a name of at least four characters beginning (upper-cased) with "XT_", "CS_" or "DY_".
bool IsSystemParamName(const QString& name);
// Binds every ":name" of `sql` for the parameters (text or number by value type), outside quotes.
void BindTemplateParams(DbQuery& query, const QString& sql, const QList<TSqlParam>& params);
// A template's SQL (the report's, its grids', a parameter's list) is its author's text: it runs in a
// read-only unit of its own, so it writes nothing and neither sees nor ends a window's unit. `bind`
// binds its parameters, `take` reads its rows before the unit ends. A failing one is shown under
// `title`, with its text only to an operator who holds the SQL tool.
bool RunTemplateSql(const QString& sql, const std::function<void(DbQuery&)>& bind,
                    const std::function<void(DbQuery&)>& take, const QString& title);
// Shortest decimal text of a number, up to 15 significant digits.
QString TemplateNumberText(double value);
// To the nearest hundredth, ties to even.
double RoundHundredthsEven(double value);
