/*
 * Builds three settings windows and answers which printer a document kind goes to. Each window
 * fills its edits from settings held in memory; the invoice and slip sizes are first read again
 * from the database. The two paper windows send their edits to a stored procedure and change
 * memory only after it succeeds. The printer window works the other way round: memory first, then
 * the operator's stored rows are replaced. DocumentPrinter reads those same memory fields, so a
 * printer chosen here counts from the next lookup.
 */
#include "printing/pagesettings.h"
#include "foundation/ui/procedureunit.h"

#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/loginini.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/printerhelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Millimetres in their shortest decimal form.
QString MmText(double v) {
    // Starts from four fixed decimals and strips zeros, then the point: 290.7 gives "290.7000" and
    // ends as "290.7", 210 gives "210.0000" and ends as "210". The loop stops once the point is
    // gone, which keeps the last zero of 210.
    QString s = QString::number(v, 'f', 4);
    while (s.contains(u'.') && (s.endsWith(u'0') || s.endsWith(u'.'))) s.chop(1);
    return s;
}

// The object name repeats the member's name, so the widget can be found by name as well as through
// the pointer.
QPushButton* Button(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QLineEdit* Edit(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

// Runs a paper procedure and ends its unit: the window waits for nobody afterwards, so the write
// does not stay open. A refusal is rolled back and shown.
bool RunPaperProcedure(StoredProc& proc) { return RunProcedureUnit(proc); }

}  // namespace

QString WindowsDefaultPrinter() {
    // When Qt reports no system default, the program's own current default is shown instead of a
    // blank.
    const QString system = QPrinterInfo::defaultPrinterName();
    return system.isEmpty() ? CurrentDefaultPrinterName() : system;
}

// Kinds are compared exactly, and whatever is not GHD, FP or YB gets the printer for other
// documents; "ghd" in small letters would land there too.
QString DocumentPrinter(const QString& kind) {
    QString name;
    if (kind == QLatin1String("GHD")) name = LoginIniSettings.SlipPrinter;
    else if (kind == QLatin1String("FP")) name = LoginIniSettings.InvoicePrinter;
    else if (kind == QLatin1String("YB")) name = LoadedParameters.SF_YBPrinterM;
    else name = LoginIniSettings.OtherPrinter;
    // A name made only of blanks counts as not set and falls through to the current default
    // printer.
    name = name.trimmed();
    return name.isEmpty() ? CurrentDefaultPrinterName() : name;
}

// ---- 报表纸张设置 ----------------------------------------------------------------------------

TfrmZYSF_PageSetup::TfrmZYSF_PageSetup(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmZYSF_PageSetup"));
    setWindowTitle(QStringLiteral("报表纸张设置"));
    auto* layout = new QVBoxLayout(this);
    auto* tabs = new QTabWidget(this);
    auto* page = new QWidget(tabs);
    tabs->addTab(page, QStringLiteral("页面设置 "));
    auto* form = new QFormLayout(page);
    cmbpage = new QComboBox(page);
    cmbpage->setObjectName(QStringLiteral("cmbpage"));
    // The order of the entries is fixed: PaperKindChanged uses the index as the row of its size
    // table. Filling the empty box selects entry 0 before the signal is connected, so the window
    // opens on custom paper with writable edits, whatever size is stored.
    cmbpage->addItems({QStringLiteral("自定义纸张"), QStringLiteral("A4"), QStringLiteral("B4"), QStringLiteral("默认纸张大小")});
    form->addRow(QStringLiteral("纸张类型:"), cmbpage);
    edWidth = Edit(page, "edWidth");
    edHeight = Edit(page, "edHeight");
    form->addRow(QStringLiteral("宽:"), edWidth);
    form->addRow(QStringLiteral("高:"), edHeight);
    auto* dir = new QGroupBox(QStringLiteral("方向"), page);
    auto* dl = new QHBoxLayout(dir);
    ckZX = new QRadioButton(QStringLiteral("纵向(&T)"), dir);
    ckZX->setObjectName(QStringLiteral("ckZX"));
    ckHX = new QRadioButton(QStringLiteral("横向(&L)"), dir);
    ckHX->setObjectName(QStringLiteral("ckHX"));
    dl->addWidget(ckZX);
    dl->addWidget(ckHX);
    form->addRow(dir);
    ckZZZDKZ = new QCheckBox(QStringLiteral("报表打印纸张自动扩展"), page);
    ckZZZDKZ->setObjectName(QStringLiteral("ckZZZDKZ"));
    form->addRow(ckZZZDKZ);
    layout->addWidget(tabs);
    auto* row = new QHBoxLayout;
    BitBtn1 = Button(this, "BitBtn1", QStringLiteral("恢复默认设置(&R)"));
    BtnConfirm = Button(this, "BtnConfirm", QStringLiteral("保存(&Q)"));
    BtnCancel = Button(this, "BtnCancel", QStringLiteral("取消(&C)"));
    row->addWidget(BitBtn1);
    row->addStretch(1);
    row->addWidget(BtnConfirm);
    row->addWidget(BtnCancel);
    layout->addLayout(row);

    edWidth->setText(LoadedParameters.SF_USER_PageWidth);
    // The stored direction is "0" for upright; every other value, an empty one included, selects
    // landscape.
    edHeight->setText(LoadedParameters.SF_USER_PageHeigh);
    (LoadedParameters.SF_USER_PageDirect != QLatin1String("0") ? ckHX : ckZX)->setChecked(true);
    // Set before the toggled signal is connected, so showing the stored value does not write it
    // back.
    ckZZZDKZ->setChecked(LoadedParameters.SF_PRINTSCALE == QLatin1String("Y"));
    connect(cmbpage, &QComboBox::currentIndexChanged, this, &TfrmZYSF_PageSetup::PaperKindChanged);
    // This flag changes in memory with the click itself. Save does not send it to the procedure
    // and Cancel does not restore it.
    connect(ckZZZDKZ, &QCheckBox::toggled, this,
            [](bool on) { LoadedParameters.SF_PRINTSCALE = on ? QStringLiteral("Y") : QStringLiteral("N"); });
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmZYSF_PageSetup::RestoreDefaults);
    // The window closes only after the procedure took the values; after a refusal it stays open
    // with the typed sizes.
    connect(BtnConfirm, &QPushButton::clicked, this, [this] {
        if (Save()) accept();
    });
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Entry 0 unlocks the edits and leaves their numbers as a starting point. Entries 1 to 3 lock them
// and fill in a fixed size, so index 2 shows 250.7 by 360.4. An index of -1, no selection, locks
// the edits but leaves their text alone, and the range check keeps it out of the table.
void TfrmZYSF_PageSetup::PaperKindChanged(int index) {
    static const double sizes[][2] = {{0, 0}, {210, 290.7}, {250.7, 360.4}, {210, 270}};
    const bool custom = index == 0;
    edWidth->setReadOnly(!custom);
    edHeight->setReadOnly(!custom);
    if (custom || index < 0 || index > 3) return;
    edWidth->setText(MmText(sizes[index][0]));
    edHeight->setText(MmText(sizes[index][1]));
}

// Only fills the window from the system-wide defaults; nothing is stored or changed in memory
// until Save runs.
void TfrmZYSF_PageSetup::RestoreDefaults() {
    ckZX->setChecked(true);
    {
        // Without the blocker, a change to entry 3 would run PaperKindChanged, which locks both
        // edits and writes its own 210 by 270.
        const QSignalBlocker block(cmbpage);  // the edits keep their read-only state
        cmbpage->setCurrentIndex(3);
    }
    // Two fixed decimals here, so a default of 210 reads "210.00", where MmText would give "210".
    edWidth->setText(QString::number(LoadedParameters.SF_PageWidth, 'f', 2));
    edHeight->setText(QString::number(LoadedParameters.SF_PageHeigh, 'f', 2));
}

// Sends the size as typed, together with the direction, under the operator's number, so the
// setting belongs to that operator. The texts are not checked for being numbers here.
bool TfrmZYSF_PageSetup::Save() {
    const QString direction = ckZX->isChecked() ? QStringLiteral("0") : QStringLiteral("1");
    StoredProc proc(QStringLiteral("SP_SF_PAGE00_SETUP0"));
    proc.In(QStringLiteral("AD_YGBH00"), LoginSession.OperatorId)
        .In(QStringLiteral("AS_PDIREC"), direction)
        .In(QStringLiteral("AS_PHEIGH"), edHeight->text())
        .In(QStringLiteral("AS_PWIDTH"), edWidth->text())
        .Messages();
    // Memory is touched only below this point, so after a refusal the printing routines go on with
    // the old paper.
    if (!RunPaperProcedure(proc)) return false;
    LoadedParameters.SF_USER_PageWidth = edWidth->text();
    LoadedParameters.SF_USER_PageHeigh = edHeight->text();
    LoadedParameters.SF_USER_PageDirect = direction;
    return true;
}

// ---- 套打纸张设置 ----------------------------------------------------------------------------

TfrmMZSF_FPPageSetup::TfrmMZSF_FPPageSetup(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmMZSF_FPPageSetup"));
    setWindowTitle(QStringLiteral("套打纸张设置"));
    // The window deletes itself on closing, so it must be created with new and not be used after
    // close().
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    auto* fp = new QGroupBox(QStringLiteral("门诊发票大小设置"), this);
    auto* f1 = new QFormLayout(fp);
    edWidth = Edit(fp, "edWidth");
    edHeight = Edit(fp, "edHeight");
    f1->addRow(QStringLiteral("宽:"), edWidth);
    f1->addRow(QStringLiteral("高:"), edHeight);
    layout->addWidget(fp);
    GBGHDSZ = new QGroupBox(QStringLiteral("门诊挂号单大小设置"), this);
    GBGHDSZ->setObjectName(QStringLiteral("GBGHDSZ"));
    auto* f2 = new QFormLayout(GBGHDSZ);
    edGHDWidth = Edit(GBGHDSZ, "edGHDWidth");
    edGHDHeigh = Edit(GBGHDSZ, "edGHDHeigh");
    f2->addRow(QStringLiteral("宽:"), edGHDWidth);
    f2->addRow(QStringLiteral("高:"), edGHDHeigh);
    layout->addWidget(GBGHDSZ);
    auto* row = new QHBoxLayout;
    BtnConfirm = Button(this, "BtnConfirm", QStringLiteral("保存(&Q)"));
    BtnCancel = Button(this, "BtnCancel", QStringLiteral("取消(&C)"));
    row->addStretch(1);
    row->addWidget(BtnConfirm);
    row->addWidget(BtnCancel);
    layout->addLayout(row);
    // Locked edits take the button colour as background to look unavailable. They are read-only
    // rather than disabled, and Save still checks them and sends their values.
    if (LoadedParameters.SF_GHD000_PRINT0 == QLatin1String("1")) {  // the slip size is locked
        for (QLineEdit* e : {edGHDWidth, edGHDHeigh}) {
            e->setReadOnly(true);
            QPalette p = e->palette();
            p.setColor(QPalette::Base, palette().color(QPalette::Button));
            e->setPalette(p);
        }
    }
    connect(BtnConfirm, &QPushButton::clicked, this, [this] {
        if (Save()) close();
    });
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::close);
}

void TfrmMZSF_FPPageSetup::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Qt also sends show events when a minimised window comes back; the flag keeps such an event
    // from overwriting sizes already typed.
    if (!loaded_) LoadSizes();
}

void TfrmMZSF_FPPageSetup::LoadSizes() {
    // Set before the reading, so a failed read is not tried again at the next show event.
    loaded_ = true;
    // This array and the key names below run in parallel: entry i of one belongs to entry i of the
    // other, and a new size must be added at the same place in both, with the loop's limit raised.
    double* values[] = {&LoadedParameters.SF_FPWidth, &LoadedParameters.SF_FPHeigh, &LoadedParameters.SF_GHDWidth,
                        &LoadedParameters.SF_GHDHeigh};
    const char* keys[] = {"SF_FPWidth", "SF_FPHeigh", "SF_GHDWidth", "SF_GHDHeigh"};
    try {
        DbQuery q(&dm().DBHis);
        for (int i = 0; i < 4; ++i) {
            q.SetSql(QStringLiteral("select VALUE0 from XT_XTCS00 where NAME00 = :name"));
            q.Bind(QStringLiteral("name"), QString::fromLatin1(keys[i]));
            q.Open();
            bool ok = false;
            // The conversion expects a point as decimal sign whatever the system's locale. "210.5"
            // is taken over, while an empty or non-numeric text leaves the value already in
            // memory.
            const double v = q.Field(0).AsString().trimmed().toDouble(&ok);
            if (!q.IsEmpty() && ok) *values[i] = v;
        }
    } catch (const EDatabaseError& e) {
        // After an error the window still opens: sizes read before it are new, the others keep
        // their memory values, and the edits below show that mix.
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("系统操作失败!"), e.message());
    }
    edWidth->setText(MmText(LoadedParameters.SF_FPWidth));
    edHeight->setText(MmText(LoadedParameters.SF_FPHeigh));
    edGHDWidth->setText(MmText(LoadedParameters.SF_GHDWidth));
    edGHDHeigh->setText(MmText(LoadedParameters.SF_GHDHeigh));
}

// Works in passes: first each edit must hold something, then each must be a number, and only then
// is the procedure called. The first empty edit gets its own message and the focus.
bool TfrmMZSF_FPPageSetup::Save() {
    const struct {
        QLineEdit* edit;
        const char* message;
    } required[] = {{edWidth, "请输入发票的宽度!"},
                    {edHeight, "请输入发票的高度!"},
                    {edGHDWidth, "请输入挂号单的宽度!"},
                    {edGHDHeigh, "请输入挂号单的高度!"}};
    for (const auto& r : required)
        if (r.edit->text().trimmed().isEmpty()) {
            ShowCaptionedBox(QStringLiteral("提示"), QString::fromUtf8(r.message), IconQuestion);
            r.edit->setFocus();
            return false;
        }
    // All four numbers are parsed before anything is stored, so taking them into memory after the
    // procedure cannot fail halfway. The order follows the required table: invoice width, invoice
    // height, slip width, slip height.
    double v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = required[i].edit->text().trimmed().toDouble(&ok);
        if (!ok) {
            ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("请输入有效的数值!"), IconQuestion);
            return false;
        }
    }
    // The procedure receives the texts as typed, untrimmed, while memory receives the parsed
    // numbers. In both pairs the height is passed before the width, the reverse of the order in v.
    StoredProc proc(QStringLiteral("SP_SF_FPPAGE_SETUP0"));
    proc.In(QStringLiteral("AS_PHEIGH"), edHeight->text())
        .In(QStringLiteral("AS_PWIDTH"), edWidth->text())
        .In(QStringLiteral("AS_GHDGD0"), edGHDHeigh->text())
        .In(QStringLiteral("AS_GHDKD0"), edGHDWidth->text())
        .Messages();
    if (!RunPaperProcedure(proc)) return false;
    // The indexes rely on the order of the required table; reordering that table would swap the
    // sizes here.
    LoadedParameters.SF_FPWidth = v[0];
    LoadedParameters.SF_FPHeigh = v[1];
    LoadedParameters.SF_GHDWidth = v[2];
    LoadedParameters.SF_GHDHeigh = v[3];
    return true;
}

// ---- 打印机设置 ------------------------------------------------------------------------------

TfrmZYSF_SetupPrinters::TfrmZYSF_SetupPrinters(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmZYSF_SetupPrinters"));
    setWindowTitle(QStringLiteral("打印机设置"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* form = new QFormLayout(this);
    lvlPrinter = Edit(this, "lvlPrinter");
    lvlPrinter->setReadOnly(true);
    lvlPrinter->setText(WindowsDefaultPrinter());
    form->addRow(QStringLiteral("系统默认打印机"), lvlPrinter);
    const QStringList printers = PrinterNames();
    // Builds one editable printer list. It must be editable before the value is set, since a fixed
    // list ignores a text it does not contain, and a stored printer may no longer be installed.
    // The value is set after the items because filling the box selects the first printer; an empty
    // value then clears that again.
    auto combo = [&](const char* name, const QString& value) {
        auto* c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(name));
        c->setEditable(true);
        c->addItems(printers);
        c->setCurrentText(value);
        c->setMinimumWidth(260);
        return c;
    };
    const QString other = LoginIniSettings.OtherPrinter;
    // With no printer stored, the system default is offered, and saving then stores that name as
    // the operator's choice.
    cbPrinters = combo("cbPrinters", other.isEmpty() ? WindowsDefaultPrinter() : other);
    form->addRow(QStringLiteral("其它票据打印机"), cbPrinters);
    ckGHD = new QCheckBox(QStringLiteral("设置挂号单打印机(&G)"), this);
    ckGHD->setObjectName(QStringLiteral("ckGHD"));
    form->addRow(ckGHD);
    lbGHD = new QLabel(QStringLiteral("挂号单打印机"), this);
    lbGHD->setObjectName(QStringLiteral("lbGHD"));
    cbPrinters_GHD = combo("cbPrinters_GHD", LoginIniSettings.SlipPrinter);
    form->addRow(lbGHD, cbPrinters_GHD);
    ckFP = new QCheckBox(QStringLiteral("设置发票打印机(&F)"), this);
    ckFP->setObjectName(QStringLiteral("ckFP"));
    form->addRow(ckFP);
    lbFP = new QLabel(QStringLiteral("发票打印机"), this);
    lbFP->setObjectName(QStringLiteral("lbFP"));
    cbPrinters_FP = combo("cbPrinters_FP", LoginIniSettings.InvoicePrinter);
    form->addRow(lbFP, cbPrinters_FP);
    // This list has no check box; leaving it empty is the way to say that no insurance printer is
    // set.
    cbPrinters_YB = combo("cbPrinters_YB", LoadedParameters.SF_YBPrinterM);
    form->addRow(QStringLiteral("医保发票打印机"), cbPrinters_YB);
    auto* hint = new QLabel(QStringLiteral("提示：选择打印机后,按下确定键,系统将设置相关的打印机！"), this);
    hint->setObjectName(QStringLiteral("Label2"));
    hint->setStyleSheet(QStringLiteral("color: blue"));
    form->addRow(hint);
    auto* row = new QHBoxLayout;
    BtnConfirm = Button(this, "BtnConfirm", QStringLiteral("确定(&Q)"));
    BtnSave = Button(this, "BtnSave", QStringLiteral("应用(&A)"));
    BtnExit = Button(this, "BtnExit", QStringLiteral("退出(&X)"));
    row->addStretch(1);
    row->addWidget(BtnConfirm);
    row->addWidget(BtnSave);
    row->addWidget(BtnExit);
    form->addRow(row);

    // Shows the label and list only while their box is ticked. The first state is read directly
    // from the box, so the boxes must get their stored state before follow is called or through
    // the signal afterwards.
    auto follow = [](QCheckBox* box, QLabel* label, QComboBox* list) {
        label->setVisible(box->isChecked());
        list->setVisible(box->isChecked());
        QObject::connect(box, &QCheckBox::toggled, label, &QWidget::setVisible);
        QObject::connect(box, &QCheckBox::toggled, list, &QWidget::setVisible);
    };
    // A box starts ticked exactly when a printer is stored for that kind.
    ckGHD->setChecked(!LoginIniSettings.SlipPrinter.trimmed().isEmpty());
    ckFP->setChecked(!LoginIniSettings.InvoicePrinter.trimmed().isEmpty());
    follow(ckGHD, lbGHD, cbPrinters_GHD);
    follow(ckFP, lbFP, cbPrinters_FP);
    connect(BtnSave, &QPushButton::clicked, this, &TfrmZYSF_SetupPrinters::SavePrinters);
    // SavePrinters shows its own errors and returns nothing, so the window closes in either case;
    // the apply button saves and leaves it open.
    connect(BtnConfirm, &QPushButton::clicked, this, [this] {
        SavePrinters();
        close();
    });
    connect(BtnExit, &QPushButton::clicked, this, &QDialog::close);
}

// Takes the choices into memory, then replaces the operator's rows by deleting them and inserting
// the ones now set. A database error is shown but does not undo the values in memory.
void TfrmZYSF_SetupPrinters::SavePrinters() {
    // In memory at once; the slip, invoice and other printers live with the Login.INI printers.
    LoginIniSettings.OtherPrinter = cbPrinters->currentText();
    LoadedParameters.SF_YBPrinterM = cbPrinters_YB->currentText();
    // An unticked box clears the printer even if its hidden list still holds a name;
    // DocumentPrinter then answers with the current default.
    LoginIniSettings.SlipPrinter = ckGHD->isChecked() ? cbPrinters_GHD->currentText() : QString();
    LoginIniSettings.InvoicePrinter = ckFP->isChecked() ? cbPrinters_FP->currentText() : QString();
    const int op = LoginSession.OperatorId;
    auto insert = [op](const QString& name, const QString& value, const QString& remark) {
        // The general query object is shared, so it is closed before it gets new SQL.
        DbQuery& q = dm().qryGeneral;
        q.Close();
        q.SetSql(QStringLiteral("insert into XT_YHCS00 (YGBH00, NAME00, VALUE0, BZ0000) values (:ygbh, :name, :value, :bz)"));
        q.Bind(QStringLiteral("ygbh"), op).Bind(QStringLiteral("name"), name).Bind(QStringLiteral("value"), value)
            .Bind(QStringLiteral("bz"), remark);
        q.ExecSQL();
        // Each row is committed by itself, and the first commit also makes the delete final. If
        // the third insert fails, the first two rows stay.
        ExecSql(QStringLiteral("commit"));
    };
    try {
        DbQuery& q = dm().qryGeneral;
        q.Close();
        // All four names are deleted, including those not inserted again, so a cleared printer
        // leaves no old row and a changed one no duplicate.
        q.SetSql(QStringLiteral("delete from XT_YHCS00 where YGBH00 = :ygbh and NAME00 in "
                                "('SF_GHDPrinterM', 'SF_FPPrinterM', 'SF_QTPrinterM', 'SF_YBPrinterM')"));
        q.Bind(QStringLiteral("ygbh"), op);
        q.ExecSQL();
        // Inserted without a condition, even when empty, so at least one commit follows the
        // delete.
        insert(QStringLiteral("SF_QTPrinterM"), cbPrinters->currentText(), QStringLiteral("其它票据打印机"));
        // A blank choice gets no row at all, rather than a row with an empty value.
        if (ckGHD->isChecked() && !cbPrinters_GHD->currentText().trimmed().isEmpty())
            insert(QStringLiteral("SF_GHDPrinterM"), cbPrinters_GHD->currentText(), QStringLiteral("挂号单打印机"));
        if (ckFP->isChecked() && !cbPrinters_FP->currentText().trimmed().isEmpty())
            insert(QStringLiteral("SF_FPPrinterM"), cbPrinters_FP->currentText(), QStringLiteral("发票打印机"));
        if (!cbPrinters_YB->currentText().trimmed().isEmpty())
            insert(QStringLiteral("SF_YBPrinterM"), cbPrinters_YB->currentText(), QStringLiteral("医保发票打印机"));
    } catch (const EDatabaseError& e) {
        // A rollback that fails as well is swallowed, so the box below reports the error that
        // started it.
        try {
            ExecSql(QStringLiteral("RollBack"));  // rows already committed stay
        } catch (const EDatabaseError&) {
        }
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("系统操作失败!"), e.message());
    }
}
