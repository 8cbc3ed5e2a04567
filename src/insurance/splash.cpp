// The waiting window of the insurance exchange.
#include "insurance/exchange.h"

#include "insurance/exchangefiles.h"

#include "foundation/loginini.h"
#include "foundation/parametercache.h"
#include "foundation/ui/messages.h"

#include <QFont>
#include <QLabel>
#include <QTimer>
#include <QToolButton>

// Shows a small modal window while the insurance interface program answers, then turns the reply
// into Accepted or Rejected. RunInsuranceExchangeWait starts one timer by name. That timer looks
// for its operation's reply ten times a second, reads it into InsuranceExchangeState, and judge
// applies that timer's own success rule to the state. The wait can also end through the cancel
// button or the overall time limit, and both of these withdraw the request. The ways out meet in
// done(), which stops the timers and marks the card reader as held. The request has to be written
// before the wait begins, since nothing here writes one.
TfrmMZSF_Splash* frmMZSF_Splash = nullptr;
// Zero or a negative number switches the limit off, because StartExchangeTimer then leaves
// timeout_ unstarted.
int InsuranceWaitTimeoutSeconds = 180;

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The timer name, not the operation, selects the rule in judge: Timer_YBGH and Timer_GouKa wait
// for the same operation but accept different replies. Timer names stay plain Latin-1, as they
// become object names; operations are decoded as UTF-8.
struct SplashTimer {
    const char* timer;
    const char* operation;
};
// The timers callers start, each bound to its operation.
const SplashTimer kSplashTimers[] = {
    {"Timer_YBGH", "门诊挂号_刷卡"},           {"Timer_GouKa", "门诊挂号_刷卡"},
    {"Timer_GH00", "门诊挂号_挂号"},           {"Timer_GHCX", "门诊挂号_冲销"},
    {"Timer_MZSF", "门诊收费_门诊收费"},       {"TimerMZSF_YJS", "门诊收费_门诊收费预结算"},
    {"Timer_MZCXZSF", "门诊收费_门诊收费超限制收费"}, {"Timer_SFSK", "门诊收费_刷卡"},
    {"Timer_SFCX", "门诊收费_冲销"},           {"tmrMZCXZCX", "门诊超限制收费_冲销"},
    {"tmr_MZMXXZ", "门诊收费_明细下载"},       {"TimerMZSF_YKTSK", "门诊收费_一卡通刷卡"},
    {"Timer_TJGH", "体检挂号_挂号"},           {"Timer_TJGHSK", "体检挂号_刷卡"},
    {"Timer_TJGHCX", "体检挂号_冲销"},         {"Timer_TJSF", "体检收费_门诊收费"},
    {"Timer_TJSFCX", "体检收费_冲销"},
};

// Gives a null string for a name that is not in the table.
QString operationOfTimer(const QString& timer) {
    for (const SplashTimer& t : kSplashTimers)
        if (timer == QLatin1String(t.timer)) return QString::fromUtf8(t.operation);
    return {};
}

QString v(const char* key) { return InsuranceExchangeState.value(QLatin1String(key)); }
// Case and surrounding blanks do not matter, so " true " counts; an empty value or any other word
// is false.
bool isTrue(const char* key) { return v(key).trimmed().toUpper() == QLatin1String("TRUE"); }

// A default-built Verdict means success, which is why the rules in judge return {} when the reply
// is good.
struct Verdict {
    bool ok = true;
    QString title = QStringLiteral("医保操作失败");
    QString message;
    QString detail;  // empty: "医保提示:" + error
};

Verdict fail(const QString& message, const QString& title = QStringLiteral("医保操作失败")) {
    Verdict r;
    r.ok = false;
    r.title = title;
    r.message = message;
    return r;
}

// The success rule of each timer. The reversals, the detail download and the charge count a reply
// as done only when it says "success=TRUE": a "FALSE" without an error text is a failure too.
Verdict judge(const QString& timer) {
    const QString error = v("error");
    // Puts the centre's reason first and the error text on a line of its own below it.
    const QString refused = v("bnghyy") + kCrLf + QStringLiteral("医保提示:") + error;
    const QString ifaceFailed = QStringLiteral("原因:医保接口操作失败,") + error;
    if (timer == QLatin1String("Timer_YBGH")) {
        if (!isTrue("success")) return fail(QStringLiteral("门诊挂号操作失败,") + ifaceFailed, QStringLiteral("门诊挂号刷卡"));
        if (!isTrue("valid0")) return fail(QStringLiteral("门诊挂号操作失败,原因:医保病人不允许在本院就诊,") + refused);
        return {};
    }
    if (timer == QLatin1String("Timer_GouKa")) {
        if (!isTrue("success")) return fail(QStringLiteral("医保接口操作失败,原因:") + error);
        // A reply without valid0=TRUE still passes here when its reason equals the SF_BNGHYY
        // parameter. If the parameter gives "成功", valid0=FALSE with bnghyy "成功" is accepted, while
        // any other reason is refused.
        const QString allowed = GetCS(QStringLiteral("SF_BNGHYY"), QStringLiteral("成功")).trimmed();
        if (!isTrue("valid0") && v("bnghyy").trimmed() != allowed)
            return fail(QStringLiteral("医保病人不允许在本院就诊,原因:") + refused);
        return {};
    }
    // Both flags must be TRUE, and either one missing gives the same message.
    // RegisterZeroFeePatient waits on this timer, so its stamp depends on this rule.
    if (timer == QLatin1String("Timer_GH00")) {
        if (isTrue("valid0") && isTrue("success")) return {};
        return fail(QStringLiteral("医保挂号操作失败,原因:") + v("bnghyy") + kCrLf + QStringLiteral("本次就诊费用需要全部自付"));
    }
    if (timer == QLatin1String("Timer_GHCX"))
        return isTrue("success") ? Verdict() : fail(QStringLiteral("门诊挂号退号操作失败,") + ifaceFailed);
    // Stricter than most rules: success=TRUE together with a non-blank error text is still a
    // failure. Timer_TJSF below follows the same rule.
    if (timer == QLatin1String("Timer_MZSF"))
        return isTrue("success") && error.trimmed().isEmpty() ? Verdict() : fail(QStringLiteral("门诊收费操作失败,") + ifaceFailed);
    if (timer == QLatin1String("TimerMZSF_YJS"))
        return isTrue("success") ? Verdict() : fail(QStringLiteral("门诊收费预结算操作失败,") + ifaceFailed);
    if (timer == QLatin1String("Timer_MZCXZSF")) {
        if (!isTrue("success")) return fail(QStringLiteral("门诊收费操作失败,") + ifaceFailed);
        // Unlike the ordinary charge, an error text beside success=TRUE is only shown as a hint
        // and the charge stands. The box opens inside judge, which works because tick has already
        // stopped the polling timer and the time limit.
        if (!error.trimmed().isEmpty()) ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("医保提示:") + error, IconQuestion);
        return {};
    }
    if (timer == QLatin1String("Timer_SFSK") || timer == QLatin1String("Timer_SFCX") ||
        timer == QLatin1String("tmrMZCXZCX") || timer == QLatin1String("tmr_MZMXXZ") ||
        timer == QLatin1String("Timer_TJSFCX"))
        return isTrue("success") ? Verdict() : fail(QStringLiteral("医保接口操作失败,原因:") + error);
    if (timer == QLatin1String("TimerMZSF_YKTSK")) {
        // Either sign is enough: a card status of "正常" passes even when success is not TRUE.
        if (isTrue("success") || v("cardstatus").trimmed() == QStringLiteral("正常")) return {};
        Verdict r = fail(QStringLiteral("一卡通刷卡失败,原因:接口返回错误信息:") + error + QStringLiteral(",一卡通状态:") + v("cardstatus"),
                         QStringLiteral("一卡通刷卡操作失败"));
        // Replaces the default detail line, so the text is labelled as coming from the interface
        // and not from the insurance.
        r.detail = QStringLiteral("接口提示:") + error;
        return r;
    }
    if (timer == QLatin1String("Timer_TJGH") || timer == QLatin1String("Timer_TJGHSK")) {
        if (!isTrue("success"))
            return fail(QStringLiteral("门诊体检挂号操作失败,") + ifaceFailed,
                        timer == QLatin1String("Timer_TJGHSK") ? QStringLiteral("门诊体检挂号刷卡") : QStringLiteral("医保操作失败"));
        if (!isTrue("valid0")) return fail(QStringLiteral("门诊体检挂号操作失败,原因:医保病人不允许在本院就诊,") + refused);
        return {};
    }
    if (timer == QLatin1String("Timer_TJGHCX"))
        return isTrue("success") ? Verdict() : fail(QStringLiteral("体检挂号退号操作失败,") + ifaceFailed);
    if (timer == QLatin1String("Timer_TJSF"))
        return isTrue("success") && error.trimmed().isEmpty() ? Verdict() : fail(QStringLiteral("体检收费操作失败,") + ifaceFailed);
    // Reached only by a timer name without a rule above, and it fails whatever the reply says. A
    // new row in kSplashTimers therefore needs its own branch here.
    return fail(QStringLiteral("医保接口操作失败,原因:") + error);
}

}  // namespace

// Creates one idle timer per table row, all owned by the window; StartExchangeTimer later starts
// the one that is needed.
TfrmMZSF_Splash::TfrmMZSF_Splash(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), timeout_(new QTimer(this)) {
    setObjectName(QStringLiteral("frmMZSF_Splash"));
    setFixedSize(273, 75);
    setModal(true);
    setStyleSheet(QStringLiteral("TfrmMZSF_Splash { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
                                 " stop:0 #f4fbff, stop:1 #cfe6f5); border: 1px solid #5b8db8; }"));
    const QString font = QStringLiteral("宋体");
    Label1_ = new QLabel(QStringLiteral("正在与医保接口交换数据"), this);
    Label1_->setObjectName(QStringLiteral("Label1"));
    QFont f1(font);
    f1.setPixelSize(14);
    Label1_->setFont(f1);
    Label1_->setStyleSheet(QStringLiteral("color: #008080; background: transparent;"));
    Label1_->setAlignment(Qt::AlignCenter);
    Label1_->setGeometry(0, 16, 273, 20);
    Label2_ = new QLabel(QStringLiteral("请稍侯..."), this);
    Label2_->setObjectName(QStringLiteral("Label2"));
    QFont f2(font);
    f2.setPixelSize(12);
    Label2_->setFont(f2);
    Label2_->setStyleSheet(QStringLiteral("color: #0000ff; background: transparent;"));
    Label2_->setAlignment(Qt::AlignCenter);
    Label2_->setGeometry(0, 42, 273, 18);

    // Offered always: a reply that never comes must not hold the cashier's window.
    SpeedButton1_ = new QToolButton(this);
    SpeedButton1_->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1_->setAutoRaise(true);
    SpeedButton1_->setText(QStringLiteral("取消"));
    SpeedButton1_->setToolTip(QStringLiteral("取消医保接口操作"));
    // Places the button at x 231, y 51. With its size of 38 by 20 it ends at 269 and 71, which
    // leaves 4 pixels to the right and bottom edges of the 273 by 75 window.
    SpeedButton1_->setGeometry(273 - 42, 75 - 24, 38, 20);
    connect(SpeedButton1_, &QToolButton::clicked, this, &TfrmMZSF_Splash::CancelExchange);

    for (const SplashTimer& t : kSplashTimers) {
        auto* timer = new QTimer(this);
        const QString name = QLatin1String(t.timer);
        timer->setObjectName(name);
        timer->setInterval(100);
        // The name is captured by value because the loop's string is gone by the time the timer
        // fires.
        connect(timer, &QTimer::timeout, this, [this, name] { tick(name); });
        timers_.append(timer);
    }
    timeout_->setObjectName(QStringLiteral("TimerTimeout"));
    timeout_->setSingleShot(true);
    connect(timeout_, &QTimer::timeout, this, &TfrmMZSF_Splash::timedOut);
}

// Clears the global pointer only if it still points here, so destroying one window cannot drop the
// pointer to another.
TfrmMZSF_Splash::~TfrmMZSF_Splash() {
    if (frmMZSF_Splash == this) frmMZSF_Splash = nullptr;
}

QTimer* TfrmMZSF_Splash::ExchangeTimer(const QString& name) const {
    for (QTimer* t : timers_)
        if (t->objectName() == name) return t;
    return nullptr;
}

// An unknown name starts nothing and returns false; RunInsuranceExchangeWait then gives Rejected
// without showing the window.
bool TfrmMZSF_Splash::StartExchangeTimer(const QString& name) {
    QTimer* t = ExchangeTimer(name);
    if (!t) return false;
    t->start();
    // QTimer counts in milliseconds: the default 180 becomes 180000.
    if (InsuranceWaitTimeoutSeconds > 0) timeout_->start(InsuranceWaitTimeoutSeconds * 1000);
    return true;
}

void TfrmMZSF_Splash::stopTimers() {
    for (QTimer* t : timers_) t->stop();
    timeout_->stop();
}

void TfrmMZSF_Splash::tick(const QString& timerName) {
    const QString operation = operationOfTimer(timerName);
    if (!IsInsuranceReplyReady(operation)) return;
    QTimer* t = ExchangeTimer(timerName);
    t->stop();  // judged once, also while a message below is up
    // The reply can vanish or fail to read between the check and the reading. The polling timer
    // then resumes, and because timeout_ is stopped only after a successful read, these repeats do
    // not extend the overall limit.
    try {
        ReadInsuranceReply(operation);
    } catch (const std::exception&) {
        t->start();  // the file went away between the two looks: wait for the next one
        return;
    }
    timeout_->stop();
    const Verdict verdict = judge(timerName);
    // The failure is shown before done(), so the caller gets Rejected only after the user has seen
    // the reason.
    if (!verdict.ok)
        ShowDetailMessage(verdict.title, verdict.message,
                          verdict.detail.isEmpty() ? QStringLiteral("医保提示:") + v("error") : verdict.detail);
    done(verdict.ok ? QDialog::Accepted : QDialog::Rejected);
}

namespace {
// Both folders are searched because the window is not told which of them the request went to.
bool replyWaiting() {
    return !insurance_files::existingNoCase(insurance_files::insuranceFolder(), QStringLiteral("reply.txt")).isEmpty() ||
           !insurance_files::existingNoCase(insurance_files::ruralCoopFolder(), QStringLiteral("reply.txt")).isEmpty();
}

// The request is withdrawn so that the interface program does not act on it later.
void withdrawRequest() {
    insurance_files::removeNoCase(insurance_files::insuranceFolder(), QStringLiteral("request.txt"));
    insurance_files::removeNoCase(insurance_files::ruralCoopFolder(), QStringLiteral("request.txt"));
}
}  // namespace

void TfrmMZSF_Splash::CancelExchange() {
    if (replyWaiting()) return;  // the reply is there: the next tick judges it
    // Timers stop and the request is withdrawn before the box opens. Otherwise a tick could judge
    // a reply, or the interface program could take up the request, while the user is still
    // reading.
    stopTimers();
    withdrawRequest();
    ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("医保接口失败,原因:用户取消医院系统的医保接口操作!"), IconQuestion);
    done(QDialog::Rejected);
}

// Takes the same steps as CancelExchange, in the same order, but names the elapsed limit in its
// message.
void TfrmMZSF_Splash::timedOut() {
    if (replyWaiting()) return;
    stopTimers();
    withdrawRequest();
    ShowCaptionedBox(QStringLiteral("提示"),
                     QStringLiteral("医保接口失败,原因:医保接口程序在%1秒内没有应答!").arg(InsuranceWaitTimeoutSeconds),
                     IconNone);
    done(QDialog::Rejected);
}

// Qt calls this for the Esc key, so Esc follows the cancel button's path, including its refusal to
// close once a reply is there.
void TfrmMZSF_Splash::reject() { CancelExchange(); }

void TfrmMZSF_Splash::done(int r) {
    // Stopping here as well covers every way of closing, so no tick can fire on a window that has
    // already finished.
    stopTimers();
    // The interface program is taken to hold the card reader until it is reclaimed.
    LoginIniSettings.ReaderInInterface = QStringLiteral("1");
    QDialog::done(r);
}

int RunInsuranceExchangeWait(const QString& timerName) {
    TfrmMZSF_Splash window;
    if (!window.StartExchangeTimer(timerName)) return QDialog::Rejected;
    // The global is valid only while RunModal runs, since the window lives on this function's
    // stack.
    frmMZSF_Splash = &window;
    const int result = RunModal(window);
    frmMZSF_Splash = nullptr;
    return result == QDialog::Accepted ? QDialog::Accepted : QDialog::Rejected;
}
