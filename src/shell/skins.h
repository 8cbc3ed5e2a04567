#pragma once
// Window skins: each skin is a Qt style sheet file in the program folder's "skins/"; the operator's
// choice is the operator parameter SYSTEMSKIN ("无" for none).
#include <QDialog>
#include <QString>
#include <QStringList>

class QComboBox;
class QPushButton;

// The skin engine of the run: one skin file and its active switch, applied to the whole application.
class TSkinData {
public:
    void SetSkinFile(const QString& path) { skinFile_ = path; }
    const QString& SkinFile() const { return skinFile_; }
    bool Active() const { return active_; }
    // A file that cannot be read draws no skin.
    void Activate();
    void Deactivate();
private:
    QString skinFile_;
    bool active_ = false;
};
TSkinData& SkinData();

QString SkinFolder();  // program folder + "skins/"
// The operator's stored skin, "无" when none.
QString OperatorSkinName();
void LoadOperatorSkin();
void ShowSkinForm();

class TfrmSetSkin : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSetSkin(QWidget* parent = nullptr);
    void FillSkinList(const QString& folder);
    QComboBox* ComboBox1;
    QPushButton* BitBtn2;  // OK
    QPushButton* BitBtn1;  // Cancel
private:
    void preview(const QString& name);
    void save();
    QString folder_;
    QString current_;
};
