#pragma once
// The template parameter dialog "自定义参数" (TFrm_Tpl_ParamValue): one input per parameter of a
// print template, laid out in columns, and the choice among the template's other grid SQL texts.
#include "printing/template.h"

#include <QDialog>

class QFrame;
class QPushButton;
class TExpandComboBox;

class TFrm_Tpl_ParamValue : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_Tpl_ParamValue(QWidget* parent = nullptr);

    // Builds a control per parameter (none for system names and edit types above 6).
    void BuildParamControls(const QList<TSqlParam>& params, const QString& sysId, int tempId);
    void FillOtherSqls(const QList<TTemplateSqlChoice>& choices);
    // Writes DisplayText and SqlValue of each parameter with a control; the chosen other SQL.
    void ReadParamValues(QList<TSqlParam>& params, QString& otherSql) const;

    QFrame* PnlCtrl;
    TExpandComboBox* EcmbOtherSQLs;
    QPushButton* BtnOk;
    QPushButton* BtnCancel;
    QList<QWidget*> Controls;  // one per parameter, null where it has none

private:
    // Dates start at yesterday for the templates listed in XT_ZDYBBMRRQWQYTDDBBID.
    QDate defaultDate(const QString& sysId, int tempId) const;
};

// Creates the dialog captioned with the template name and "_参数", shows it modally and reads the
// values back on OK. False when the operator cancels.
bool ShowTemplateParamDialog(const QString& templateName, QList<TSqlParam>& params,
                             const QList<TTemplateSqlChoice>& choices, const QString& sysId, int tempId,
                             QString& otherSql);
