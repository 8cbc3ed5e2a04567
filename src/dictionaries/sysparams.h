#pragma once
// 系统参数设置: the operator's own settings (input method, look-up behaviour, print choices),
// saved as his rows of XT_YHCS00 and in force in the session as soon as the window closes.
#include "foundation/ui/basewindows.h"

#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

// The stored match mode of a 匹配方向 text: "Y", "N", any other text "X"; and back.
QString MatchDirectionValue(const QString& text);
QString MatchDirectionText(const QString& value);
// The look-up search column of a 查询方式 text (0 to 3), -1 for any other text.
int SearchColumnOf(const QString& text);

class TfrmMZSF_SysParams : public TfrmRootModel {
    Q_OBJECT
public:
    explicit TfrmMZSF_SysParams(QWidget* parent = nullptr);

    void FormShow();
    // 确定(&Q): the six checks, the save, the session values; closes when saved.
    bool SaveSettings();

    QComboBox *edInputMethod, *edInputMethodType, *edPPFX00;
    QSpinBox* edJLS000;
    QCheckBox *ckShowKJ, *ckNewFPGS, *ckQYKPXT;
    QRadioButton *RadioButton1, *ckFPPreview, *ckMZGHDPreview, *RadioButton4, *ckMZYJJPreview, *RadioButton6;
    QRadioButton *RadioButton3, *ckRQDPreview, *ckMZBLPrint, *ckMZBLPreview, *ckMZJSDPreview, *RadioButton7;
    QRadioButton *ckDYFP, *ckDYJSD, *RadioButton2, *ckDYYJJTK, *RadioButton5, *ckDYFP_TK, *ckDYJSD_TK;
    QLineEdit* edGHYXTS;
    QCheckBox *ckDYYBFP, *ckBLHSC0, *ckPJHSC0;
    QLineEdit *edMZJZBSJ, *edTJFromTime, *edTJToTime;
    QLabel* lbYBJK;
    QCheckBox *ckJKAJEBSJ, *ckICKDK;
    QRadioButton *ckMRGE, *ckNewGS, *ckKJPZ;
    QPushButton *btnOK, *btnCancel;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool shown_ = false;
};
