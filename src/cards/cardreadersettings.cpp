/*
 * Lets the user set the port, model and card kind of up to four readers, plus the insurance and
 * staff card kinds. CurrentCardReaderChoices takes the settings in effect into a plain
 * CardReaderChoices, the dialog shows that and builds a new one from its controls, and
 * ApplyCardReaderChoices puts it into the login settings, CardReaderState and Login.INI. The model
 * chosen for a reader decides which kinds its list offers. While the dialog fills its own
 * controls, populating_ keeps their change signals from starting another fill.
 */
#include "cards/cardreadersettings.h"
#include "shell/windowregistry.h"

#include "cards/cardreader.h"
#include "foundation/db/datamodule.h"
#include "foundation/loginini.h"
#include "foundation/text/inifile.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString kCombinedReader = QStringLiteral("NORVANE-750");

// Takes the first column as code and the second as name, so every statement passed in must select
// them in that order.
QList<CardCodeName> codeNames(const QString& sql) {
    DbQuery q(&dm().DBHis);
    q.SetSql(sql);
    q.Open();
    QList<CardCodeName> out;
    for (; !q.Eof(); q.Next()) out.append({q.Field(0).AsString().trimmed(), q.Field(1).AsString().trimmed()});
    return out;
}

void fillCombo(QComboBox* box, const QList<CardCodeName>& items, const QString& selected) {
    box->clear();
    // The code travels as item data, which is what comboCode reads back; an entry without a name
    // shows its code instead.
    for (const auto& i : items) box->addItem(i.Name.isEmpty() ? i.Code : i.Name, i.Code);
    const int at = box->findData(selected.trimmed());
    // A code that is not in the list falls back to the first entry, and an empty list leaves
    // nothing selected.
    box->setCurrentIndex(at >= 0 ? at : (box->count() ? 0 : -1));
}

QString comboCode(const QComboBox* box) { return box->currentData().toString(); }

// Gives the position of the radio button: 1 to 4 become 0 to 3, and 100 (USB) becomes 4. Other
// values would index outside the five buttons, so the port must first pass through
// CurrentCardReaderChoices.
int portIndex(int port) { return port == 100 ? 4 : port - 1; }

}  // namespace

// Not a plain read: it also corrects the shared settings, setting the occupied flag to "0" unless
// it is "1" and bringing the ports into range.
CardReaderChoices CurrentCardReaderChoices() {
    CardReaderChoices c;
    c.PortOccupied = LoginIniSettings.ReaderInInterface == QLatin1String("1");
    if (!c.PortOccupied) LoginIniSettings.ReaderInInterface = QStringLiteral("0");
    c.ReaderCount = qBound(1, CardReaderState.ReaderCount, 4);
    for (int r = 0; r < 4; ++r) {
        // A reference, so the correction stays in CardReaderState. With two readers and the ports
        // 0, 7, 0, 0 the state becomes 1, 100, 0, 0, while the result shows 1, 100, 1, 1 because
        // the dialog needs a button to check for each reader.
        int& port = CardReaderState.Ports[r];
        if (port >= 5) port = 100;
        else if (port < 1) port = (r == 0 || r < CardReaderState.ReaderCount) ? 1 : 0;
        c.Readers[r].Port = port < 1 ? 1 : port;
        c.Readers[r].Model = CardReaderState.Models[r].trimmed();
        c.Readers[r].Kind = CardReaderState.FirstKinds[r].trimmed();
    }
    c.StaffKind = LoginIniSettings.StaffCardKind;
    c.InsuranceKind = LoginIniSettings.InsuranceCardKind;
    return c;
}

QList<CardCodeName> ReaderModelChoices(int reader, int readerCount) {
    QList<CardCodeName> all = codeNames(QStringLiteral(
        "select KJDH00, KJMC00 from IC_KJDM00 where SYBZ00 <> 0 order by SYBZ00, KJDH00"));
    // The reader index starts at 0, so the combined model is offered only where no further reader
    // follows. With two readers, index 0 loses it (2 > 1) and index 1 keeps it.
    if (readerCount > reader + 1) all.removeIf([](const CardCodeName& m) { return m.Code == kCombinedReader; });
    return all;
}

QList<CardCodeName> CardKindChoices(bool insuranceOnly) {
    // Unlike the kinds ParseCardKindLists matches against, these lists may also hold wildcards and
    // magnetic kinds.
    return codeNames(insuranceOnly
                         ? QStringLiteral("select KLDH00, KLWBMC from IC_KLDM00 where SYBZ00 <> '0' and KLLB00 = '1' order by SYBZ00, KLDH00")
                         : QStringLiteral("select KLDH00, KLWBMC from IC_KLDM00 where SYBZ00 <> '0' order by SYBZ00, KLDH00"));
}

// Memory is updated before the file. ParseCardKindLists reads the database, and an error there
// leaves Login.INI as it was.
void ApplyCardReaderChoices(const CardReaderChoices& c) {
    TLoginIniSettings& ini = LoginIniSettings;
    ini.ReaderInInterface = c.PortOccupied ? QStringLiteral("1") : QStringLiteral("0");
    const int count = qBound(1, c.ReaderCount, 4);
    QString com, models, kinds;
    for (int r = 0; r < count; ++r) {
        // Each entry needs its closing semicolon, because the parsers ignore text after the last
        // one.
        com += (c.Readers[r].Port == 100 ? QStringLiteral("100") : QString::number(c.Readers[r].Port)) + u';';
        models += c.Readers[r].Model + u';';
        kinds += c.Readers[r].Kind + u';';
    }
    ini.CardPorts = com;
    ini.CardReaderModels = models;
    ini.PatientCardKinds = kinds;
    ini.StaffCardKind = c.StaffKind;
    ini.InsuranceCardKind = c.InsuranceKind;

    TCardReaderState& s = CardReaderState;
    // Also sets ReaderCount, which becomes the number of entries just built.
    s.Ports = ParseComPorts(com);
    s.Models = ParseReaderModels(models);
    s.KindLists = ParseCardKindLists(kinds);
    s.FirstKinds = ParseCardKinds(kinds);
    // Must follow the parsing, since it copies the first reader's new values into the current
    // ones.
    SelectFirstReader();

    IniFile file(LoginIniPath());
    // The file holds the texts without the last semicolon, so "1;100;" is written as "1;100". At
    // least one reader is always built, so there is a character to cut.
    file.WriteString(QStringLiteral("ICK"), QStringLiteral("COM"), com.chopped(1));
    file.WriteString(QStringLiteral("ICK"), QStringLiteral("ICKJ"), models.chopped(1));
    file.WriteString(QStringLiteral("ICK"), QStringLiteral("BRKL"), kinds.chopped(1));
    file.WriteString(QStringLiteral("ICK"), QStringLiteral("YGKL"), c.StaffKind);
    // The second staff kind has no control in the dialog; it is written back only when it is set.
    if (!ini.StaffCardKind2.isEmpty()) file.WriteString(QStringLiteral("ICK"), QStringLiteral("YGKL2"), ini.StaffCardKind2);
    file.WriteString(QStringLiteral("ICK"), QStringLiteral("YBKL"), c.InsuranceKind);
}

TfrmICK_DKJXX::TfrmICK_DKJXX(QWidget* parent) : TfrmRootModel(parent) {
    setObjectName(QStringLiteral("frmICK_DKJXX"));
    setWindowTitle(QStringLiteral("读卡设置"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto* top = new QVBoxLayout(this);
    auto* head = new QFormLayout;
    cbCOMIN = new QComboBox(this);
    cbCOMIN->setObjectName(QStringLiteral("cbCOMIN"));
    cbCOMIN->addItems({QStringLiteral("关闭"), QStringLiteral("占用")});
    head->addRow(QStringLiteral("串口占用状态"), cbCOMIN);
    cbReaderCount = new QComboBox(this);
    cbReaderCount->setObjectName(QStringLiteral("cbReaderCount"));
    cbReaderCount->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
    head->addRow(QStringLiteral("卡具数"), cbReaderCount);
    top->addLayout(head);

    tabReaders = new QTabWidget(this);
    tabReaders->setObjectName(QStringLiteral("tabReaders"));
    static const char* const portNames[] = {"COM1", "COM2", "COM3", "COM4", "USB"};
    for (int r = 0; r < 4; ++r) {
        auto* page = new QWidget(tabReaders);
        auto* form = new QFormLayout(page);
        auto* ports = new QGroupBox(QStringLiteral("串口"), page);
        auto* portRow = new QHBoxLayout(ports);
        auto* group = new QButtonGroup(page);
        // The button order is a rule shared with portIndex and Choices: places 0 to 3 are COM1 to
        // COM4 and place 4 is USB.
        for (int p = 0; p < 5; ++p) {
            auto* rb = new QRadioButton(QString::fromLatin1(portNames[p]), ports);
            rb->setObjectName(QStringLiteral("rbPort%1_%2").arg(r + 1).arg(QString::fromLatin1(portNames[p])));
            group->addButton(rb);
            portRow->addWidget(rb);
            rbPorts[r][p] = rb;
        }
        form->addRow(ports);
        cbModels[r] = new QComboBox(page);
        cbModels[r]->setObjectName(QStringLiteral("cbModel%1").arg(r + 1));
        form->addRow(QStringLiteral("卡具："), cbModels[r]);
        cbKinds[r] = new QComboBox(page);
        cbKinds[r]->setObjectName(QStringLiteral("cbKind%1").arg(r + 1));
        form->addRow(QStringLiteral("病人卡："), cbKinds[r]);
        tabReaders->addTab(page, QStringLiteral("卡具%1").arg(r + 1));
        // Choosing another model refills that reader's kinds, since the combined model takes
        // insurance kinds only.
        connect(cbModels[r], &QComboBox::currentIndexChanged, this, [this, r](int) {
            if (!populating_) FillReader(r, true);
        });
    }
    top->addWidget(tabReaders);

    auto* kinds = new QFormLayout;
    cbYBKL = new QComboBox(this);
    cbYBKL->setObjectName(QStringLiteral("cbYBKL"));
    kinds->addRow(QStringLiteral("医保卡："), cbYBKL);
    cbYGKL = new QComboBox(this);
    cbYGKL->setObjectName(QStringLiteral("cbYGKL"));
    kinds->addRow(QStringLiteral("员工卡："), cbYGKL);
    top->addLayout(kinds);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    top->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &TfrmICK_DKJXX::Confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Connected after the entries were added, as adding them to an empty box selects the first one
    // and would already signal a change.
    connect(cbReaderCount, &QComboBox::currentIndexChanged, this, &TfrmICK_DKJXX::ReaderCountChanged);

    // Comes last because it uses the tabs, buttons and lists created above.
    Populate();
}

// Runs at opening and again after each change of the reader count, and rereads the shared state
// each time.
void TfrmICK_DKJXX::Populate() {
    populating_ = true;
    shown_ = CurrentCardReaderChoices();
    cbCOMIN->setCurrentIndex(shown_.PortOccupied ? 1 : 0);
    cbReaderCount->setCurrentIndex(shown_.ReaderCount - 1);
    for (int r = 0; r < 4; ++r) {
        // Tabs beyond the count are only hidden. Their controls are still filled, since Choices
        // reads all four readers.
        tabReaders->setTabVisible(r, r < shown_.ReaderCount);
        rbPorts[r][portIndex(shown_.Readers[r].Port)]->setChecked(true);
        // The model is filled before the kinds, because FillReader looks at the selected model to
        // pick the list.
        fillCombo(cbModels[r], ReaderModelChoices(r, shown_.ReaderCount), shown_.Readers[r].Model);
        FillReader(r, true);
    }
    fillCombo(cbYBKL, CardKindChoices(true), shown_.InsuranceKind);
    fillCombo(cbYGKL, CardKindChoices(false), shown_.StaffKind);
    tabReaders->setCurrentIndex(0);
    populating_ = false;
}

void TfrmICK_DKJXX::FillReader(int r, bool) {
    // Restores the former value instead of clearing it: inside Populate the flag must stay set, or
    // filling the next model list would start a fill of its own.
    const bool wasPopulating = populating_;
    populating_ = true;
    // The kind shown at the last Populate is selected again if the new list has it; otherwise the
    // first entry is taken.
    fillCombo(cbKinds[r], CardKindChoices(comboCode(cbModels[r]) == kCombinedReader), shown_.Readers[r].Kind);
    populating_ = wasPopulating;
}

void TfrmICK_DKJXX::ReaderCountChanged(int index) {
    // Populate sets this box itself, and without the guard it would call itself again through the
    // signal.
    if (populating_) return;
    // The count goes into CardReaderState first, because Populate takes it from there.
    CardReaderState.ReaderCount = index + 1;
    Populate();
}

CardReaderChoices TfrmICK_DKJXX::Choices() const {
    CardReaderChoices c;
    c.PortOccupied = cbCOMIN->currentIndex() == 1;
    c.ReaderCount = cbReaderCount->currentIndex() + 1;
    for (int r = 0; r < 4; ++r) {
        int port = 1;
        // Reverses portIndex: place 2 gives port 3 and place 4 gives 100. With no button checked
        // the port stays 1.
        for (int p = 0; p < 5; ++p)
            if (rbPorts[r][p]->isChecked()) port = p == 4 ? 100 : p + 1;
        c.Readers[r] = {port, comboCode(cbModels[r]), comboCode(cbKinds[r])};
    }
    c.StaffKind = comboCode(cbYGKL);
    c.InsuranceKind = comboCode(cbYBKL);
    return c;
}

void TfrmICK_DKJXX::Confirm() {
    ApplyCardReaderChoices(Choices());
    accept();
}

void OpenCardReaderSettings(QWidget* parent) {
    auto* w = new TfrmICK_DKJXX(parent);
    // show() returns at once and no pointer is kept, so the dialog has to delete itself when it
    // closes.
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
}

// "修改卡具类型" of the main menu.
KAVREL_REGISTER_WINDOW(TfrmICK_DKJXX, [](const TWindowRequest& r) { return new TfrmICK_DKJXX(r.owner); });
