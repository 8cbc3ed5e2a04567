// F12 of the fee-entry window, driven offscreen as a cashier works it: the checks, a cash charge
// through the payment dialog to its printed invoice, a cancelled deferred payment, an account
// charge left unsettled, a second press.
#include "../insurance/insurancefixture.h"
#include "feeentrydesk.h"
#include "invoicelayout.h"
#include "charging/cashzf.h"
#include "charging/feeentrywindow.h"
#include "charging/feelist.h"
#include "charging/healthrecordoptions.h"
#include "charging/visitsearch.h"
#include "foundation/appclock.h"
#include "foundation/loadedparameters.h"
#include "insurance/exceptionrecord.h"
#include "foundation/ui/printerhelpers.h"
#include "printing/invoicedispatch.h"
#include "printing/printframe.h"
#include "printing/reportpreview.h"
#include "printing/reportlayer.h"
#include "shell/windowregistry.h"
#include <QCheckBox>
#include "platform/ickdll/ickdll.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QTextEdit>
#include <QSet>
#include <QToolButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace test_feeentrycharge {

using namespace insurance_fixture;

QStringList boxTexts() {
    QStringList r;
    for (const DialogHook::Shown& s : DialogHook::shown()) r << s.text;
    return r;
}

QString pdfText(const QString& file) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

class F12 : public ExchangeTest {
protected:
    void SetUp() override {
        ExchangeTest::SetUp();
        saved_ = LoadedParameters;
        savedSession_ = LoginSession;
        feeentrydesk::UseChargeDesk(LoadedParameters, 1);
        LoginSession.OperatorId = 1;
        LoginSession.OperatorName = "演示收费员";
        LoginSession.LoginLogNo = 6161;
        LoginSession.MachineName = "desk-f12";
        param("SF_PJHSC0", "1");
        testdb::exec(
            "insert into XT_XTCS00 (NAME00, VALUE0) values ('SF_PJHSC0', '1');"
            "update BM_PJLYQK set PJDQH0 = (select lpad((coalesce(max(PJXH00::numeric), 1000399) + 1)::text, 7, '0') "
            "from SF_PJSYQK where PJLYID = 1 and PJXH00 ~ '^[0-9]+$') where PJLYID = 1;"
            "insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, FBBH00, YBLB00, YBID00, YBKH00) values "
            "(98811, 'MZ98811', '周十', '男', 1, '0', '0', '0'), (98812, 'MZ98812', '吴一', '女', 3, 'A', '440100000012', 'Y0000012') "
            "on conflict do nothing;"
            "insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00) values (98811, 1, 60, 60) "
            "on conflict (BRID00, JFLBID) do update set ZYE000 = 60, XJYE00 = 60, TYJE00 = 0, YXQFJE = 0;"
            "insert into SF_BRXXB0 (GHID00, GHH000, BRID00, GHRQ00, GHKS00, BXLB00, YBGHH0) values "
            "(98812, '000000098812', 98812, to_char(current_date, 'YYYYMMDD'), 2001, '普通', 'YBGH98812') on conflict do nothing;"
            "delete from BM_YBJS00; delete from BM_YBYCJL;"
            // 吴一's insurance kind is of the centre whose prices the insured items carry
            "insert into IC_YBBRLB (FBBH00, YBLB00, YBMC00, YBZXLB) values (3, 'K', '测试医保', 'A') on conflict do nothing;"
            "insert into BM_YBBRLB (YBZXLB, YBBRLB, FBBH00) values ('A', '1', 3) on conflict do nothing;"
            "update BM_BRXXB0 set YBLB00 = 'K', YBBRLB = '1' where BRID00 = 98812;");
        pdf_ = tmp.path() + "/invoice.pdf";
        feeentrydesk::UsePdfPrinters(pdf_, tmp.path() + "/default.pdf");
        FeeEntrySites = TFeeEntrySites();
    }
    void TearDown() override {
        for (QPointer<TfrmMZSF_FYXX00_REG000>& w : windows_)
            if (w) delete w.data();
        RollBackQuietly();
        testdb::exec("update BM_PJLYQK set PJDQH0 = '1000010' where PJLYID = 1");
        LoadedParameters = saved_;
        LoginSession = savedSession_;
        ExchangeTest::TearDown();
    }
    // A window as the menu opens it for a walk-in, or loaded for a patient on an account.
    // `visit` writes the visit's fields as the search hands them over.
    TfrmMZSF_FYXX00_REG000* open(qint64 patient = 0, int category = 0, const QString& feeClass = "1",
                                 const std::function<void(TfrmMZSF_FYXX00_REG000*)>& visit = {}) {
        auto* w = new TfrmMZSF_FYXX00_REG000;
        windows_.append(w);
        w->PatientId = patient;
        if (visit) visit(w);
        w->Edit("edBRICKH")->setText(category == 1 ? "CARD98811" : "");
        w->Edit("edFBBH00")->setText(feeClass);
        w->Edit("edFBMC00")->setText(feeClass == "3" ? "医保" : "自费");
        w->Edit("edGHKS00")->setText("内科门诊");
        w->Edit("edGHKS01")->setText("2001");
        w->Edit("edJZYS00")->setText("201");
        w->Edit("edJZYSxm")->setText("张伟");
        w->SetMode("收费登记");
        w->LoadVisit(category);
        w->show();
        QApplication::processEvents();
        return w;
    }
    // The chest X-ray (45.00) typed into row 1 through the item picker.
    void typeItem(TfrmMZSF_FYXX00_REG000* w, int row = 1) { feeentrydesk::TypeChestXray(w, row); }
    void name(TfrmMZSF_FYXX00_REG000* w, const QString& n, const QString& sex = "男") {
        w->Edit("edBRXM00")->setText(n);
        w->findChild<QComboBox*>("edXB0000")->setCurrentText(sex);
    }
    // The next question box answered yes or no; `during` looks at the world while it is up.
    static void atQuestion(bool yes, std::function<void(QMessageBox*)> during = {}) {
        DialogHook::pushDriver([yes, during](QWidget* d) {
            auto* box = qobject_cast<QMessageBox*>(d);
            ASSERT_NE(box, nullptr) << d->metaObject()->className();
            if (during) during(box);
            const auto role = yes ? QMessageBox::YesRole : QMessageBox::NoRole;
            for (QAbstractButton* b : box->buttons())
                if (box->buttonRole(b) == role) {
                    b->click();
                    return;
                }
            ADD_FAILURE() << "no such button: " << box->text().toStdString();
        });
    }
    // Beyond the wait's own time-out (20 s here), so a slow reply ends the wait itself.
    static void waitUntilClosed(QWidget* d) {
        QPointer<QWidget> guard(d);
        QElapsedTimer t;
        t.start();
        while (guard && guard->isVisible() && t.elapsed() < 30000) QTest::qWait(20);
    }
    // The payment dialog worked by `act` when it comes; any window before it is noted and closed,
    // but for the waits of an insured charge and the questions `answers` gives (by their text).
    static void atPayment(std::function<void(TfrmMZSF_CASHZF*)> act, const QMap<QString, bool>& answers = {}) {
        DialogHook::pushDriver([act, answers](QWidget* d) {
            if (auto* pay = qobject_cast<TfrmMZSF_CASHZF*>(d)) {
                act(pay);
                if (pay->isVisible() && !pay->CanCloseFlag) {
                    // the dialog refused to close: say why and end it, so the test never hangs
                    ADD_FAILURE() << "the payment dialog stayed open: " << boxTexts().join('|').toStdString();
                    pay->CanCloseFlag = true;
                    pay->done(QDialog::Rejected);
                }
                return;
            }
            if (d->inherits("TfrmMZSF_Splash")) {
                // an insured charge's waits come first: each ends by itself
                waitUntilClosed(d);
                atPayment(act, answers);
                return;
            }
            if (auto* box = qobject_cast<QMessageBox*>(d); box && answers.contains(box->text())) {
                atPayment(act, answers);
                const auto role = answers.value(box->text()) ? QMessageBox::YesRole : QMessageBox::NoRole;
                for (QAbstractButton* b : box->buttons())
                    if (box->buttonRole(b) == role) b->click();
                return;
            }
            const DialogHook::Shown last = DialogHook::shown().isEmpty() ? DialogHook::Shown() : DialogHook::shown().last();
            ADD_FAILURE() << "before the payment: " << last.text.toStdString() << " / "
                          << last.detail.toStdString() << " " << d->metaObject()->className() << " "
                          << d->windowTitle().toStdString() << " "
                          << (qobject_cast<QMessageBox*>(d) ? qobject_cast<QMessageBox*>(d)->text().toStdString() : std::string())
                          << [d] {
                                 QStringList t;
                                 for (QLabel* l : d->findChildren<QLabel*>()) t << l->text();
                                 for (QTextEdit* e : d->findChildren<QTextEdit*>()) t << e->toPlainText();
                                 return t.join('|').toStdString();
                             }();
            atPayment(act);
            if (auto* dlg = qobject_cast<QDialog*>(d)) dlg->reject();
        });
    }
    static void confirmPayment() {
        atPayment([](TfrmMZSF_CASHZF* pay) {
            DialogHook::pushAnswer(true);  // "确认合计实收..."
            pay->BtnConfirm->click();
        });
    }
    // 吴一's visit of today, registered with the insurance: an insured cash charge.
    TfrmMZSF_FYXX00_REG000* openInsured() {
        LoadedParameters.SF_FYJSSFXXZTSBZ = "N";  // no special disease asked at loading
        clearCharges();
        TfrmMZSF_FYXX00_REG000* w = open(98812, 0, "3", [](TfrmMZSF_FYXX00_REG000* v) {
            v->VisitId = 98812;
            v->InsuranceRegNo = "YBGH98812";
            v->Edit("edMZH000")->setText("000000098812");
        });
        name(w, "吴一", "女");
        return w;
    }
    // The scheme as the simulator plays it, answering for 吴一's card; `how` holds further lines of
    // its scenario (delay=, hold=).
    void insuredScenario(const QString& mode, const QString& values = {}, const QString& how = {}) {
        scenario("[scenario]\nmode=" + mode + "\n" + how + "[values]\ncardno=Y0000012\nid0000=440100000012\n" + values);
    }
    // A patient without charges of earlier tests (吴一 by default).
    static void clearCharges(qint64 patient = 98812) {
        testdb::exec(QString("delete from SF_BRJFB0 where BRID00 = %1; delete from SF_YBSF00 where JZDH00 in (select JZDH00 from "
                             "SF_JZB000 where BRID00 = %1); delete from SF_JZMX00 where JZDH00 in (select JZDH00 from SF_JZB000 "
                             "where BRID00 = %1); delete from SF_FYMX00 where DJH000 in (select DJH000 from SF_BRFY00 where "
                             "BRID00 = %1); delete from SF_BRFY00 where BRID00 = %1; delete from SF_JZB000 where BRID00 = %1")
                         .arg(patient));
    }
    QStringList ledger() const { return readGbkLines(file("yysfjk-sim-ledger.txt")).join("\n").split('\n', Qt::SkipEmptyParts); }
    // The next waiting window left to end by itself; `during` looks at the world while it waits.
    // Message windows before it are closed as the hook would answer them.
    static void atWait(std::function<void(QWidget*)> during = {}) {
        DialogHook::pushDriver([during](QWidget* d) {
            if (!d->inherits("TfrmMZSF_Splash")) {
                atWait(during);
                return;
            }
            if (during) during(d);
            waitUntilClosed(d);
        });
    }
    // Every window of a press driven: the waits end by themselves (`atWait` looks first), the
    // questions `answers` names are answered by their text (any other no), the payment is confirmed
    // and any other window closed.
    void driveAll(const QMap<QString, bool>& answers, std::function<void(QWidget*)> atWait = {}) {
        auto self = std::make_shared<std::function<void(QWidget*)>>();
        *self = [answers, atWait, self](QWidget* d) {
            DialogHook::pushDriver(*self);
            if (d->inherits("TfrmMZSF_Splash")) {
                if (atWait) atWait(d);
                waitUntilClosed(d);
            } else if (auto* pay = qobject_cast<TfrmMZSF_CASHZF*>(d)) {
                pay->BtnConfirm->click();
                if (pay->isVisible() && !pay->CanCloseFlag) {
                    ADD_FAILURE() << "the payment dialog stayed open";
                    pay->CanCloseFlag = true;
                    pay->done(QDialog::Rejected);
                }
            } else if (auto* box = qobject_cast<QMessageBox*>(d); box && !box->buttons().isEmpty()) {
                const bool yes = box->text().startsWith("确认合计实收") || answers.value(box->text(), false);
                const auto role = yes ? QMessageBox::YesRole : QMessageBox::NoRole;
                for (QAbstractButton* b : box->buttons())
                    if (box->buttonRole(b) == role || box->buttons().size() == 1) {
                        b->click();
                        return;
                    }
            } else if (auto* dlg = qobject_cast<QDialog*>(d)) {
                dlg->reject();
            }
        };
        DialogHook::pushDriver(*self);
    }
    // 吴一's visit not yet registered with the scheme today, the chest X-ray typed, the simulator
    // answering normally (with `values`) and its log begun afresh.
    TfrmMZSF_FYXX00_REG000* openUnregistered(const QString& values = {}) {
        insuredScenario("normal", values);
        QFile::remove(file("yysfjk-sim.log"));
        TfrmMZSF_FYXX00_REG000* w = openInsured();
        w->InsuranceRegNo = "0";
        DialogHook::clear();  // the last press's driver goes
        typeItem(w);
        DialogHook::clear();
        return w;
    }
    // The lines of the last request of that section the simulator was sent.
    QStringList sent(const QString& section) const {
        QFile log(file("yysfjk-sim.log"));
        if (!log.open(QIODevice::ReadOnly)) return {};
        QString last;
        for (const QString& l : QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts))
            if (l.contains("request [" + section + "]")) last = l;
        last = last.mid(last.indexOf("request [") + 8);
        last = last.left(last.lastIndexOf(" -> "));
        QStringList lines = last.split(" | ");
        while (!lines.isEmpty() && lines.last().trimmed().isEmpty()) lines.removeLast();
        return lines;
    }
    QStringList asked() const {
        QStringList r;
        for (const DialogHook::Shown& q : shownOf("question")) r << q.text;
        return r;
    }
    QString pdf_;
    TLoadedParameters saved_;
    TLoginSession savedSession_;
    testdb::KeptParameters keptNumbering_{{"SF_PJHSC0"}};
    QList<QPointer<TfrmMZSF_FYXX00_REG000>> windows_;
};

TEST_F(F12, ChecksStopThePressWithTheirMessageAndWriteNothing) {
    struct Case {
        const char* what;
        std::function<void(TfrmMZSF_FYXX00_REG000*)> setup;
        const char* message;
    };
    const Case cases[] = {
        {"a blank name", [](TfrmMZSF_FYXX00_REG000*) {}, "病人的姓名为空,请先输入病人的姓名后再进行费用登记!"},
        {"a blank sex",
         [this](TfrmMZSF_FYXX00_REG000* w) {
             name(w, "郑二");
             w->findChild<QComboBox*>("edXB0000")->setCurrentIndex(-1);
         },
         "病人的性别为空,请先输入病人的性别后再进行费用登记!"},
        {"a row without doctor",
         [this](TfrmMZSF_FYXX00_REG000* w) {
             name(w, "郑二");
             LoadedParameters.SF_FYDJYSSFWK = "N";  // a blank doctor is not left to "0"
             w->Edit("edJZYS00")->clear();
             w->Edit("edJZYSxm")->clear();
             w->Model().header.doctorNo.clear();
             w->Model().header.doctorName.clear();
             w->Model().rows.SetCell(FeeCol::Doctor, 1, "");
             w->Model().rows.SetHidden(FeeHid::DoctorNo, 1, "");
             w->RefreshGrid();
         },
         "请在第1行输入医生名称！"},
        {"a negative quantity",
         [this](TfrmMZSF_FYXX00_REG000* w) {
             name(w, "郑二");
             w->Model().rows.SetCell(FeeCol::Qty, 1, "-1");
             w->RefreshGrid();
         },
         "您所输入的数量不是有效的数值,请核对后重新输入!"},
        {"a zero total",
         [this](TfrmMZSF_FYXX00_REG000* w) {
             name(w, "郑二");
             w->Model().rows.DeleteRow(1);
             w->ComputeTotals();
         },
         "病人登记的总费用为零,请重新输入收费项目!"},
        {"no account chosen",
         [this](TfrmMZSF_FYXX00_REG000* w) {
             name(w, "郑二");
             w->AccountCombo()->setCurrentIndex(-1);
         },
         "请先选择病人账户类别"},
        {"the invoicing system not reached",
         [this](TfrmMZSF_FYXX00_REG000* w) {
             name(w, "郑二");
             LoadedParameters.SF_SFQYCZPJKPJK = LoadedParameters.SF_QYKPXT = "Y";
             testdb::exec("delete from BM_KPYHDY");  // the cashier has no account there (last case: the fixture puts it back)
         },
         "连接开票软件未成功，请检查系统！"},
    };
    for (const Case& c : cases) {
        TfrmMZSF_FYXX00_REG000* w = open();
        typeItem(w);
        c.setup(w);
        DialogHook::clear();
        const QString before = testdb::scalar("select count(*) from SF_BRFY00");
        w->btnOKClick();
        EXPECT_TRUE(boxTexts().contains(QString::fromUtf8(c.message)))
            << c.what << ": " << boxTexts().join('|').toStdString() << " name=" << w->Edit("edBRXM00")->text().toStdString()
            << " row1=" << w->Model().rows.Cell(FeeCol::Name, 1).toStdString();
        EXPECT_EQ(testdb::scalar("select count(*) from SF_BRFY00"), before) << c.what;
        EXPECT_EQ(w->PatientId, 0) << c.what;
        w->close();
    }
}

// A refused row puts the grid's cursor on the cell to mend.
TEST_F(F12, ARefusedRowPutsTheCursorOnItsCell) {
    TfrmMZSF_FYXX00_REG000* w = open();
    typeItem(w);
    name(w, "郑二");
    w->Model().rows.SetCell(FeeCol::Dept, 1, "");
    w->Model().CurrentRow = 1;
    w->Model().CurrentCol = FeeCol::Name;
    w->RefreshGrid();
    ASSERT_EQ(w->Grid()->currentColumn(), int(FeeCol::Name));
    DialogHook::clear();
    w->btnOKClick();
    ASSERT_TRUE(boxTexts().contains("请在第1行输入科室名称！")) << boxTexts().join('|').toStdString();
    EXPECT_EQ(w->Grid()->currentRow(), 0);
    EXPECT_EQ(w->Grid()->currentColumn(), int(FeeCol::Dept));
    w->close();
}

TEST_F(F12, CashChargeOfAWalkInGoesToItsPrintedInvoice) {
    TfrmMZSF_FYXX00_REG000* w = open();
    typeItem(w);
    name(w, "路人乙");
    ASSERT_EQ(w->Edit("edHJJE00")->text(), "45");
    const QString serial = testdb::scalar("select PJDQH0 from BM_PJLYQK where PJLYID = 1");
    DialogHook::clear();
    confirmPayment();
    // "继续对其它病人进行收费登记吗?" is answered no: the window closes
    QPointer<TfrmMZSF_FYXX00_REG000> guard(w);
    w->btnOKClick();
    QApplication::processEvents();
    const QStringList shown = boxTexts();
    EXPECT_TRUE(shown.contains("病人费用登记成功! 是否继续对其它病人进行收费登记吗?")) << shown.join('|').toStdString();
    const QString patient = testdb::scalar("select BRID00 from BM_BRXXB0 where BRXM00 = '路人乙'");
    ASSERT_FALSE(patient.isEmpty()) << "the walk-in was created and committed";
    const QString j = testdb::scalar("select JZDH00 from SF_JZB000 where BRID00 = " + patient);
    ASSERT_FALSE(j.isEmpty());
    EXPECT_EQ(testdb::scalar("select concat(HJJE00::text, '|', ZFJE00::text) from SF_JZB000 where JZDH00 = " + j), "45.00|45.00");
    // the payment dialog booked its line and committed it
    EXPECT_EQ(testdb::scalar("select concat(ZFFSMC, '|', JFJE00::text, '|', ZFDJBZ) from SF_BRJFB0 b join SF_JZB000 s on s.JFDJH0 = b.DJH000 "
                             "where s.JZDH00 = " + j),
              "现金|45.00|1");
    // the book's number, printed on the invoice printer
    EXPECT_EQ(testdb::scalar("select q.PJXH00 from SF_PJSYQK q join SF_JZB000 s on s.PJH000 = q.PJH000 where s.JZDH00 = " + j), serial);
    if (guard) { EXPECT_EQ(guard->Edit("edFPXH00")->text(), serial) << "the number used shows"; }
    ASSERT_TRUE(QFileInfo::exists(pdf_));
    const QString text = pdfText(pdf_);
    EXPECT_TRUE(text.contains("路人乙")) << text.toStdString();
    EXPECT_TRUE(text.contains("45.00")) << text.toStdString();
    EXPECT_TRUE(guard.isNull() || !guard->isVisible()) << "the window closed after the charge";
}

// With SF_SFDYQD "Y" a cash charge ends with its prescription fee list on the printer of other
// documents; the list's rows are gone from the server once it has printed.
TEST_F(F12, ACashChargePrintsItsPrescriptionFeeList) {
    LoadedParameters.SF_SFDYQD = "Y";
    LoadedParameters.SF_SFYDDYJ = "Y";
    LoadedParameters.MZFP00 = "";
    const QString keptPrinter = LoginIniSettings.OtherPrinter;
    const QString list = QFileInfo(pdf_).absolutePath() + "/list.pdf";
    AddPdfPrinter("清单打印机", list);
    LoginIniSettings.OtherPrinter = "清单打印机";
    TfrmMZSF_FYXX00_REG000* w = open();
    typeItem(w);
    name(w, "清单甲");
    DialogHook::clear();
    confirmPayment();
    w->btnOKClick();
    QApplication::processEvents();
    LoginIniSettings.OtherPrinter = keptPrinter;
    ASSERT_TRUE(QFileInfo::exists(list)) << boxTexts().join('|').toStdString();
    const QString text = pdfText(list);
    EXPECT_TRUE(text.contains("清单甲")) << text.toStdString();
    EXPECT_TRUE(text.contains("45.00")) << text.toStdString();
    EXPECT_TRUE(text.contains("其他 收费项目")) << text.toStdString();
    EXPECT_EQ(testdb::scalar("select count(*) from BM_MZCFQD_TEMP00"), "0");
    EXPECT_EQ(CurrentDefaultPrinterName(), "默认打印机");
}

// With treatment sheets on, a charge ends with a sheet for each accounting item of its items: the
// cashier is asked to load the sheets, the chest X-ray's 诊查 sheet takes the item's next number,
// and a sheet left unprinted leaves that number recorded as void for the charge's document.
TEST_F(F12, ACashChargePrintsTheTreatmentSheetsOfItsItems) {
    LoadedParameters.SF_SFDYZLD = "Y";
    SetPreviewsHidden(true);
    const int next = testdb::scalar("select xmxlh0 from bm_yyhsxm where BH0000 = 'HS01'").toInt();
    // previews an earlier test left open are not this charge's sheets
    QSet<QWidget*> before;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (qobject_cast<TFormRpPreview*>(t)) before.insert(t);
    TfrmMZSF_FYXX00_REG000* w = open();
    typeItem(w);
    name(w, "诊疗甲");
    DialogHook::clear();
    confirmPayment();
    w->btnOKClick();
    QApplication::processEvents();
    EXPECT_TRUE(boxTexts().contains("请准备好打印机,放入诊疗单打印!")) << boxTexts().join('|').toStdString();
    EXPECT_EQ(testdb::scalar("select xmxlh0 from bm_yyhsxm where BH0000 = 'HS01'").toInt(), next + 1);
    EXPECT_EQ(testdb::scalar("select concat(z.BH0000, ':', z.xmxlh0) from SF_ZLDZF0 z join SF_BRFY00 f on f.DJH000 = z.DJH000 "
                             "join BM_BRXXB0 b on b.BRID00 = f.BRID00 where b.BRXM00 = '诊疗甲'"),
              QString("HS01:%1").arg(next));
    QList<QPointer<TFormRpPreview>> sheets;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<TFormRpPreview*>(t); p && !before.contains(t)) sheets << p;
    EXPECT_EQ(sheets.size(), 1);
    for (const QPointer<TFormRpPreview>& p : sheets) delete p.data();
    SetPreviewsHidden(false);
    testdb::exec(QString("delete from SF_ZLDZF0; update bm_yyhsxm set xmxlh0 = %1 where BH0000 = 'HS01'").arg(next));
}

// A deferred charge ("G") whose payment is cancelled: nothing kept, and the walk-in the press
// created is created again by the next press.
TEST_F(F12, CancelledDeferredPaymentLeavesNothingAndTheNextPressStartsAfresh) {
    LoadedParameters.MZSF_FYBXJJZYXQC = "G";
    TfrmMZSF_FYXX00_REG000* w = open();
    typeItem(w);
    name(w, "路人丙");
    atPayment([](TfrmMZSF_CASHZF* pay) {
        EXPECT_TRUE(pay->BtnCancel->isVisible());
        EXPECT_EQ(pay->BtnCancel->width(), 80);
        pay->BtnCancel->click();
    });
    w->btnOKClick();
    EXPECT_EQ(testdb::scalar("select count(*) from BM_BRXXB0 where BRXM00 = '路人丙'"), "0");
    EXPECT_EQ(w->PatientId, 0);
    EXPECT_TRUE(w->OkButton()->isEnabled());
    // the next press charges it whole
    confirmPayment();
    w->btnOKClick();
    EXPECT_EQ(testdb::scalar("select count(*) from BM_BRXXB0 b join SF_JZB000 s on s.BRID00 = b.BRID00 where b.BRXM00 = '路人丙'"), "1");
}

TEST_F(F12, AccountChargeWaitsUnsettledAndAShortAccountIsOfferedATopUp) {
    TfrmMZSF_FYXX00_REG000* w = open(98811, 1);
    name(w, "周十");
    w->AccountCombo()->setCurrentIndex(w->AccountCombo()->findText("门诊预交金"));
    w->ChangeAccountCategory();
    ASSERT_EQ(w->AccountCategory, 1);
    typeItem(w);
    typeItem(w, 2);  // 90.00 against a balance of 60.00
    DialogHook::clear();
    DialogHook::pushAnswer(false);  // no top-up
    w->btnOKClick();
    EXPECT_TRUE(boxTexts().join('|').contains("病人账户金额不够,请补交预交金后再进行本操作!至少要交:30.00")) << boxTexts().join('|').toStdString();
    EXPECT_EQ(testdb::scalar("select count(*) from SF_BRFY00 where BRID00 = 98811"), "0");
    w->Model().rows.DeleteRow(2);
    w->ComputeTotals();
    DialogHook::clear();
    w->btnOKClick();
    EXPECT_EQ(testdb::scalar("select concat(JZDH00, '|', JFLBID, '|', HJJE00::text) from SF_BRFY00 where BRID00 = 98811"), "0|1|45.00");
    EXPECT_EQ(testdb::scalar("select count(*) from SF_JZB000 where BRID00 = 98811"), "0");
}

// The press that is running refuses a second one: one charge.
TEST_F(F12, ASecondPressWhileTheFirstRunsChargesOnce) {
    TfrmMZSF_FYXX00_REG000* w = open();
    typeItem(w);
    name(w, "路人丁");
    atPayment([w](TfrmMZSF_CASHZF* pay) {
        EXPECT_TRUE(w->ChargeInProgress());
        EXPECT_FALSE(w->OkButton()->isEnabled()) << "the settled totals written do not turn F12 on again";
        w->btnOKClick();  // F12 again inside the payment dialog
        DialogHook::pushAnswer(true);
        pay->BtnConfirm->click();
    });
    w->btnOKClick();
    EXPECT_EQ(testdb::scalar("select count(*) from SF_JZB000 s join BM_BRXXB0 b on b.BRID00 = s.BRID00 where b.BRXM00 = '路人丁'"), "1");
}

// F12 pressed on a row still unpriced: the press prices it (the total changes) and stops at a row
// check; F12 stays on, so the department typed in afterwards (no total changes) can be charged.
TEST_F(F12, ACheckAfterTheRowIsPricedLeavesF12On) {
    TfrmMZSF_FYXX00_REG000* w = open();
    typeItem(w);
    name(w, "路人庚");
    ASSERT_EQ(w->Edit("edHJJE00")->text(), "45");
    w->Grid()->item(0, FeeCol::Qty)->setText("2");
    w->Grid()->item(0, FeeCol::Dept)->setText("");
    QApplication::processEvents();
    ASSERT_EQ(w->Edit("edHJJE00")->text(), "45") << "the row is priced by the next Enter or F12";
    ASSERT_TRUE(w->OkButton()->isEnabled());
    DialogHook::clear();
    w->btnOKClick();
    QApplication::processEvents();
    ASSERT_TRUE(boxTexts().contains("请在第1行输入科室名称！")) << boxTexts().join('|').toStdString();
    EXPECT_EQ(w->Edit("edHJJE00")->text(), "90");
    EXPECT_TRUE(w->OkButton()->isEnabled()) << "the cashier mends the row and presses F12 again";
}

// The cashier's round: F5 finds today's visit, Enter opens it filled in fee entry, F12 checks it,
// the payment is confirmed and printed, and "next patient" brings the search back.
TEST_F(F12, AVisitFoundByTheSearchIsChargedAndTheSearchComesBack) {
    testdb::exec("insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, FBBH00, YBLB00, YBID00, YBKH00) values "
                 "(98814, 'MZ98814', '郑十', '男', 1, '0', '0', '0') on conflict do nothing;"
                 "insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHKS00, GHLB00, THBZ00, GHYXTS, FBBH00) values "
                 "(98813, '000000098813', 98814, '0', to_char(current_date, 'YYYYMMDD'), 2001, '1', '1', 1, 1) on conflict do nothing");
    auto* search = new TfrmMZSF_FYXX00_Search;
    search->setAttribute(Qt::WA_DeleteOnClose, false);
    QPointer<TfrmMZSF_FYXX00_Search> searchGuard(search);
    search->SetMode("收费登记");
    search->show();
    QApplication::processEvents();
    search->PageControl1->setCurrentIndex(1);
    search->edGHH000->setText("000000098813");
    search->ListVisits();
    ASSERT_EQ(search->Rows().size(), 1) << boxTexts().join('|').toStdString();
    QTest::keyClick(search->DBGrid1, Qt::Key_Return);
    QApplication::processEvents();
    TfrmMZSF_FYXX00_REG000* w = nullptr;
    for (QWidget* x : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<TfrmMZSF_FYXX00_REG000*>(x); f && f->isVisible()) w = f;
    ASSERT_NE(w, nullptr);
    windows_.append(w);
    EXPECT_EQ(w->VisitId, 98813);
    EXPECT_EQ(w->PatientId, 98814);
    EXPECT_EQ(w->Edit("edMZH000")->text(), "000000098813");
    EXPECT_EQ(w->Edit("edBRXM00")->text(), "郑十");
    typeItem(w);
    ASSERT_EQ(w->Edit("edHJJE00")->text(), "45");
    DialogHook::clear();
    // After the payment every box is answered yes until the search comes back.
    QString searchMode;
    std::function<void(QWidget*)> untilTheSearch = [&](QWidget* d) {
        if (auto* again = qobject_cast<TfrmMZSF_FYXX00_Search*>(d)) {
            searchMode = again->windowTitle() + "|" + again->Mode;
            again->close();
            return;
        }
        auto* box = qobject_cast<QMessageBox*>(d);
        ASSERT_NE(box, nullptr) << d->metaObject()->className();
        DialogHook::pushDriver(untilTheSearch);
        for (QAbstractButton* b : box->buttons())
            if (box->buttonRole(b) == QMessageBox::YesRole || box->buttonRole(b) == QMessageBox::AcceptRole) {
                b->click();
                return;
            }
        box->accept();
    };
    atPayment([&](TfrmMZSF_CASHZF* pay) {
        DialogHook::pushAnswer(true);  // "确认合计实收..."
        pay->BtnConfirm->click();
        DialogHook::pushDriver(untilTheSearch);
    });
    QPointer<TfrmMZSF_FYXX00_REG000> guard(w);
    w->btnOKClick();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(boxTexts().contains("病人费用登记成功! 是否继续对其它病人进行收费登记吗?")) << boxTexts().join('|').toStdString();
    EXPECT_TRUE(searchMode.endsWith("|收费登记")) << searchMode.toStdString();
    EXPECT_EQ(testdb::scalar("select concat(HJJE00::text, '|', ZFJE00::text) from SF_JZB000 where BRID00 = 98814"), "45.00|45.00");
    EXPECT_EQ(testdb::scalar("select count(*) from SF_BRFY00 where BRID00 = 98814 and JZDH00 > 0"), "1");
    EXPECT_TRUE(QFileInfo::exists(pdf_)) << "the invoice was printed";
    EXPECT_TRUE(guard.isNull() || !guard->isVisible()) << "the fee-entry window closed after the search";
    EXPECT_FALSE(dm().DBHis.inTransaction() && dm().DBHis.unitWroteByClient()) << "nothing left open";
    delete searchGuard.data();
    testdb::exec("delete from SF_BRXXB0 where GHID00 = 98813");
}

// An insured cash charge settles with the scheme while the cashier waits: the exception record
// lies there during the wait and the charge is not yet visible; after the commit both sides hold
// the charge, the record is closed and the payment takes only the patient's own part.
TEST_F(F12, InsuredCashChargeSettlesWithTheSchemeAndClosesItsRecordAfterTheCommit) {
    param("SF_SFCLYBJKDFS", "Y");
    LoadedParameters.SF_DYYBFP = "1";
    Sim sim(folder);
    ASSERT_TRUE(sim.started());
    insuredScenario("slow", {}, "delay=300\n");
    TfrmMZSF_FYXX00_REG000* w = openInsured();
    ASSERT_EQ(w->InsuranceId, "440100000012");
    typeItem(w);
    ASSERT_EQ(w->Edit("edHJJE00")->text(), "45") << boxTexts().join('|').toStdString();
    DialogHook::clear();
    bool pendingDuringWait = false;
    QString settledDuringWait;
    atWait([&](QWidget*) {
        pendingDuringWait = InsuranceExceptionRecordPending();
        settledDuringWait = testdb::scalar("select count(*) from SF_JZB000 where BRID00 = 98812");
    });
    QString paid, recordAtPayment = "?";
    atPayment([&](TfrmMZSF_CASHZF* pay) {
        paid = pay->edYFJE00->text();
        recordAtPayment = InsuranceExceptionRecordPending() ? "pending" : "closed";
        DialogHook::pushAnswer(true);
        pay->BtnConfirm->click();
    });
    w->btnOKClick();
    QApplication::processEvents();
    EXPECT_TRUE(pendingDuringWait) << "the record lies there while the scheme works";
    EXPECT_EQ(settledDuringWait, "0") << "nothing committed before the reply";
    EXPECT_EQ(recordAtPayment, "closed");
    ASSERT_EQ(ledger().size(), 1) << boxTexts().join('|').toStdString();
    EXPECT_EQ(ledger()[0], "charge DJ000001 45.00");
    const QString j = testdb::scalar("select JZDH00 from SF_JZB000 where BRID00 = 98812");
    ASSERT_FALSE(j.isEmpty()) << boxTexts().join('|').toStdString();
    const QString shares = testdb::scalar("select concat_ws('|', YBDJH0, SFYB00, HJJE00, TCJJZF, GRZHZF, ZFJE00) from SF_JZB000 "
                                          "where JZDH00 = " + j);
    // the scheme's shares of an insured item: 70 % fund, 10 % personal account, the rest the patient's
    EXPECT_EQ(shares, "DJ000001|Y|45.00|31.50|4.50|9.00");
    EXPECT_EQ(paid, "9.00") << "the payment is the patient's own part";
    EXPECT_EQ(testdb::scalar("select string_agg(JFJE00::text, ',') from SF_BRJFB0 b join SF_JZB000 s on s.JFDJH0 = b.DJH000 "
                             "where s.JZDH00 = " + j),
              "9.00");
    EXPECT_EQ(testdb::scalar("select concat(JSZT00, CLZT00, '|', JSDJH0) from BM_YBJS00"), "11|" + j);
    EXPECT_EQ(testdb::scalar("select YBDJH0 from SF_YBSF00 where JZDH00 = " + j), "DJ000001");
    EXPECT_FALSE(InsuranceExceptionRecordPending());
    EXPECT_TRUE(QFileInfo::exists(pdf_)) << "the insured invoice printed (SF_DYYBFP 1)";
    EXPECT_FALSE(dm().DBHis.inTransaction() && dm().DBHis.unitWroteByClient()) << "nothing left open";
}

// With reductions counted against the scheme's answer, a line the fee entry marked "4" counts its
// reduced amount: 9.02 of it against a cash part of 9.00 stops the charge, which is reversed.
TEST_F(F12, ALineMarkedFourCountsItsReductionAgainstTheCashPartTheSchemeReturns) {
    LoadedParameters.SF_SFSYSFXMZMYHJM = "Y";
    LoadedParameters.SF_SFXYBFSJMJE = "Y";
    Sim sim(folder);
    ASSERT_TRUE(sim.started());
    insuredScenario("normal");
    TfrmMZSF_FYXX00_REG000* w = openInsured();
    typeItem(w);
    ASSERT_EQ(w->Edit("edHJJE00")->text(), "45");
    DialogHook::clear();
    const int booked = ledger().size();
    // the charge's lines are written in the desk's open unit when the scheme is asked
    atWait([](QWidget*) {
        ExecSql("update SF_FYMX00 set JMBZ00 = '4', JMJE00 = 9.02 where DJH000 in "
                "(select DJH000 from SF_BRFY00 where BRID00 = 98812 and JZDH00 <> 0)");
    });
    w->btnOKClick();
    QApplication::processEvents();
    EXPECT_TRUE(boxTexts().contains(QStringLiteral("该病人的减免总金额(9.02)大于医保返回的自付金额(9.00),系统操作中止！\r"
                                                   "请重新进行费用优惠减免")))
        << boxTexts().join('|').toStdString();
    DialogHook::clear();
    EXPECT_FALSE(dm().DBHis.inTransaction() && dm().DBHis.unitWroteByClient());
    ExecSql("Commit");
    EXPECT_EQ(testdb::scalar("select count(*) from SF_JZB000 where BRID00 = 98812"), "0");
    EXPECT_EQ(testdb::scalar("select count(*) from SF_FYMX00 where JMBZ00 = '4'"), "0");
    ASSERT_EQ(ledger().size(), booked + 2) << ledger().join('|').toStdString();
    EXPECT_EQ(ledger().last(), "reverse " + ledger()[booked].section(' ', 1, 1));
}

// The scheme works with the insurance printer as the default; the start-up printer is back after.
TEST_F(F12, TheSchemeWorksWithTheInsurancePrinter) {
    AddPdfPrinter("医保打印机", tmp.path() + "/yb.pdf");
    LoadedParameters.SF_YBPrinterM = "医保打印机";
    Sim sim(folder);
    ASSERT_TRUE(sim.started());
    insuredScenario("normal");
    TfrmMZSF_FYXX00_REG000* w = openInsured();
    typeItem(w);
    ASSERT_EQ(w->Edit("edHJJE00")->text(), "45");
    DialogHook::clear();
    QString printerDuringWait;
    driveAll({}, [&](QWidget*) {
        if (printerDuringWait.isEmpty()) printerDuringWait = CurrentDefaultPrinterName();
    });
    w->btnOKClick();
    QApplication::processEvents();
    EXPECT_EQ(testdb::scalar("select count(*) from SF_JZB000 where BRID00 = 98812"), "1") << boxTexts().join('|').toStdString();
    EXPECT_EQ(printerDuringWait, "医保打印机");
    EXPECT_EQ(CurrentDefaultPrinterName(), "默认打印机");
}

// Failures after the scheme took the request: the hospital side is rolled back whole and the
// scheme's charge reversed ("门诊收费_冲销"), at once when its document is known, else by the next
// press once the late reply is in; the next press then charges once.
TEST_F(F12, InsuredChargeFailingAfterTheSchemeTookItIsReversedWithNothingHalfWritten) {
    param("SF_SFCLYBJKDFS", "Y");
    Sim sim(folder);
    ASSERT_TRUE(sim.started());
    qint64 mainPid = 0;
    qsizetype bookedBefore = 0;
    {
        DbQuery q(&dm().DBHis);
        q.SetSql("select pg_backend_pid()");
        q.Open();
        mainPid = q.Field(0).AsInt64();
        q.Close();
        RollBackQuietly();
    }
    struct Case {
        const char* what;
        const char* mode;
        const char* values;
        const char* how;  // the scenario's further lines
        std::function<void(QWidget*)> duringWait;
        bool reversedAtOnce;  // else by the next press
        const char* shown;
    };
    const Case cases[] = {
        {"the insurance result refused by SP_SF_YBSF00_BCREG0", "normal", "grzfe0=99\n", "", {}, true,
         "医保返回的各项支付之和与本次费用总额不符,不能保存!"},
        // the reply is held until the cancel has ended the wait, and comes before the next press
        {"the wait cancelled after the scheme took the request", "slow", "", "hold=release\ndelay=300\n",
         [&](QWidget* d) {
             // the simulator has taken the request and booked it
             ASSERT_TRUE(QTest::qWaitFor([&] { return ledger().size() > bookedBefore; }, 20000));
             QTest::mouseClick(d->findChild<QToolButton*>("SpeedButton1"), Qt::LeftButton);
         },
         false, "医保接口失败,原因:用户取消医院系统的医保接口操作!"},
        {"the database restarted during the wait", "slow", "", "hold=release\ndelay=300\n",
         [this, mainPid](QWidget*) {
             // every session of the desk ends, the main one with the charge on it first; the reply
             // comes only after that
             testdb::exec(QString("select pg_terminate_backend(%1)").arg(mainPid));
             testdb::exec("select pg_terminate_backend(pid) from pg_stat_activity where datname = current_database() "
                          "and pid <> pg_backend_pid() and backend_type = 'client backend'");
             releaseReply();
         },
         true, "医保收费未完成,将冲销医保费用!"},
        {"a reply amount written 1,234.50", "normal", "zhzfe0=1,234.50\n", "", {}, true, "医保收费未完成,将冲销医保费用!"},
        {"a negative reply amount", "normal", "zhzfe0=-3.00\n", "", {}, true, "医保返回的金额不合法!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int booked = ledger().size();
        bookedBefore = booked;
        insuredScenario(c.mode, c.values, c.how);
        TfrmMZSF_FYXX00_REG000* w = openInsured();
        typeItem(w);
        ASSERT_EQ(w->Edit("edHJJE00")->text(), "45");
        DialogHook::clear();
        atWait(c.duringWait);
        // the record stays until the scheme's charge is undone: it is closed only after a commit
        QString recordDuringReversal = "no reversal";
        atWait([&](QWidget*) { recordDuringReversal = InsuranceExceptionRecordPending() ? "pending" : "closed"; });
        w->btnOKClick();
        QApplication::processEvents();
        EXPECT_EQ(recordDuringReversal, c.reversedAtOnce ? "pending" : "no reversal");
        EXPECT_TRUE(boxTexts().contains(QString::fromUtf8(c.shown))) << boxTexts().join('|').toStdString();
        DialogHook::clear();  // the reversal's driver of a case without reversal
        // nothing of the hospital side, and the unit is not left open
        EXPECT_FALSE(dm().DBHis.inTransaction() && dm().DBHis.unitWroteByClient());
        ExecSql("Commit");
        for (const char* t : {"SF_BRFY00", "SF_JZB000", "SF_BRJFB0", "SF_YBSF00 y join SF_JZB000 j on j.JZDH00 = y.JZDH00"})
            EXPECT_EQ(testdb::scalar(QString("select count(*) from %1 where BRID00 = 98812").arg(t)), "0") << t;
        EXPECT_TRUE(w->OkButton()->isEnabled());
        EXPECT_EQ(w->PatientId, 98812);
        ASSERT_EQ(ledger().size(), booked + (c.reversedAtOnce ? 2 : 1)) << ledger().join('|').toStdString();
        const QString doc = ledger()[booked].section(' ', 1, 1);
        if (c.reversedAtOnce) {
            EXPECT_EQ(ledger().last(), "reverse " + doc);
            EXPECT_FALSE(InsuranceExceptionRecordPending());
            EXPECT_EQ(testdb::scalar("select concat(JSZT00, CLZT00) from BM_YBJS00 where YBDJH0 = '" + doc + "'"), "31");
        } else {
            // unresolved: the pending row and the record wait for the reply
            EXPECT_TRUE(InsuranceExceptionRecordPending());
            EXPECT_EQ(testdb::scalar("select string_agg(concat(JSZT00, CLZT00), ',') from BM_YBJS00 where CLZT00 = '0'"), "00");
            releaseReply();
            ASSERT_TRUE(simReplyWritten(folder)) << "the late reply comes";
        }
        // the next press: the late charge reversed first, then one charge
        insuredScenario("normal");
        DialogHook::clear();
        confirmPayment();
        w->btnOKClick();
        QApplication::processEvents();
        EXPECT_EQ(testdb::scalar("select count(*) from SF_JZB000 where BRID00 = 98812"), "1") << boxTexts().join('|').toStdString();
        const QStringList l = ledger();
        ASSERT_GE(l.size(), 2);
        EXPECT_EQ(l[l.size() - 2], "reverse " + doc) << l.join('|').toStdString();
        EXPECT_TRUE(l.last().startsWith("charge ")) << l.join('|').toStdString();
        EXPECT_EQ(testdb::scalar("select YBDJH0 from SF_JZB000 where BRID00 = 98812"), l.last().section(' ', 1, 1));
        EXPECT_EQ(testdb::scalar("select count(*) from BM_YBJS00 where CLZT00 = '0'"), "0");
        EXPECT_FALSE(InsuranceExceptionRecordPending());
    }
}

// The payment dialog of a visit's charge: a charge committed before the dialog cannot be taken
// back there, so the dialog offers no Cancel and ends only with the payment booked; a charge that
// waits for the dialog ("Y" by Alt+C, "G" by its button) is undone whole by Cancel.
TEST_F(F12, APaymentCancelledInTheDialogUndoesOnlyAChargeThatWaitsForIt) {
    testdb::exec("insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, FBBH00, YBLB00, YBID00, YBKH00) values "
                 "(98817, 'MZ98817', '王七', '男', 1, '0', '0', '0') on conflict do nothing;"
                 "insert into SF_BRXXB0 (GHID00, GHH000, BRID00, GHRQ00, GHKS00, BXLB00) values "
                 "(98817, '000000098817', 98817, to_char(current_date, 'YYYYMMDD'), 2001, '普通') on conflict do nothing");
    param("SF_SFCLYBJKDFS", "N");
    Sim sim(folder);
    struct Case {
        const char* what;
        const char* defer;
        bool insured;
        const char* cancel;  // "none": Cancel not offered; "alt": Alt+C; "button"
    };
    const Case cases[] = {
        {"a cash charge committed before the dialog", "N", false, "none"},
        {"a charge the dialog commits, cancelled by Alt+C", "Y", false, "alt"},
        {"a charge the dialog commits, cancelled by its button", "G", false, "button"},
        {"an insured charge, committed with the scheme's result", "G", true, "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadedParameters.MZSF_FYBXJJZYXQC = c.defer;
        const qint64 patient = c.insured ? 98812 : 98817;
        clearCharges(patient);
        TfrmMZSF_FYXX00_REG000* w = nullptr;
        if (c.insured) {
            insuredScenario("normal");
            w = openInsured();
        } else {
            w = open(98817, 0, "1", [](TfrmMZSF_FYXX00_REG000* v) {
                v->VisitId = 98817;
                v->InsuranceRegNo = "0";
                v->Edit("edMZH000")->setText("000000098817");
            });
            name(w, "王七");
        }
        typeItem(w);
        DialogHook::clear();
        const QString cancel = QString::fromUtf8(c.cancel);
        bool offered = false;
        atPayment([&](TfrmMZSF_CASHZF* pay) {
            offered = pay->BtnCancel->isVisible();
            if (cancel == "none") {
                // neither Esc nor the window frame ends it without the payment
                QTest::keyClick(pay, Qt::Key_Escape);
                pay->close();
                EXPECT_TRUE(pay->isVisible());
                DialogHook::pushAnswer(true);
                pay->BtnConfirm->click();
            } else if (cancel == "alt") {
                EXPECT_EQ(pay->BtnCancel->width(), 0);
                QTest::keyClick(pay, Qt::Key_C, Qt::AltModifier);
                waitUntilClosed(pay);  // a mnemonic clicks after its animation
            } else {
                pay->BtnCancel->click();
            }
            EXPECT_FALSE(pay->isVisible());
        });
        QPointer<TfrmMZSF_FYXX00_REG000> guard(w);
        w->btnOKClick();
        QApplication::processEvents();
        EXPECT_EQ(offered, cancel != "none");
        const QString where = QString("where BRID00 = %1").arg(patient);
        if (cancel == "none") {
            // settled and paid: the payment line of the cash part is there
            const QString j = testdb::scalar("select JZDH00 from SF_JZB000 " + where);
            ASSERT_FALSE(j.isEmpty()) << boxTexts().join('|').toStdString();
            EXPECT_EQ(testdb::scalar("select concat(b.ZFFSMC, '|', b.ZFDJBZ) from SF_BRJFB0 b join SF_JZB000 s on s.JFDJH0 = b.DJH000 "
                                     "where s.JZDH00 = " + j),
                      "现金|1");
            EXPECT_TRUE(guard.isNull() || !guard->isVisible()) << "the window closed after the charge";
        } else {
            for (const char* t : {"SF_BRFY00", "SF_JZB000", "SF_BRJFB0"})
                EXPECT_EQ(testdb::scalar(QString("select count(*) from %1 ").arg(t) + where), "0") << t;
            ASSERT_FALSE(guard.isNull());
            EXPECT_TRUE(guard->OkButton()->isEnabled()) << "the cashier may press F12 again";
            EXPECT_EQ(guard->PatientId, patient);
        }
        EXPECT_FALSE(dm().DBHis.inTransaction() && dm().DBHis.unitWroteByClient()) << "nothing left open";
    }
}

// An insured cash visit not yet registered with the scheme today is registered at the desk: the
// request carries the visit's department, the fee "0.00" and the patient's card and person (a
// check-up visit its examination name and code), its pending record lies there while the scheme
// works and is closed once the visit holds the serial; the charge then goes under that serial.
TEST_F(F12, TheDeskRegistrationSendsTheVisitWithItsPendingRecord) {
    Sim sim(folder);
    const QString registerFirst = "该医保病人本日就诊未在医保中心挂号,是否先登记后再做本操作?";
    struct Case {
        const char* dept;
        const char* section;
        QStringList request;
        const char* serial;
        const char* charge;
    } cases[] = {
        {"内科门诊", "mzgh",
         {"[mzgh]", "request=TRUE", "id0000=440100000012", "cardno=Y0000012", "ghksmc=内科门诊", "ghfy00=0.00"},
         "GH0000000001", "mzsf"},
        {"职工体检", "tjdj",
         {"[tjdj]", "request=TRUE", "cardno=Y0000012", "tjksmc=职工体检", "bqbm00=000003000006", "ghfy00=0.00"},
         "TJ0000000009", "tjsf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dept);
        TfrmMZSF_FYXX00_REG000* w = openUnregistered("tjlsh0=TJ0000000009\n");
        w->Edit("edGHKS00")->setText(QString::fromUtf8(c.dept));
        QStringList pendingAtWaits;
        driveAll({{registerFirst, true}}, [&](QWidget*) { pendingAtWaits << (InsuranceExceptionRecordPending() ? "pending" : "none"); });
        w->btnOKClick();
        QApplication::processEvents();
        EXPECT_EQ(sent(c.section), c.request) << boxTexts().join('|').toStdString();
        ASSERT_FALSE(pendingAtWaits.isEmpty());
        EXPECT_EQ(pendingAtWaits.first(), "pending") << "the registration's record lies there while the scheme works";
        EXPECT_FALSE(InsuranceExceptionRecordPending());
        EXPECT_EQ(testdb::scalar("select trim(YBGHH0) from SF_BRXXB0 where GHID00 = 98812"), c.serial);
        EXPECT_TRUE(sent(c.charge).contains(QString(c.charge == QString("tjsf") ? "tjlsh0=%1" : "mzlsh0=%1").arg(c.serial)))
            << sent(c.charge).join('|').toStdString();
        EXPECT_EQ(testdb::scalar("select SFYB00 from SF_JZB000 where BRID00 = 98812"), "Y") << boxTexts().join('|').toStdString();
        testdb::exec("update SF_BRXXB0 set YBGHH0 = 'YBGH98812' where GHID00 = 98812");
    }
}

// One press asks the self-pay question once: the answer given before the desk registration is
// the one the save goes by.
TEST_F(F12, OnePressAsksTheSelfPayQuestionOnce) {
    LoadedParameters.SF_YBBNCZSSFZXJJZ = "Y";
    Sim sim(folder);
    const QString selfPay = "现在不能进行医保刷卡结帐,是否转为按自费结帐？";
    const QString registerFirst = "该医保病人本日就诊未在医保中心挂号,是否先登记后再做本操作?";
    struct Case {
        bool selfPay;
        const char* marked;
        int registrations;
    } cases[] = {{false, "Y", 1}, {true, "N", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selfPay ? "self-pay" : "insured");
        TfrmMZSF_FYXX00_REG000* w = openUnregistered();
        driveAll({{selfPay, c.selfPay}, {registerFirst, true}});
        w->btnOKClick();
        QApplication::processEvents();
        EXPECT_EQ(asked().count(selfPay), 1) << asked().join('|').toStdString();
        EXPECT_EQ(sent("mzgh").isEmpty() ? 0 : 1, c.registrations);
        EXPECT_EQ(testdb::scalar("select SFYB00 from SF_JZB000 where BRID00 = 98812"), c.marked) << boxTexts().join('|').toStdString();
        testdb::exec("update SF_BRXXB0 set YBGHH0 = 'YBGH98812' where GHID00 = 98812");
    }
}

// An insured patient charged on the prepayment account without a pre-settlement: the visit is
// registered with the scheme when it is not yet, the insurance card is swiped, and the personal
// account's balance the scheme gives is kept on the account and counted with the prepayment.
TEST_F(F12, AnInsuredAccountChargeSwipesTheCardForTheInsuranceBalance) {
    LoadedParameters.SF_SFYJSGNZDQY = "Y";
    Sim sim(folder);
    const QString insertCard = "请插入医保卡?";
    const QString registerFirst = "该医保病人本日就诊尚未在医保中心登记,是否插入医保卡登记后再做本操作?";
    const QString goOn = "病人费用登记成功! 由于该病人是医保持卡病人,系统将继续进行医保费用结算，是否继续?";
    struct Case {
        const char* serial;  // the visit's registration with the scheme
        const char* balance; // the personal account the swipe reads
        const char* asked;   // the question before the swipe
        const char* short_;  // what the account still lacks; empty: enough
        const char* serialAfter;
    } cases[] = {
        {"YBGH98812", "50", "请插入医保卡?", "", "YBGH98812"},
        {"YBGH98812", "20", "请插入医保卡?", "15.00", "YBGH98812"},
        {"0", "50", "该医保病人本日就诊尚未在医保中心登记,是否插入医保卡登记后再做本操作?", "", "GH0000000001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 %2").arg(c.serial, c.balance).toStdString());
        insuredScenario("normal", QString("grzhye=%1\n").arg(c.balance));
        QFile::remove(file("yysfjk-sim.log"));
        // no arrears: the save's own account check must count the swipe as the desk did
        testdb::exec(QString("update SF_BRXXB0 set YBGHH0 = '%1' where GHID00 = 98812;"
                             "insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, YXQFJE) values (98812, 1, 10, 10, 0) "
                             "on conflict (BRID00, JFLBID) do update set ZYE000 = 10, XJYE00 = 10, TYJE00 = 0, YXQFJE = 0, "
                             "YBYJS0 = null, YBYZF0 = null")
                         .arg(c.serial));
        clearCharges();
        LoadedParameters.SF_FYJSSFXXZTSBZ = "N";  // no special disease asked at loading
        TfrmMZSF_FYXX00_REG000* w = open(98812, 1, "3", [](TfrmMZSF_FYXX00_REG000* v) {
            v->VisitId = 98812;
            v->Edit("edMZH000")->setText("000000098812");
        });
        name(w, "吴一", "女");
        w->AccountCombo()->setCurrentIndex(w->AccountCombo()->findText("门诊预交金"));
        w->ChangeAccountCategory();
        ASSERT_EQ(w->AccountCategory, 1) << w->AccountCombo()->count();
        DialogHook::clear();  // the last press's driver goes
        typeItem(w);  // 45.00 against 10.00 of prepayment
        DialogHook::clear();
        driveAll({{insertCard, true}, {registerFirst, true}, {goOn, false}});
        w->btnOKClick();
        QApplication::processEvents();
        const QStringList q = asked();
        EXPECT_TRUE(q.contains(QString::fromUtf8(c.asked))) << q.join('|').toStdString();
        EXPECT_EQ(q.contains(insertCard) && q.contains(registerFirst), false) << "the card is asked for once";
        EXPECT_EQ(sent("mzsfsk").value(0), "[mzsfsk]") << boxTexts().join('|').toStdString();
        EXPECT_EQ(testdb::scalar("select concat(YBYJS0, '|', YBYZF0) from SF_BRZHXX where BRID00 = 98812 and JFLBID = 1"),
                  QString("%1.00|%1.00").arg(c.balance))
            << "kept on the account, committed";
        EXPECT_EQ(testdb::scalar("select trim(YBGHH0) from SF_BRXXB0 where GHID00 = 98812"), c.serialAfter);
        bool shortShown = false;
        for (const QString& t : q) shortShown |= t.startsWith("病人账户金额不够");
        if (QString(c.short_).isEmpty()) {
            EXPECT_FALSE(shortShown) << q.join('|').toStdString();
            EXPECT_TRUE(q.contains(goOn)) << "the charge was made: " << boxTexts().join("|").toStdString();
        } else {
            EXPECT_TRUE(q.join('|').contains(QString("至少要交:【%1元】").arg(c.short_))) << q.join('|').toStdString();
            EXPECT_EQ(testdb::scalar("select count(*) from SF_BRFY00 where BRID00 = 98812"), "0");
        }
        testdb::exec("update SF_BRXXB0 set YBGHH0 = 'YBGH98812' where GHID00 = 98812; delete from SF_BRZHXX where BRID00 = 98812");
    }
}

// A pre-settlement's figures hold for the rows it priced: F12 sends those rows, and once the grid
// has changed since F1 the charge no longer goes by them.
TEST_F(F12, TheChargeSendsWhatThePreSettlementPricedOrDropsItsFigures) {
    Sim sim(folder);
    const QString ask = "确定要进行预结算吗?";
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "a row added after F1" : "the rows F1 priced");
        insuredScenario("normal");
        QFile::remove(file("yysfjk-sim.log"));
        // the account the press keeps a pre-settlement on (step 11)
        testdb::exec("insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00) values (98812, 1, 0, 0) "
                     "on conflict (BRID00, JFLBID) do update set YBYJS0 = null, YBYZF0 = null");
        TfrmMZSF_FYXX00_REG000* w = openInsured();
        DialogHook::clear();  // the last press's driver goes
        typeItem(w);
        DialogHook::clear();
        driveAll({{ask, true}});
        w->btnYJS000Click();
        QApplication::processEvents();
        ASSERT_EQ(w->PresettledTotal, Money::parse("45")) << boxTexts().join('|').toStdString();
        const QStringList priced = sent("mzsfyjs");
        DialogHook::clear();
        if (changed) typeItem(w, 2);
        DialogHook::clear();
        driveAll({});
        w->btnOKClick();
        QApplication::processEvents();
        const QStringList charged = sent("mzsf");
        ASSERT_FALSE(charged.isEmpty()) << boxTexts().join('|').toStdString();
        const auto detail = [](const QStringList& l, const char* head) { return l.mid(l.indexOf(head) + 1); };
        const QString kept = testdb::scalar("select coalesce(YBYJS0::text, 'none') from SF_BRZHXX where BRID00 = 98812 and JFLBID = 1");
        if (changed) {
            EXPECT_EQ(kept, "none") << "F1 priced other rows";
            EXPECT_NE(detail(charged, "[mzsfmx]"), detail(priced, "[mzsfyjsmx]"));
        } else {
            EXPECT_EQ(kept, "45.00");
            EXPECT_EQ(detail(charged, "[mzsfmx]"), detail(priced, "[mzsfyjsmx]")) << "F12 sends what F1 priced";
        }
        testdb::exec("delete from SF_BRZHXX where BRID00 = 98812");
    }
}

// With SF_YBBNCZSSFZXJJZ on, the cashier is asked whether an insured visit settles as self-pay
// before any figure of the charge is fixed: yes charges it as self-pay throughout (nothing goes to
// the scheme, the settlement is not marked insured, the patient pays all), no settles it insured.
TEST_F(F12, TheSelfPayQuestionComesBeforeTheChargeAndDecidesIt) {
    LoadedParameters.SF_YBBNCZSSFZXJJZ = "Y";
    Sim sim(folder);
    insuredScenario("normal");
    struct Case {
        bool selfPay;
        const char* marked;
        const char* paid;
        int schemeCharges;
    } cases[] = {{true, "N", "45.00", 0}, {false, "Y", "9.00", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selfPay ? "self-pay" : "insured");
        const int booked = ledger().size();
        TfrmMZSF_FYXX00_REG000* w = openInsured();
        typeItem(w);
        DialogHook::clear();
        QString writtenAtQuestion = "?";
        atQuestion(c.selfPay, [&](QMessageBox* box) {
            EXPECT_EQ(box->text(), "现在不能进行医保刷卡结帐,是否转为按自费结帐？");
            writtenAtQuestion = dm().DBHis.inTransaction() && dm().DBHis.unitWroteAtServer() ? "written" : "nothing";
        });
        QString paid;
        atPayment([&](TfrmMZSF_CASHZF* pay) {
            paid = pay->edYFJE00->text();
            DialogHook::pushAnswer(true);
            pay->BtnConfirm->click();
        });
        w->btnOKClick();
        QApplication::processEvents();
        EXPECT_EQ(writtenAtQuestion, "nothing");
        int asked = 0;
        for (const DialogHook::Shown& q : shownOf("question")) asked += q.text == "现在不能进行医保刷卡结帐,是否转为按自费结帐？";
        EXPECT_EQ(asked, 1) << "asked once";
        EXPECT_EQ(testdb::scalar("select concat(SFYB00, '|', HJJE00, '|', ZFJE00) from SF_JZB000 where BRID00 = 98812"),
                  QString("%1|45.00|%2").arg(c.marked, c.paid))
            << boxTexts().join('|').toStdString();
        EXPECT_EQ(paid, c.paid);
        EXPECT_EQ(ledger().size(), booked + c.schemeCharges);
    }
}

// The endings that hand an account charge to the settlement window commit it first: the window
// (a stand-in here) finds the fees committed and unsettled, and nothing of the charge is left open
// on the fee desk's unit. Declined, the whole charge is undone.
TEST_F(F12, TheSettlementWindowGetsTheAccountChargeCommittedAndUnsettled) {
    testdb::exec("insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, FBBH00, YBLB00, YBID00, YBKH00) values "
                 "(98815, 'MZ98815', '冯五', '男', 11, '0', '0', '0') on conflict do nothing;"
                 "insert into BM_SFXMJG (SFXMID, YBZXLB, YBBRLB, FBBH00, ZFBL00, SFYBXM) values (1001, '0', '0', 11, 1, 'N') "
                 "on conflict do nothing;"
                 "insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00) values (98815, 1, 100, 100), (98812, 1, 100, 100) "
                 "on conflict (BRID00, JFLBID) do update set ZYE000 = 100, XJYE00 = 100, TYJE00 = 0, YXQFJE = 0");
    struct Opened {
        QString fees, unitOpen;
        TWindowRequest request;
    };
    QList<Opened> opened;
    RegisterWindowClass("TfrmMZSF_FYJS00", [&opened](const TWindowRequest& r) {
        opened.append({testdb::scalar("select string_agg(concat(JZDH00, '|', JFLBID, '|', HJJE00), ',') from SF_BRFY00 "
                                      "where BRID00 = " + QString::number(r.arg("LoadPatient").toLongLong())),
                       dm().DBHis.inTransaction() && dm().DBHis.unitWroteAtServer() ? "open" : "ended", r});
        auto* w = new QWidget;
        w->setAttribute(Qt::WA_DeleteOnClose);
        return w;
    });
    struct Case {
        const char* what;
        qint64 patient;
        const char* feeClass;
        bool publicMedicalSite, settleAtOnce, yes;
        const char* question;
    };
    const Case cases[] = {
        {"a public-medical patient", 98815, "11", true, false, true, "由于该病人是公费病人,系统将继续进行费用结算，是否继续?"},
        {"a public-medical patient declining", 98815, "11", true, false, false, "由于该病人是公费病人,系统将继续进行费用结算，是否继续?"},
        {"an insured card holder", 98812, "3", false, false, true,
         "病人费用登记成功! 由于该病人是医保持卡病人,系统将继续进行医保费用结算，是否继续?"},
        {"an insured card holder, SF_YBFYDJSFLJJS on", 98812, "3", false, true, true,
         "病人费用登记成功! 由于该病人是医保持卡病人,系统将继续进行医保费用结算，是否继续?"},
        {"an insured card holder declining", 98812, "3", false, false, false,
         "病人费用登记成功! 由于该病人是医保持卡病人,系统将继续进行医保费用结算，是否继续?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearCharges(c.patient);
        opened.clear();
        FeeEntrySites.PublicMedicalSettleSite = c.publicMedicalSite;
        LoadedParameters.SF_YBFYDJSFLJJS = c.settleAtOnce ? "Y" : "N";
        LoadedParameters.SF_FYJSSFXXZTSBZ = "N";  // no special disease asked at loading
        TfrmMZSF_FYXX00_REG000* w = open(c.patient, 1, c.feeClass);
        name(w, c.patient == 98815 ? "冯五" : "吴一");
        w->AccountCombo()->setCurrentIndex(w->AccountCombo()->findText("门诊预交金"));
        w->ChangeAccountCategory();
        ASSERT_EQ(w->AccountCategory, 1);
        typeItem(w);
        ASSERT_EQ(w->Edit("edHJJE00")->text(), "45");
        DialogHook::clear();
        // the window's lists as the settlement takes them: a prescription and two orders in its slots
        atQuestion(c.yes, [w](QMessageBox*) {
            w->Model().DocumentSlots[1] = "7300001";
            w->Model().DocumentSlots[2] = "0";
            w->Model().DocumentSlots[301] = "7320001";
            w->Model().DocumentSlots[302] = "7320002";
        });
        QPointer<TfrmMZSF_FYXX00_REG000> guard(w);
        w->btnOKClick();
        QApplication::processEvents();
        ASSERT_FALSE(shownOf("question").isEmpty()) << boxTexts().join('|').toStdString();
        EXPECT_EQ(shownOf("question").last().text, QString::fromUtf8(c.question));
        EXPECT_FALSE(dm().DBHis.inTransaction() && dm().DBHis.unitWroteAtServer()) << "nothing left open";
        if (c.yes) {
            ASSERT_EQ(opened.size(), 1);
            EXPECT_EQ(opened[0].fees, "0|1|45.00") << "committed and unsettled when the window opens";
            EXPECT_EQ(opened[0].unitOpen, "ended");
            EXPECT_EQ(opened[0].request.arg("SetAccountCategory"), "1");
            EXPECT_EQ(opened[0].request.arg("LoadPatient"), QString::number(c.patient));
            EXPECT_EQ(opened[0].request.arg("PrescriptionList"), "0 , 7300001");
            EXPECT_EQ(opened[0].request.arg("OrderList"), "0 , 7320001 , 7320002");
        } else {
            EXPECT_TRUE(opened.isEmpty());
            EXPECT_EQ(testdb::scalar(QString("select count(*) from SF_BRFY00 where BRID00 = %1").arg(c.patient)), "0");
        }
        EXPECT_TRUE(guard.isNull() || !guard->isVisible()) << "the fee-entry window closed";
        for (QWidget* x : QApplication::topLevelWidgets())
            if (!qobject_cast<TfrmMZSF_FYXX00_REG000*>(x) && x->isVisible() && x->testAttribute(Qt::WA_DeleteOnClose)) x->close();
    }
    {
        // a cashier without the settlement's own right: the charge stands, unsettled, and the
        // settlement window is refused as its menu entry would be
        SCOPED_TRACE("no settlement right");
        testdb::KeptTables rights({QStringLiteral("XT_ZBQX00")});
        testdb::exec("delete from XT_ZBQX00 q using XT_XTMK00 m where m.MKDM00 = q.MKDM00 and m.XTDM00 = q.XTDM00"
                     " and m.MKNBMC = 'Action_FY_FYREG'");
        clearCharges(98815);
        opened.clear();
        FeeEntrySites.PublicMedicalSettleSite = true;
        TfrmMZSF_FYXX00_REG000* w = open(98815, 1, "11");
        name(w, "冯五");
        w->AccountCombo()->setCurrentIndex(w->AccountCombo()->findText("门诊预交金"));
        w->ChangeAccountCategory();
        typeItem(w);
        DialogHook::clear();
        atQuestion(true);
        w->btnOKClick();
        QApplication::processEvents();
        EXPECT_TRUE(opened.isEmpty());
        EXPECT_TRUE(boxTexts().contains(QStringLiteral("您没有使用门诊病人费用结算的权限!"))) << boxTexts().join('|').toStdString();
        EXPECT_EQ(testdb::scalar("select string_agg(concat(JZDH00, '|', JFLBID, '|', HJJE00), ',') from SF_BRFY00 where BRID00 = 98815"),
                  "0|1|45.00");
        for (QWidget* x : QApplication::topLevelWidgets())
            if (x->isVisible() && x->testAttribute(Qt::WA_DeleteOnClose)) x->close();
    }
    UnregisterWindowClass("TfrmMZSF_FYJS00");
    FeeEntrySites = TFeeEntrySites();
}

// The server is three days ahead of the workstation: the server's day is the one that counts.
TEST_F(F12, TheServersDayCountsForTheDailyInvoiceLimitAndThePublicMedicalList) {
    struct ServerAhead {
        ServerAhead() {
            testdb::exec("create or replace function sysdate() returns timestamp(0) language sql volatile as "
                         "$$ select (clock_timestamp() + interval '3 days')::timestamp(0) $$");
            AppClock::setServerTime(QDateTime::currentDateTime().addDays(3));
        }
        ~ServerAhead() {
            testdb::exec("create or replace function sysdate() returns timestamp(0) language sql volatile as "
                         "$$ select clock_timestamp()::timestamp(0) $$");
            AppClock::reset();
        }
    } ahead;
    const QString serverDay = testdb::scalar("select to_char(sysdate(), 'YYYYMMDD')");
    const QString localDay = QDate::currentDate().toString("yyyyMMdd");
    ASSERT_NE(serverDay, localDay);

    // Two account invoices printed today allow no third account charge today.
    LoadedParameters.SF_JZBRDTFPXZZS = 2;
    // a public-medical patient, 80 % of whose fees go on his account
    testdb::exec("insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, FBBH00, YBLB00, YBID00, YBKH00) values "
                 "(98818, 'MZ98818', '陈六', '男', 2, '0', '0', '0') on conflict do nothing;"
                 "insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00) values (98818, 1, 100, 100) "
                 "on conflict (BRID00, JFLBID) do update set ZYE000 = 100, XJYE00 = 100, TYJE00 = 0, YXQFJE = 0");
    for (const QString& day : {serverDay, localDay}) {
        SCOPED_TRACE(day == serverDay ? "printed on the server's day" : "printed on the workstation's day");
        clearCharges(98818);
        testdb::exec("delete from SF_PJSYQK where PJH000 in (7990000011, 7990000012);"
                     "insert into SF_PJSYQK (PJH000, PLBH00, BRID00, JZJE00, SFDY00, PJZT00, FPDYRQ) values "
                     "(7990000011, 1, 98818, 10, 'Y', '0', '" + day + "'), (7990000012, 1, 98818, 10, 'Y', '0', '" + day + "');"
                     "insert into SF_JZB000 (JZDH00, BRID00, PJH000, JZJE00, HJJE00) values "
                     "(7990000011, 98818, 7990000011, 10, 10), (7990000012, 98818, 7990000012, 10, 10)");
        testdb::exec("call kv_pj_complete_papers()");
        TfrmMZSF_FYXX00_REG000* w = open(98818, 1, "2");
        name(w, "陈六");
        w->AccountCombo()->setCurrentIndex(w->AccountCombo()->findText("门诊预交金"));
        w->ChangeAccountCategory();
        typeItem(w);
        ASSERT_EQ(w->Edit("edJZJE00")->text(), "36") << "80 % on the account";
        DialogHook::clear();
        QPointer<TfrmMZSF_FYXX00_REG000> guard(w);
        w->btnOKClick();
        QApplication::processEvents();
        const bool refused = boxTexts().contains("该记帐病人当天已有打印2张发票，系统限制不能再进行当天费用登记结算");
        EXPECT_EQ(refused, day == serverDay) << boxTexts().join('|').toStdString();
        EXPECT_EQ(testdb::scalar("select count(*) from SF_BRFY00 where BRID00 = 98818"), refused ? "0" : "1");
        if (guard) guard->close();
    }
    clearCharges(98818);
    LoadedParameters.SF_JZBRDTFPXZZS = 0;

    // A new public-medical list of the day is numbered by the server's day.
    const QString savedSite = SiteHospitalId;
    SiteHospitalId = "A01";
    LoginSession.LoginId = "demo";
    testdb::exec("delete from SF_GYBB00 where BRID00 = 98811");
    TfrmMZSF_FYXX00_REG000* w = open(98811);
    w->PublicMedicalListSequence(98811);
    EXPECT_EQ(w->PublicMedicalListSeq, serverDay + "DEMO001");
    EXPECT_EQ(w->PublicMedicalNewList, "1");
    SiteHospitalId = savedSite;
}

// A step of the charge that refuses undoes the whole press and says which: the walk-in it made is
// gone, the cashier mends the entry and presses F12 again.
TEST_F(F12, ARefusedStepUndoesThePressAndSaysWhy) {
    // the procedure a case stands in for comes back however the test ends
    struct Restore {
        QString definition = testdb::scalar("select pg_get_functiondef('sp_sf_yjcf00_xgzfbl_add'::regproc)");
        ~Restore() { testdb::exec(definition); }
    } restore;
    ASSERT_FALSE(restore.definition.isEmpty());
    struct Case {
        const char* what;
        const char* serial;
        std::function<void()> before;
        const char* message;
    };
    auto typedSerials = [] {
        LoadedParameters.SF_PJHSC0 = "0";
        testdb::exec("update XT_XTCS00 set VALUE0 = '0' where NAME00 = 'SF_PJHSC0'");
    };
    const Case cases[] = {
        {"a serial of letters", "10000AB", typedSerials, "发票号10000AB不合法,只能是数字"},
        {"a serial used already", "1000007",
         [&] {
             typedSerials();
             testdb::exec("insert into SF_PJSYQK (PJH000, PLBH00, PJLYID, PJXH00) select 7990000021, 1, 1, '1000007' "
                          "where not exists (select 1 from SF_PJSYQK where PJLYID = 1 and PJXH00 = '1000007') "
                          "on conflict (PJH000) do nothing");
             testdb::exec("call kv_pj_complete_papers()");
         },
         "发票号1000007已经使用过，请核对当前票据号！"},
        {"a serial of another cashier's book", "2000005", typedSerials, "发票号2000005不在您正在使用的发票(1000001-1000500)内"},
        {"the fee-class change log refused", "", [] {
             LoadedParameters.SF_GFBRXJJSSFKXFB = "Y";
             testdb::exec("create or replace procedure SP_SF_YJCF00_XGZFBL_ADD(AD_DJH000 numeric, AD_JZDH00 numeric, "
                          "AD_YFBBH0 numeric, AD_XFBBH0 numeric, AS_BZ0000 varchar, AD_CZY000 numeric, AS_CZYXM0 varchar, "
                          "inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null) language plpgsql as "
                          "$$ begin AS_YHMSG0 := '费别修改记录保存失败!'; AS_SYSMSG := 'SF_FBXGJL'; end $$");
         },
         "费别修改记录保存失败!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TfrmMZSF_FYXX00_REG000* w = open();
        typeItem(w);
        name(w, "路人戊");
        c.before();
        if (*c.serial) w->Edit("edFPXH00")->setText(c.serial);
        const QString docs = testdb::scalar("select count(*) from SF_BRFY00");
        DialogHook::clear();
        w->btnOKClick();
        const auto details = shownOf("detail");
        ASSERT_EQ(details.size(), 1) << boxTexts().join('|').toStdString();
        EXPECT_EQ(details[0].title, "操作失败");
        EXPECT_EQ(details[0].text, QString::fromUtf8(c.message));
        EXPECT_EQ(testdb::scalar("select count(*) from SF_BRFY00"), docs);
        EXPECT_EQ(testdb::scalar("select count(*) from BM_BRXXB0 where BRXM00 = '路人戊'"), "0");
        EXPECT_EQ(w->PatientId, 0) << "the walk-in went with the press";
        EXPECT_TRUE(w->OkButton()->isEnabled());
        EXPECT_FALSE(dm().DBHis.inTransaction() && dm().DBHis.unitWroteAtServer()) << "nothing left open";
        if (*c.serial) {
            EXPECT_EQ(w->Edit("edFPXH00")->text(), c.serial) << "the cashier sees what was refused";
        }
        w->close();
        LoadedParameters.SF_PJHSC0 = "1";
        LoadedParameters.SF_GFBRXJJSSFKXFB = "N";
        testdb::exec("update XT_XTCS00 set VALUE0 = '1' where NAME00 = 'SF_PJHSC0'; delete from SF_PJSYQK where PJH000 = 7990000021");
    }
}

// An insured visit not yet registered with the scheme today is registered at the desk; when the
// scheme refuses for the visits' limit ("ORA-20225") the cashier may charge it as self-pay, or stop
// with nothing written.
TEST_F(F12, AVisitOverTheSchemesLimitIsChargedAsSelfPayOrNotAtAll) {
    Sim sim(folder);
    insuredScenario("error", "error=ORA-20225: 普通门诊次数累积超限额\n");
    const QString registerFirst = "该医保病人本日就诊未在医保中心挂号,是否先登记后再做本操作?";
    const QString selfPay = "此病人普通门诊次数累积超限额是否按自费结算?";
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "charged as self-pay" : "declined");
        TfrmMZSF_FYXX00_REG000* w = openInsured();
        w->InsuranceRegNo = "0";
        typeItem(w);
        DialogHook::clear();
        QString paid = "no payment";
        atPayment(
            [&](TfrmMZSF_CASHZF* pay) {
                paid = pay->edYFJE00->text();
                DialogHook::pushAnswer(true);
                pay->BtnConfirm->click();
            },
            {{registerFirst, true}, {selfPay, yes}});
        w->btnOKClick();
        QApplication::processEvents();
        QStringList asked;
        for (const DialogHook::Shown& q : shownOf("question")) asked << q.text;
        EXPECT_TRUE(asked.contains(selfPay)) << asked.join('|').toStdString() << " / " << boxTexts().join('|').toStdString();
        EXPECT_TRUE(ledger().isEmpty()) << "nothing charged with the scheme";
        if (yes) {
            EXPECT_EQ(testdb::scalar("select concat(SFYB00, '|', ZFJE00) from SF_JZB000 where BRID00 = 98812"), "N|45.00");
            EXPECT_EQ(paid, "45.00");
        } else {
            EXPECT_EQ(testdb::scalar("select count(*) from SF_BRFY00 where BRID00 = 98812"), "0");
            EXPECT_EQ(paid, "no payment");
            EXPECT_TRUE(w->OkButton()->isEnabled());
            EXPECT_EQ(w->InsuranceRegNo, "0");
        }
        EXPECT_EQ(testdb::scalar("select YBGHH0 from SF_BRXXB0 where GHID00 = 98812"), "YBGH98812") << "the registration untouched";
        EXPECT_FALSE(dm().DBHis.inTransaction() && dm().DBHis.unitWroteAtServer()) << "nothing left open";
    }
}

// A scheme's cash part of 0.001 or 0.0049 is nothing to pay: the charge settles without the
// payment dialog and with 0.00 in cash.
TEST_F(F12, ASchemeCashPartBelowACentTakesNoPayment) {
    Sim sim(folder);
    for (const char* values : {"jjzfe0=40.499\nzhzfe0=4.5\ngrzfe0=0.001\n", "jjzfe0=40.4951\nzhzfe0=4.5\ngrzfe0=0.0049\n"}) {
        SCOPED_TRACE(values);
        insuredScenario("normal", values);
        TfrmMZSF_FYXX00_REG000* w = openInsured();
        typeItem(w);
        DialogHook::clear();
        bool dialog = false;
        atPayment([&](TfrmMZSF_CASHZF* pay) {
            dialog = true;
            DialogHook::pushAnswer(true);
            pay->BtnConfirm->click();
        });
        QPointer<TfrmMZSF_FYXX00_REG000> guard(w);
        w->btnOKClick();
        QApplication::processEvents();
        EXPECT_FALSE(dialog);
        EXPECT_EQ(testdb::scalar("select concat(ZFJE00, '|', TCJJZF, '|', GRZHZF) from SF_JZB000 where BRID00 = 98812"),
                  "0.00|40.50|4.50")
            << boxTexts().join('|').toStdString();
        EXPECT_TRUE(ledger().last().startsWith("charge ")) << "kept with the scheme";
        EXPECT_TRUE(guard.isNull() || !guard->isVisible());
        DialogHook::clear();
    }
}

// An insurance kind "z" is the railway scheme's, in either letter case: its charge goes to the
// railway folder in the railway layout, and nothing to the city scheme's.
TEST_F(F12, AKindZChargeGoesToTheRailwayFolder) {
    const QString railway = QDir(tmp.path()).filePath("TLJK");
    QDir().mkpath(railway);
    LoginIniSettings.RailwayDir = railway;
    testdb::exec("insert into IC_YBBRLB (FBBH00, YBLB00, YBMC00, YBZXLB) values (3, 'z', '铁路医保', 'A') on conflict do nothing;"
                 "update BM_BRXXB0 set YBLB00 = 'z' where BRID00 = 98812");
    Sim sim(railway);
    ASSERT_TRUE(sim.started());
    QFile ini(QDir(railway).filePath("yysfjk-sim.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[scenario]\nmode=normal\n[values]\ncardno=Y0000012\nid0000=440100000012\n");
    ini.close();
    TfrmMZSF_FYXX00_REG000* w = openInsured();
    ASSERT_EQ(w->InsuranceKind, "z");
    typeItem(w);
    DialogHook::clear();
    confirmPayment();
    w->btnOKClick();
    QApplication::processEvents();
    EXPECT_EQ(CurrentExchangeDir, railway);
    EXPECT_TRUE(RailwayPatientFlag);
    const QStringList booked = readGbkLines(QDir(railway).filePath("yysfjk-sim-ledger.txt"));
    ASSERT_EQ(booked.size(), 1) << boxTexts().join('|').toStdString();
    EXPECT_EQ(testdb::scalar("select YBDJH0 from SF_JZB000 where BRID00 = 98812"), booked[0].section(' ', 1, 1));
    EXPECT_FALSE(QFile::exists(file("yysfjk-sim.log"))) << "nothing went to the city scheme";
    QFile log(QDir(railway).filePath("yysfjk-sim.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString requests = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(requests.contains("[mzsfmx]")) << requests.toStdString();
    EXPECT_FALSE(requests.contains("[yb0000]")) << "the railway layout has no ratio sections: " << requests.toStdString();
}

// Two fee-entry windows with different insured patients: each press sends its own patient's card
// and settles its own patient, whichever window was loaded last.
TEST_F(F12, TwoWindowsWithDifferentInsuredPatientsEachChargeTheirOwn) {
    testdb::exec("insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, FBBH00, YBLB00, YBID00, YBKH00, YBBRLB) values "
                 "(98816, 'MZ98816', '郑三', '男', 3, 'K', '440100000016', 'Y0000016', '1') on conflict do nothing;"
                 "insert into SF_BRXXB0 (GHID00, GHH000, BRID00, GHRQ00, GHKS00, BXLB00, YBGHH0) values "
                 "(98816, '000000098816', 98816, to_char(current_date, 'YYYYMMDD'), 2001, '普通', 'YBGH98816') "
                 "on conflict do nothing");
    clearCharges(98816);
    Sim sim(folder);
    TfrmMZSF_FYXX00_REG000* a = openInsured();
    typeItem(a);
    TfrmMZSF_FYXX00_REG000* b = open(98816, 0, "3", [](TfrmMZSF_FYXX00_REG000* v) {
        v->VisitId = 98816;
        v->InsuranceRegNo = "YBGH98816";
        v->Edit("edMZH000")->setText("000000098816");
    });
    name(b, "郑三");
    typeItem(b);
    typeItem(b, 2);
    struct Press {
        TfrmMZSF_FYXX00_REG000* w;
        qint64 patient;
        const char *card, *person, *total;
    };
    for (const Press& p : {Press{a, 98812, "Y0000012", "440100000012", "45.00"}, Press{b, 98816, "Y0000016", "440100000016", "90.00"}}) {
        SCOPED_TRACE(p.card);
        scenario(QString("[scenario]\nmode=normal\n[values]\ncardno=%1\nid0000=%2\n").arg(p.card, p.person));
        DialogHook::clear();
        confirmPayment();
        p.w->activateWindow();
        p.w->btnOKClick();
        QApplication::processEvents();
        QFile log(file("yysfjk-sim.log"));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
        QString request;
        for (const QString& l : lines)
            if (l.contains("request [mzsf]")) request = l;
        EXPECT_TRUE(request.contains(QString("cardno=%1").arg(p.card))) << request.toStdString();
        EXPECT_TRUE(request.contains(QString("id0000=%1").arg(p.person))) << request.toStdString();
        EXPECT_EQ(testdb::scalar(QString("select concat(s.HJJE00, '|', (s.YBDJH0 = y.YBDJH0)::text) from SF_JZB000 s join BM_YBJS00 y "
                                         "on y.JSDJH0 = s.JZDH00 where s.BRID00 = %1 and y.BRID00 = %1").arg(p.patient)),
                  QString("%1|true").arg(p.total))
            << boxTexts().join('|').toStdString();
    }
}

// F12 held down: the repeated key presses that reach the window while its charge runs are refused,
// one charge.
TEST_F(F12, F12HeldDownChargesOnce) {
    TfrmMZSF_FYXX00_REG000* w = open();
    typeItem(w);
    name(w, "路人己");
    DialogHook::clear();
    // Every window of the press is driven: the first payment is confirmed, a second payment dialog
    // (a repeat that got through) is counted and closed, any other box is answered no.
    auto payments = std::make_shared<int>(0);
    std::function<void(QWidget*)> drive = [payments, &drive](QWidget* d) {
        DialogHook::pushDriver(drive);
        if (auto* pay = qobject_cast<TfrmMZSF_CASHZF*>(d)) {
            if (++*payments == 1) {
                pay->BtnConfirm->click();
            } else {
                pay->CanCloseFlag = true;
                pay->done(QDialog::Rejected);
            }
        } else if (auto* box = qobject_cast<QMessageBox*>(d); box && box->text().startsWith("确认合计实收")) {
            for (QAbstractButton* b : box->buttons())
                if (box->buttonRole(b) == QMessageBox::YesRole) b->click();
        }
    };
    DialogHook::pushDriver(drive);
    w->Grid()->setFocus();
    for (int i = 0; i < 4; ++i)
        QCoreApplication::postEvent(w->Grid(), new QKeyEvent(QEvent::KeyPress, Qt::Key_F12, Qt::NoModifier, QString(), i > 0));
    QApplication::processEvents();
    QApplication::processEvents();
    const QList<DialogHook::Shown> failures = shownOf("detail");
    DialogHook::clear();
    EXPECT_EQ(*payments, 1);
    EXPECT_TRUE(failures.isEmpty()) << "the repeats are refused before they reach the server: " << failures.value(0).text.toStdString();
    EXPECT_EQ(testdb::scalar("select count(*) from SF_JZB000 s join BM_BRXXB0 b on b.BRID00 = s.BRID00 where b.BRXM00 = '路人己'"), "1")
        << boxTexts().join('|').toStdString();
}

// Without the insurance folder (Login.INI [YBJK] DIR missing) no request can go out: the charge is
// refused with the request's message and nothing is written.
TEST_F(F12, WithoutTheInsuranceFolderAnInsuredChargeIsRefused) {
    TfrmMZSF_FYXX00_REG000* w = openInsured();
    typeItem(w);
    LoginIniSettings.InsuranceDir.clear();
    DialogHook::clear();
    w->btnOKClick();
    QApplication::processEvents();
    EXPECT_TRUE(boxTexts().contains("医保接口文件生成失败!")) << boxTexts().join('|').toStdString();
    EXPECT_EQ(testdb::scalar("select count(*) from SF_BRFY00 where BRID00 = 98812"), "0");
    EXPECT_EQ(testdb::scalar("select concat(JSZT00, CLZT00) from BM_YBJS00"), "21") << "the exchange row closed as not charged";
    EXPECT_FALSE(QFile::exists("request.txt")) << "no request in the program's own folder";
    EXPECT_TRUE(w->OkButton()->isEnabled());
    EXPECT_FALSE(dm().DBHis.inTransaction() && dm().DBHis.unitWroteAtServer()) << "nothing left open";
}

}  // namespace test_feeentrycharge

namespace test_feeentrycharge {

// An insured visit whose registration fee waits on its account is charged in cash with the fee's
// lines: the charge goes through, and the document it came from no longer waits to be owed twice.
TEST_F(F12, ARegistrationFeeHandedToCashIsChargedOnceWithTheCharge) {
    clearCharges(98812);
    testdb::exec("insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, MZH000, JFLBID, GHFYBZ) values "
                 "(7990000101, 98812, 0, 98812, 1, '000000098812', 1, 'Y');"
                 "insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000, XMMC00, XMDJ00, XMSL00, ZFJE00, KDKS00, KDYS00) values "
                 "(7990000101, 9001, 1, 1, '挂号费', 1, 1, 1, 2001, 201);"
                 "insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00) values (98812, 1, 100, 100) "
                 "on conflict (BRID00, JFLBID) do update set ZYE000 = 100, XJYE00 = 100, TYJE00 = 0, YXQFJE = 0");
    LoadedParameters.SF_YJJGHZXJ = "Y";
    LoadedParameters.SF_FYJSSFXXZTSBZ = "N";
    // an account visit: the load switches it to cash and hands the registration fee over
    TfrmMZSF_FYXX00_REG000* w = open(98812, 1, "3", [](TfrmMZSF_FYXX00_REG000* v) {
        v->VisitId = 98812;
        v->InsuranceRegNo = "0";
        v->Edit("edMZH000")->setText("000000098812");
    });
    name(w, "吴一", "女");
    ASSERT_EQ(w->AccountCategory, 0);
    ASSERT_EQ(w->RegFeeDocNo, 7990000101) << boxTexts().join('|').toStdString();
    w->findChild<QCheckBox*>("chkBFSYB")->setChecked(true);  // nothing goes to the scheme
    int row = 1;
    while (w->Model().rows.InUse(row)) ++row;
    typeItem(w, row);
    ASSERT_EQ(w->Edit("edHJJE00")->text(), "46");
    DialogHook::clear();
    // an insured patient's settled charge offers the health-record options; all of it goes
    param("JK_MZZYSFXZSCXX", "Y,N");
    int recordLines = -1;
    std::function<void(QWidget*)> record = [&](QWidget* d) {
        auto* options = qobject_cast<TFrmMZSF_JMJKDAOP*>(d);
        if (!options) {
            DialogHook::pushDriver(record);
            return;
        }
        recordLines = options->gridJZMX->rowCount();
        DialogHook::pushAnswer(true);
        options->btnOK->click();
    };
    atPayment([&](TfrmMZSF_CASHZF* pay) {
        DialogHook::pushAnswer(true);
        pay->BtnConfirm->click();
        DialogHook::pushDriver(record);  // the windows after the payment
    });
    w->btnOKClick();
    QApplication::processEvents();
    EXPECT_FALSE(boxTexts().contains("操作标志不正确!")) << boxTexts().join('|').toStdString();
    EXPECT_GT(recordLines, 0) << "the record options came with the settlement's lines";
    EXPECT_EQ(testdb::scalar("select count(*) from JK_MZZYSC k join SF_JZB000 s on s.JZDH00 = k.JZDH00 where s.BRID00 = 98812 "
                             "and k.FLAG00 = '1'"),
              "1");
    EXPECT_EQ(testdb::scalar("select concat(HJJE00, '|', ZFJE00) from SF_JZB000 where BRID00 = 98812"), "46.00|46.00")
        << boxTexts().join('|').toStdString();
    EXPECT_EQ(testdb::scalar("select count(*) from SF_FYMX00 m join SF_BRFY00 f on f.DJH000 = m.DJH000 where f.BRID00 = 98812 "
                             "and f.JZDH00 <> 0 and m.XMBH00 = 9001"),
              "1")
        << "the registration fee is a line of the charge";
    EXPECT_EQ(testdb::scalar("select count(*) from SF_BRFY00 where DJH000 = 7990000101"), "0") << "its own document is gone";
    LoadedParameters.SF_YJJGHZXJ = "N";
}

// A deferred charge ("Y" or "G") whose cash is only shown in the change box has no payment dialog
// to commit it: it is committed before its invoice prints and its window closes.
TEST_F(F12, ADeferredChargeWithoutThePaymentDialogIsCommittedBeforeItsWindowCloses) {
    testdb::exec("insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, FBBH00, YBLB00, YBID00, YBKH00) values "
                 "(98819, 'MZ98819', '赵九', '男', 1, '0', '440100000019', 'Y0000019') on conflict do nothing");
    param("SF_XJJSSFXSZFFS", "N");  // the change box instead of the payment dialog
    for (const char* defer : {"Y", "G"}) {
        SCOPED_TRACE(defer);
        LoadedParameters.MZSF_FYBXJJZYXQC = defer;
        clearCharges(98819);
        TfrmMZSF_FYXX00_REG000* w = open(98819);
        ASSERT_EQ(w->InsuranceId, "440100000019");
        name(w, "赵九");
        typeItem(w);
        DialogHook::clear();
        DialogHook::pushDriver([](QWidget*) {});  // the change box, closed
        QPointer<TfrmMZSF_FYXX00_REG000> guard(w);
        w->btnOKClick();
        QApplication::processEvents();
        EXPECT_FALSE(dm().DBHis.inTransaction() && dm().DBHis.unitWroteAtServer()) << "nothing left open";
        EXPECT_EQ(testdb::scalar("select concat(HJJE00, '|', ZFJE00) from SF_JZB000 where BRID00 = 98819"), "45.00|45.00")
            << "committed: " << boxTexts().join('|').toStdString();
        EXPECT_TRUE(guard.isNull() || !guard->isVisible()) << "the window closed after the charge";
    }
}

// An account charge with the social-security card's e-wallet behind it: the account falls by what
// the charge owes it, and the card tops it up by what it offered, at most that.
TEST_F(F12, AnAccountChargeBackedByTheEWalletDebitsTheCard) {
    SetIckLibraryPath(QStringLiteral(KAVREL_BIN_DIR "/libICK_DLL.so"));
    const QString ick = tmp.path() + "/ICK_SIM.ini";
    {
        QFile f(ick);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[wallet]\nbalance=7300\naccount=6201000011112222\nidno=440104198001311234\nsbkh=S98811\n"
                "terminal=T00000000042\ncounter=0\n");
    }
    setenv("KAVREL_ICK_SCENARIO", QFile::encodeName(ick).constData(), 1);
    struct Restore {
        ~Restore() {
            unsetenv("KAVREL_ICK_SCENARIO");
            SetIckLibraryPath(QString());
        }
    } restore;
    LoginIniSettings.EWalletLogDir = tmp.path() + "/wallet/";
    QDir().mkpath(LoginIniSettings.EWalletLogDir);
    LoginSession.HospitalId = "001";
    clearCharges(98811);
    testdb::exec("delete from SF_DZQBLS where BRID00 = 98811");
    TfrmMZSF_FYXX00_REG000* w = open(98811, 1);
    name(w, "周十");
    w->AccountCombo()->setCurrentIndex(w->AccountCombo()->findText("门诊预交金"));
    w->ChangeAccountCategory();
    ASSERT_EQ(w->AccountCategory, 1);
    typeItem(w);
    typeItem(w, 2);  // 90.00 against a balance of 60.00 and 40.00 on the card
    w->Edit("edDZQB")->setText("40");
    DialogHook::clear();
    w->btnOKClick();
    QApplication::processEvents();
    EXPECT_EQ(testdb::scalar("select concat(JZDH00, '|', JFLBID, '|', HJJE00) from SF_BRFY00 where BRID00 = 98811"), "0|1|90.00")
        << boxTexts().join('|').toStdString();
    EXPECT_EQ(testdb::scalar("select concat(count(*), '|', sum(JYJE00)) from SF_DZQBLS where BRID00 = 98811"), "1|4000")
        << boxTexts().join('|').toStdString();
    EXPECT_EQ(testdb::scalar("select concat(ZYE000, '|', TYJE00) from SF_BRZHXX where BRID00 = 98811 and JFLBID = 1"), "100.00|0.00")
        << "topped up by the card, the stop limit given back";
    EXPECT_FALSE(QFile::exists(LoginIniSettings.EWalletLogDir + "Dzqbrz.ini")) << "the journal goes after the commit";
    testdb::exec("delete from SF_DZQBLS where BRID00 = 98811");
    clearCharges(98811);
}

// The fee list of a settlement: its lines in the order of the items' national codes, the total in
// yuan and the settlement's cashier; MZRQD0 "1" prints it without a preview.
TEST_F(F12, TheFeeListOrdersItsLinesByNationalCode) {
    testdb::exec("insert into BM_YYSFXM (SFXMID, BH0000, XMMC00, SFJE00, GJBM00) values "
                 "(97101, 'FL001', '乙项', 5, 'G002'), (97102, 'FL002', '甲项', 3, 'G001');"
                 "insert into SF_JZB000 (JZDH00, BRID00, HJJE00, JZY000) values (97100, 98811, 8, 1);"
                 "insert into SF_BRFY00 (DJH000, BRID00, JZDH00, HJJE00) values (97100, 98811, 97100, 8);"
                 "insert into SF_FYMX00 (DJH000, XH0000, XMBH00, XMMC00, XMDJ00, XMSL00, HJJE00) values "
                 "(97100, 1, 97101, '乙项', 5, 1, 5), (97100, 2, 97102, '甲项', 3, 1, 3)");
    LoadedParameters.MZRQD0 = "1";
    const ReportDocument doc = PrintFeeListOf("周十", "MZ98811", "8.00", 97100);
    ASSERT_EQ(doc.pageCount(), 1);
    QStringList names;
    for (const ReportOp& op : doc.textsNamed(0, "XMMC00")) names << op.text;
    EXPECT_EQ(names, (QStringList{"甲项", "乙项"}));
    ASSERT_EQ(doc.textsNamed(0, "qrlbSumAmount").size(), 1);
    EXPECT_EQ(doc.textsNamed(0, "qrlbSumAmount")[0].text, "8.00 元");
    testdb::exec("delete from SF_FYMX00 where DJH000 = 97100; delete from SF_BRFY00 where DJH000 = 97100;"
                 "delete from SF_JZB000 where JZDH00 = 97100; delete from BM_YYSFXM where SFXMID in (97101, 97102)");
}

// An invoice the printer would not print is said to the cashier; the charge stays committed.
TEST_F(F12, AnInvoiceThatDoesNotPrintIsSaidToTheCashier) {
    AddPdfPrinter("发票打印机", tmp.path() + "/no/such/folder/invoice.pdf");
    TfrmMZSF_FYXX00_REG000* w = open();
    typeItem(w);
    name(w, "路人戊");
    DialogHook::clear();
    confirmPayment();
    w->btnOKClick();
    QApplication::processEvents();
    bool said = false;
    for (const DialogHook::Shown& s : DialogHook::shown())
        said = said || (s.text == "打印失败，请重新补打本发票!" && s.detail.contains("发票未能打印"));
    EXPECT_TRUE(said) << boxTexts().join('|').toStdString();
    EXPECT_EQ(testdb::scalar("select count(*) from SF_JZB000 s join BM_BRXXB0 b on b.BRID00 = s.BRID00 where b.BRXM00 = '路人戊'"), "1");
}


// A self-pay patient holding a citizen card ("PTYBPT...") settles in cash: the health-record options
// come after the invoice with the settlement's lines; the cashier keeps the first line back and
// confirms, and the choice is what the server keeps, the charge committed before it.
TEST_F(F12, ACitizenCardHoldersSettledChargeOffersTheHealthRecordOptions) {
    clearCharges(98811);
    testdb::exec("delete from JK_MZZYSC where BRID00 = 98811;"
                 "insert into IC_YHXX00 (ICKH00, KLDH00, ZT0000, BRID00) values ('PTYBPT0098811', 'SMK', '1', 98811)");
    param("JK_MZZYSFXZSCXX", "Y,N");
    TfrmMZSF_FYXX00_REG000* w = open(98811);
    name(w, "周十");
    typeItem(w);
    DialogHook::clear();
    int lines = -1;
    bool committedBefore = false;
    std::function<void(QWidget*)> record = [&](QWidget* d) {
        auto* options = qobject_cast<TFrmMZSF_JMJKDAOP*>(d);
        if (!options) {
            DialogHook::pushDriver(record);
            if (auto* dlg = qobject_cast<QDialog*>(d)) dlg->reject();
            return;
        }
        committedBefore = testdb::scalar("select count(*) from SF_JZB000 where BRID00 = 98811") == "1";
        lines = options->gridJZMX->rowCount();
        EXPECT_EQ(options->windowTitle(), "居民健康档案选项");
        EXPECT_FALSE(options->btnExit->isVisibleTo(options));
        QTest::mouseClick(options->chkBRXX, Qt::LeftButton);  // off: the settlement and its lines with it
        EXPECT_FALSE(options->chkJZXX->isChecked());
        QTest::mouseClick(options->chkBRXX, Qt::LeftButton);  // on again: all of it
        EXPECT_TRUE(options->chkJZXX->isChecked());
        if (lines > 0) options->gridJZMX->item(0, 0)->setCheckState(Qt::Unchecked);
        DialogHook::pushAnswer(true);  // "是否确认所选上传内容？"
        QTest::mouseClick(options->btnOK, Qt::LeftButton);
        EXPECT_FALSE(options->isVisible()) << "confirmed, the dialog is gone";
    };
    atPayment([&](TfrmMZSF_CASHZF* pay) {
        DialogHook::pushAnswer(true);
        pay->BtnConfirm->click();
        DialogHook::pushDriver(record);
    });
    w->btnOKClick();
    QApplication::processEvents();
    EXPECT_TRUE(committedBefore) << "the charge was committed before the options came";
    ASSERT_GT(lines, 0) << boxTexts().join('|').toStdString();
    const QString j = testdb::scalar("select JZDH00 from SF_JZB000 where BRID00 = 98811");
    EXPECT_EQ(testdb::scalar("select string_agg(concat(FLAG00, MXSCBZ, JZSCBZ, BRSCBZ), ',' order by JLID00) from JK_MZZYSC "
                             "where JZDH00 = " + j),
              QString("0011") + QString(",0111").repeated(lines - 1) + ",1111");
    testdb::exec("delete from JK_MZZYSC where BRID00 = 98811; delete from IC_YHXX00 where ICKH00 = 'PTYBPT0098811'");
    clearCharges(98811);
}

}  // namespace test_feeentrycharge
