/*
 * Shows stored notices to the operator in two ways. The notice board is a modal dialog that lists
 * the notices matching its filters; the pop-up is one long-lived window fed by a timer. Each tick
 * queries the notices for which the operator has no journal row and, if there are some, makes the
 * tray icon blink. A double click on the icon then starts a walk through the open result, and each
 * notice is journaled as it is shown, which keeps it out of later ticks. Both ways share the
 * department condition of MessageDeptMatchSql, whose :dept each query has to bind.
 */
#include "shell/systemmessages.h"

#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/ui/basewindows.h"
#include "foundation/ui/expandcombobox.h"
#include "foundation/ui/messages.h"

#include <QApplication>
#include <QMainWindow>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

namespace {

// Year first and zero-padded, so comparing two such texts compares the days; the queries below
// rely on this for YXQ000.
QString msgToday() { return AppClock::now().date().toString(QStringLiteral("yyyyMMdd")); }
QString msgDept() { return QString::number(LoginSession.DeptId); }

// A system parameter read by name; `def` when there is no row.
QString msgSystemParameter(DbQuery& q, const QString& name, const QString& def) {
    // Closed first because a caller may hand in a query that still holds an earlier result, as the
    // board's constructor does with dm().qryGeneral.
    q.Close();
    q.SetSql(QStringLiteral("select VALUE0 from XT_XTCS00 where NAME00 = :n"));
    q.Bind(QStringLiteral("n"), name);
    q.Open();
    // The default stands in only for a missing row; a row with an empty value comes back as an
    // empty string.
    const QString v = q.IsEmpty() ? def : q.FieldByName(QStringLiteral("VALUE0")).AsString().trimmed();
    q.Close();
    return v;
}

// Returns a reference so that PollUserMessages can store the window it creates. The QPointer turns
// null when the window is deleted, so a later tick builds a new one instead of using a dead
// pointer.
QPointer<TFrmUserMessage>& msgPopup() {
    static QPointer<TFrmUserMessage> popup;
    return popup;
}

// The tray icon's two frames: a letter, bright and dim.
QIcon msgTrayFrame(bool bright) {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(bright ? QColor(0xf0, 0xb0, 0x20) : QColor(0xc8, 0xc8, 0xc8));
    p.setPen(QPen(QColor(0x50, 0x50, 0x50), 2));
    p.drawRect(3, 7, 26, 18);
    // The rectangle spans x from 3 to 29, so the two lines start at its upper corners and meet at
    // (16, 18) as the flap.
    p.drawLine(3, 7, 16, 18);
    p.drawLine(29, 7, 16, 18);
    return QIcon(pm);
}

}  // namespace

// Matches a department inside a comma-separated list; a null list means all departments. Both
// sides are wrapped in commas so that only whole numbers match: for department 12 and the list
// "3,12,45", ",12," is found in ",3,12,45," at position 3, while department 1 gives ",1," and is
// not found. The column name goes into the SQL as text, so it must come from code and not from
// input.
QString MessageDeptMatchSql(const QString& column) {
    return QStringLiteral("(%1 is null or position(',' || :dept || ',' in ',' || %1 || ',') > 0)").arg(column);
}

// Opens the board when at least one notice is still valid for this system and department. The
// query does not consult the reading journal XT_YHXXRZ, so notices already read in the pop-up
// count as well.
void ShowUnreadSystemMessages(const QString& systemCode) {
    try {
        DbQuery& q = dm().qryGeneral;
        q.Close();
        q.SetSql(QStringLiteral("select count(*) as N from vw_ht_xttsxx where (XTDM00 = '-1' or XTDM00 = :sys) "
                                "and YXQ000 >= :today and ") +
                 MessageDeptMatchSql());
        q.Bind(QStringLiteral("sys"), systemCode);
        q.Bind(QStringLiteral("today"), msgToday());
        q.Bind(QStringLiteral("dept"), msgDept());
        q.Open();
        const int n = q.FieldByName(QStringLiteral("N")).AsInteger();
        // Closed before the board opens, because the board's constructor uses the same
        // dm().qryGeneral.
        q.Close();
        if (n == 0) return;
        TFrmXT_Message form(FindMainWindow());
        RunModal(form);
    } catch (const std::exception&) {
        // The notices are a convenience: a failure never stands in the operator's way.
    }
}

// Creates the timer on first use but does not start it. The application object owns it and must
// exist by then; once it has deleted the timer, the QPointer is null again.
QTimer* MessageTimer() {
    static QPointer<QTimer> timer;
    if (!timer) {
        timer = new QTimer(QCoreApplication::instance());
        timer->setObjectName(QStringLiteral("MessageTimer"));
        QObject::connect(timer, &QTimer::timeout, [] { PollUserMessages(); });
    }
    return timer;
}

void StartMessageTimer() {
    QString on;
    int interval = 10000;
    try {
        DbQuery q(&dm().DBHis);
        // Without a row for the switch the default "N" applies and no polling takes place.
        on = msgSystemParameter(q, QStringLiteral("HT_SFQYXTXXTSGN"), QStringLiteral("N"));
        const QString text = msgSystemParameter(q, QStringLiteral("HT_XTXXTSSJJG"), QStringLiteral("10000"));
        bool ok = false;
        interval = text.toInt(&ok);
        // Text that is no number, 0 and negative values leave the polling off; a 0 interval would
        // fire whenever the event loop is idle. The value is in milliseconds, so "10000" polls
        // every 10 seconds.
        if (!ok || interval <= 0) return;
    } catch (const std::exception&) {
        return;
    }
    if (on != QLatin1String("Y")) return;
    QTimer* t = MessageTimer();
    t->setInterval(interval);
    t->start();
}

// Null until the first poll has built the window.
TFrmUserMessage* UserMessageForm() { return msgPopup(); }

void PollUserMessages() {
    try {
        // The window is built on the first tick and stays hidden; its query and its tray icon do
        // their work without it being shown.
        if (!msgPopup()) msgPopup() = new TFrmUserMessage;
        TFrmUserMessage* w = msgPopup();
        DbQuery& q = w->qryMsg;
        q.Close();
        // Takes notices still valid by the server's date, not by this computer's. Those with
        // XXXZ00 '1' must carry this system or '-1', those with '0' reach every system. The "not
        // exists" part drops notices journaled for this operator in this department, so the same
        // operator logged in to another department is prompted again.
        q.SetSql(QStringLiteral("select XH0000, XTDM00, CZYKSM, CZRQ00, XXNR00 from vw_ht_xttsxx a "
                                "where YXQ000 >= to_char(sysdate(), 'YYYYMMDD') "
                                "and ((XXXZ00 = '1' and (XTDM00 = '-1' or XTDM00 = :sys)) or XXXZ00 = '0') and ") +
                 MessageDeptMatchSql(QStringLiteral("a.JSKSBH")) +
                 QStringLiteral(" and not exists (select 1 from XT_YHXXRZ b where b.XH0000 = a.XH0000 "
                                "and b.JSYGBH = :yg and b.JSKSBH = :dept) order by a.XH0000"));
        q.Bind(QStringLiteral("sys"), LoginSession.SystemCode);
        q.Bind(QStringLiteral("dept"), msgDept());
        q.Bind(QStringLiteral("yg"), LoginSession.OperatorId);
        q.Open();
        // The result stays open on its first row: TrayDoubleClicked counts it and ReadMsgWriteLog
        // steps through it. A tick during reading runs the query anew, and the notices journaled
        // meanwhile are no longer in it.
        q.First();
        // An empty result leaves the icon as it is; switching it off is the task of
        // ReadMsgWriteLog at the last notice.
        if (!q.IsEmpty()) w->SetTrayIcon(true);
    } catch (const std::exception&) {
    }
}

void ShowSystemMessageForm() {
    TFrmXT_Message form(FindMainWindow());
    RunModal(form);
}

// Reads family, size and style, parted by commas, and keeps the default of 宋体, 11 points, upright
// for each part that is absent. "黑体,14号,Bold" gives 黑体 in bold 14 points; "黑体" alone stays at 11
// points.
QFont MessageFontFromText(const QString& fontText) {
    QFont f(QStringLiteral("宋体"));
    f.setPointSize(11);
    if (fontText.trimmed().isEmpty()) return f;
    const qsizetype comma = fontText.indexOf(u',');
    f.setFamily(comma < 0 ? fontText : fontText.left(comma));
    if (comma < 0) return f;
    const QString rest = fontText.mid(comma + 1).trimmed();
    const qsizetype second = rest.indexOf(u',');
    QString size = second < 0 ? rest : rest.left(second);
    size.chop(1);  // the unit "号"
    // A size that is empty or holds anything but digits is skipped, which leaves 11 points in
    // place.
    bool digits = !size.isEmpty();
    for (QChar c : size) digits = digits && c.isDigit();
    if (digits) f.setPointSize(size.toInt());
    if (second >= 0) {
        // All text after the second comma is taken as one style, so "Bold, Italic" arrives whole
        // despite its own comma. The match is exact and case-sensitive; another text sets no
        // style.
        const QString style = rest.mid(second + 1).trimmed();
        if (style == QLatin1String("Bold")) f.setBold(true);
        else if (style == QLatin1String("Italic")) f.setItalic(true);
        else if (style == QLatin1String("Underline")) f.setUnderline(true);
        else if (style == QLatin1String("Strikeout")) f.setStrikeOut(true);
        else if (style == QLatin1String("Bold, Italic")) {
            f.setBold(true);
            f.setItalic(true);
        }
    }
    return f;
}

// Accepts a name in any letter case or "$" with hexadecimal digits. An unknown name, an empty text
// and a malformed number all end as black.
QColor MessageColourFromName(const QString& name) {
    static const QHash<QString, QColor> named{
        {"clblack", QColor(0, 0, 0)},        {"clmaroon", QColor(128, 0, 0)},  {"clgreen", QColor(0, 128, 0)},
        {"clolive", QColor(128, 128, 0)},    {"clnavy", QColor(0, 0, 128)},    {"clpurple", QColor(128, 0, 128)},
        {"clteal", QColor(0, 128, 128)},     {"clgray", QColor(128, 128, 128)}, {"clsilver", QColor(192, 192, 192)},
        {"clred", QColor(255, 0, 0)},        {"cllime", QColor(0, 255, 0)},    {"clyellow", QColor(255, 255, 0)},
        {"clblue", QColor(0, 0, 255)},       {"clfuchsia", QColor(255, 0, 255)}, {"claqua", QColor(0, 255, 255)},
        {"clwhite", QColor(255, 255, 255)},
    };
    const QString n = name.trimmed();
    if (n.startsWith(u'$')) {  // $00BBGGRR
        bool ok = false;
        const uint v = n.mid(1).toUInt(&ok, 16);
        // Red sits in the lowest byte: "$00FF8000" gives red 0, green 128 and blue 255. The top
        // byte is ignored.
        if (ok) return QColor(v & 0xff, (v >> 8) & 0xff, (v >> 16) & 0xff);
    }
    return named.value(n.toLower(), QColor(0, 0, 0));
}

// ---- The notice board ----

TFrmXT_Message::TFrmXT_Message(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FrmXT_Message"));
    setWindowTitle(QStringLiteral("系统消息提示"));
    resize(720, 520);
    cmbDept = new TExpandComboBox(this);
    cmbDept->setObjectName(QStringLiteral("cmbDept"));
    cmbDept->setMinimumWidth(140);
    chkDate = new QCheckBox(QStringLiteral("分布日期"), this);
    chkDate->setObjectName(QStringLiteral("chkDate"));
    dtpStart = new QDateEdit(this);
    dtpStart->setObjectName(QStringLiteral("dtpStart"));
    dtpEnd = new QDateEdit(this);
    dtpEnd->setObjectName(QStringLiteral("dtpEnd"));
    for (QDateEdit* d : {dtpStart, dtpEnd}) {
        d->setDisplayFormat(QStringLiteral("yyyy.MM.dd"));
        d->setCalendarPopup(true);
    }
    chkExpired = new QCheckBox(QStringLiteral("过期消息"), this);
    chkExpired->setObjectName(QStringLiteral("chkExpired"));
    memMessage = new QTextEdit(this);
    memMessage->setObjectName(QStringLiteral("memMessage"));
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("发布科室"), this));
    top->addWidget(cmbDept);
    top->addSpacing(12);
    top->addWidget(chkDate);
    top->addWidget(dtpStart);
    top->addWidget(new QLabel(QStringLiteral("至"), this));
    top->addWidget(dtpEnd);
    top->addSpacing(12);
    top->addWidget(chkExpired);
    top->addStretch();
    auto* box = new QVBoxLayout(this);
    box->addLayout(top);
    box->addWidget(memMessage, 1);

    const QDate today = AppClock::now().date();
    // The range is preset to the past week but stays disabled, and out of the query, until chkDate
    // is ticked.
    dtpStart->setDate(today.addDays(-7));
    dtpEnd->setDate(today);
    dtpStart->setEnabled(false);
    dtpEnd->setEnabled(false);
    // The two lists run in step, caption and value of one entry. The "0" of the first entry is
    // what LoadMessages takes as no department filter.
    QStringList names{QStringLiteral("--全部--")}, codes{QStringLiteral("0")};
    QString fontText, colour = QStringLiteral("clBlack");
    try {
        DbQuery& q = dm().qryGeneral;
        q.Close();
        q.SetSql(QStringLiteral("select distinct a.CZYKS0, b.BMMC00 from vw_bm_SystemMessage a, BM_BMBM00 b "
                                "where a.CZYKS0 = b.BMBH00 and (a.XTDM00 = '-1' or a.XTDM00 = :sys) and ") +
                 MessageDeptMatchSql(QStringLiteral("a.JSKSBH")) + QStringLiteral(" order by a.CZYKS0"));
        q.Bind(QStringLiteral("sys"), LoginSession.SystemCode);
        q.Bind(QStringLiteral("dept"), msgDept());
        for (q.Open(); !q.Eof(); q.Next()) {
            codes << q.FieldByName(QStringLiteral("CZYKS0")).AsString();
            names << q.FieldByName(QStringLiteral("BMMC00")).AsString();
        }
        q.SetSql(QStringLiteral("select BZ0000, MC0000 from BM_TYZD00 where ZDMC00 = '消息系统字体颜色配置'"));
        q.Open();
        if (!q.IsEmpty()) {
            fontText = q.FieldByName(QStringLiteral("BZ0000")).AsString();
            if (const QString c = q.FieldByName(QStringLiteral("MC0000")).AsString().trimmed(); !c.isEmpty()) colour = c;
        }
        newestFirst_ = msgSystemParameter(q, QStringLiteral("XTXXSFJXPX"), QStringLiteral("N")) == QLatin1String("Y");
        q.Close();
    } catch (const EDatabaseError& e) {
        // After a failed read the board still opens, with the entries read so far and the defaults
        // for the rest.
        ShowDbError(QString(), QStringLiteral("读取系统消息失败！"), e.message());
    }
    cmbDept->addItems(names);
    cmbDept->setValues(codes);
    cmbDept->setCurrentIndex(0);
    formatted_ = GetCS(QStringLiteral("XT_XXNRXSFS"), QStringLiteral("0")) != QLatin1String("0");
    colour_ = MessageColourFromName(colour);
    ApplyFontConfig(memMessage, fontText);
    // Font, colour, formatting switch and sort order have to be set by now, because LoadMessages
    // builds the text from them. This first load is called directly, and the signals are connected
    // only below it, so that presetting the dates and filling the combo box does not start loads
    // of its own.
    LoadMessages(LoginSession.SystemCode, false);

    connect(chkDate, &QCheckBox::toggled, this, [this](bool on) {
        dtpStart->setEnabled(on);
        dtpEnd->setEnabled(on);
        reload();
    });
    connect(chkExpired, &QCheckBox::toggled, this, &TFrmXT_Message::reload);
    connect(dtpStart, &QDateEdit::dateChanged, this, &TFrmXT_Message::reload);
    connect(dtpEnd, &QDateEdit::dateChanged, this, &TFrmXT_Message::reload);
    connect(cmbDept, &QComboBox::currentIndexChanged, this, &TFrmXT_Message::reload);
}

// Every filter control ends here, so each change reads the whole list again with all filters as
// they stand.
void TFrmXT_Message::reload() { LoadMessages(LoginSession.SystemCode, chkExpired->isChecked()); }

void TFrmXT_Message::ApplyFontConfig(QTextEdit* box, const QString& fontText) {
    box->setFont(MessageFontFromText(fontText));
}

void TFrmXT_Message::LoadMessages(const QString& systemCode, bool expired) {
    memMessage->setReadOnly(false);
    memMessage->clear();
    count_ = 0;
    const QString dept = cmbDept->CurrentValue();
    QString sql = QStringLiteral("select * from vw_bm_SystemMessage where (XTDM00 = '-1' or XTDM00 = :sys) and ");
    // The two conditions exclude each other: a notice on its last valid day is still current and
    // turns expired the day after.
    sql += expired ? QStringLiteral("YXQ000 < :today") : QStringLiteral("YXQ000 >= :today");
    if (!dept.isEmpty() && dept != QLatin1String("0")) sql += QStringLiteral(" and CZYKS0 = :ks");
    if (chkDate->isChecked()) sql += QStringLiteral(" and CZRQ00 between :d1 and :d2");
    sql += QStringLiteral(" and ") + MessageDeptMatchSql();
    sql += newestFirst_ ? QStringLiteral(" order by XH0000 desc") : QStringLiteral(" order by XH0000");
    try {
        DbQuery& q = dm().qryGeneral;
        q.Close();
        q.SetSql(sql);
        q.Bind(QStringLiteral("sys"), systemCode);
        q.Bind(QStringLiteral("today"), msgToday());
        q.Bind(QStringLiteral("dept"), msgDept());
        // The tests here mirror those that built the SQL, so that :ks, :d1 and :d2 are bound
        // exactly when they occur in the text. A new filter needs both halves.
        if (!dept.isEmpty() && dept != QLatin1String("0")) q.Bind(QStringLiteral("ks"), dept.toInt());
        if (chkDate->isChecked()) {
            q.Bind(QStringLiteral("d1"), dtpStart->date().toString(QStringLiteral("yyyyMMdd")));
            q.Bind(QStringLiteral("d2"), dtpEnd->date().toString(QStringLiteral("yyyyMMdd")));
        }
        QTextCursor c(memMessage->document());
        const QFont base = memMessage->font();
        QTextCharFormat plain;
        plain.setFont(base);
        plain.setForeground(colour_);
        QTextCharFormat title = plain;
        QFont tf = base;
        // One point above the body font: the default of 11 gives a title of 12.
        tf.setPointSize(base.pointSize() + 1);
        title.setFont(tf);
        title.setForeground(QColor(0, 0, 255));
        // Ends each text with a new block, so the next insertion starts on its own line. The
        // cursor keeps its place between rows, which leaves the notices in query order.
        const auto line = [&](const QString& text, const QTextCharFormat& fmt) {
            c.insertText(text, fmt);
            c.insertBlock();
        };
        for (q.Open(); !q.Eof(); q.Next()) {
            ++count_;
            line(q.FieldByName(QStringLiteral("TITLE0")).AsString(), title);
            line(QStringLiteral("发布科室:") + q.FieldByName(QStringLiteral("CZYBM0")).AsString(), plain);
            line(q.FieldByName(QStringLiteral("XXNR00")).AsString(), plain);
            const QByteArray raw = q.FieldByName(QStringLiteral("XXNR01")).Value().toByteArray();
            const QString body = QString::fromUtf8(raw);
            // With formatted_ set, the body goes in as HTML and brings its own formatting.
            // Otherwise markup is stripped if the text looks like rich text, and each line is
            // written in the plain format. An empty body adds no line in either case.
            if (formatted_ && !body.isEmpty()) {
                c.insertFragment(QTextDocumentFragment::fromHtml(body));
                c.insertBlock();
            } else if (!body.isEmpty()) {
                const QString text = Qt::mightBeRichText(body) ? QTextDocumentFragment::fromHtml(body).toPlainText() : body;
                for (const QString& l : text.split(u'\n')) line(l, plain);
            }
            line(q.FieldByName(QStringLiteral("FOOTER")).AsString(), plain);
            line(QString(73, u'-'), plain);
        }
        q.Close();
    } catch (const EDatabaseError& e) {
        // Notices inserted before the error stay visible and remain counted in count_.
        ShowDbError(QString(), QStringLiteral("读取系统消息失败！"), e.message());
    }
    // Opens the view at the first notice instead of at the end of the text.
    memMessage->moveCursor(QTextCursor::Start);
    memMessage->setReadOnly(true);
}

// ---- The prompt pop-up ----

TFrmUserMessage::TFrmUserMessage(QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool), qryMsg(&dm().DBShort) {
    // qryMsg works on dm().DBShort and not on DBHis, so the result it holds open between ticks
    // stays apart from what other windows do on the main session.
    setObjectName(QStringLiteral("FrmUserMessage"));
    setWindowTitle(QStringLiteral("系统消息"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xff, 0xfb, 0xe6));
    setPalette(pal);
    setFixedSize(320, 180);
    lblTitle = new QLabel(this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont bold = lblTitle->font();
    bold.setBold(true);
    lblTitle->setFont(bold);
    lblSender = new QLabel(this);
    lblSender->setObjectName(QStringLiteral("lblSender"));
    lblMessage = new QLabel(this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setWordWrap(true);
    lblMessage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    const auto button = [this](const QString& name, const QString& text, const QString& tip) {
        auto* b = new QToolButton(this);
        b->setObjectName(name);
        b->setText(text);
        b->setToolTip(tip);
        b->setAutoRaise(true);
        return b;
    };
    ImgNext = button(QStringLiteral("ImgNext"), QStringLiteral("下一条 ▶"), QStringLiteral("下一条"));
    ImgNextDisable = button(QStringLiteral("ImgNextDisable"), QStringLiteral("下一条 ▷"), QString());
    // ImgNext and this button stand side by side in the foot row, and ReadMsgWriteLog shows one of
    // them at a time, so they look like one button that turns grey.
    ImgNextDisable->setEnabled(false);
    ImgNextDisable->hide();
    ImgClose = button(QStringLiteral("ImgClose"), QStringLiteral("✕"), QStringLiteral("关闭"));
    auto* head = new QHBoxLayout;
    head->addWidget(lblTitle, 1);
    head->addWidget(ImgClose);
    auto* foot = new QHBoxLayout;
    foot->addStretch();
    foot->addWidget(ImgNext);
    foot->addWidget(ImgNextDisable);
    auto* box = new QVBoxLayout(this);
    box->addLayout(head);
    box->addWidget(lblSender);
    box->addWidget(lblMessage, 1);
    box->addLayout(foot);
    connect(ImgNext, &QToolButton::clicked, this, &TFrmUserMessage::ReadMsgWriteLog);
    // Closing only hides the window, so its tray icon and query object live on; the next tick
    // opens the query again.
    connect(ImgClose, &QToolButton::clicked, this, [this] {
        qryMsg.Close();
        hide();
    });

    blink_ = new QTimer(this);
    blink_->setInterval(400);
    connect(blink_, &QTimer::timeout, this, [this] {
        // The frame number flips between 0 and 1 on each 400 ms tick, bright at 0, so a full blink
        // takes 800 ms.
        frame_ ^= 1;
        if (tray_) tray_->setIcon(msgTrayFrame(frame_ == 0));
    });
    // On a desktop without a tray no icon is made, hence the test of tray_ before each use. A new
    // icon stays invisible until SetTrayIcon(true).
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        tray_ = new QSystemTrayIcon(msgTrayFrame(true), this);
        tray_->setToolTip(QStringLiteral("系统消息"));
        connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
            if (r == QSystemTrayIcon::DoubleClick) TrayDoubleClicked();
        });
    }
}

TFrmUserMessage::~TFrmUserMessage() = default;

// Blinking and visibility change together, so the blink timer does not run for a hidden icon.
void TFrmUserMessage::SetTrayIcon(bool on) {
    trayOn_ = on;
    if (on) blink_->start();
    else blink_->stop();
    if (tray_) tray_->setVisible(on);
}

void TFrmUserMessage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        const QRect free = s->availableGeometry();  // the screen less the task bar
        // Puts the window into the lower right corner. QRect::right() and bottom() name the last
        // pixel inside, hence the + 1: on a free area of 1920 by 1040 at the origin, the 320 by
        // 180 window goes to (1600, 860).
        move(free.right() + 1 - width(), free.bottom() + 1 - height());
    }
    // Set on each showing and not in the constructor, so the greeting follows the operator logged
    // in at that moment.
    lblTitle->setText(LoginSession.OperatorName + QStringLiteral("（") + LoginSession.LoginId + QStringLiteral("），您好"));
}

// Borderless: a frame of its own so that it stands out from what lies behind.
void TFrmUserMessage::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    QPainter p(this);
    p.setPen(QPen(QColor(0xc8, 0x96, 0x28), 2));
    // The pen is 2 pixels wide and centred on its path; moved in by one pixel, the whole stroke
    // falls inside the window instead of being cut in half at the edge.
    p.drawRect(rect().adjusted(1, 1, -1, -1));
}

// Takes the number of notices from the result of the last tick and shows the first one at once;
// ImgNext fetches the others.
void TFrmUserMessage::TrayDoubleClicked() {
    show();
    raise();
    remaining_ = qryMsg.RecordCount();
    ReadMsgWriteLog();
}

// Shows the current notice, journals it and steps on. With 3 notices, the first two calls leave
// ImgNext visible; at the third remaining_ is 1, so the grey button replaces it and the icon goes
// out, and remaining_ ends at 0.
void TFrmUserMessage::ReadMsgWriteLog() {
    // Nothing left to show: the last text stays on display, and only the buttons and the icon
    // change. The row count and Eof are both tested because a tick may have run the query again
    // since remaining_ was set.
    if (remaining_ <= 0 || qryMsg.Eof()) {
        ImgNextDisable->show();
        ImgNext->hide();
        SetTrayIcon(false);
        return;
    }
    const bool more = remaining_ > 1;
    ImgNext->setVisible(more);
    ImgNextDisable->setVisible(!more);
    if (!more) SetTrayIcon(false);
    // Showing and journaling both read the current row, so they have to come before Next(). A
    // notice counts as read once it is displayed, without a further click.
    ReadMessage();
    WriteMessageLog(qryMsg.FieldByName(QStringLiteral("XH0000")).AsString(),
                    qryMsg.FieldByName(QStringLiteral("XTDM00")).AsString());
    qryMsg.Next();
    --remaining_;
}

void TFrmUserMessage::ReadMessage() {
    lblSender->setText(qryMsg.FieldByName(QStringLiteral("CZYKSM")).AsString() + QStringLiteral("    ") +
                       qryMsg.FieldByName(QStringLiteral("CZRQ00")).AsString());
    lblMessage->setText(qryMsg.FieldByName(QStringLiteral("XXNR00")).AsString());
}

// XH0000, JSKSBH and JSYGBH are the columns by which the query in PollUserMessages recognises a
// read notice. They have to be filled from the same session values as there, or the notice would
// return at each tick.
void TFrmUserMessage::WriteMessageLog(const QString& number, const QString& systemCode) {
    // A journal of its own: a timer tick never ends the work a window has open on the main session.
    try {
        dm().RunShortTransaction([&](DbQuery& q) {
            q.SetSql(QStringLiteral(
                "insert into XT_YHXXRZ (ID0000, XH0000, XTDM00, JSKSBH, JSYGBH, JSRQ00, JSSJ00) "
                "values (nextval('SQ_XT_YHXXRZ_ID0000'), :xh, :xt, :ks, :yg, to_char(sysdate(), 'YYYYMMDD'), "
                "to_char(sysdate(), 'HH24:MI:SS'))"));
            q.Bind(QStringLiteral("xh"), number.toInt());
            q.Bind(QStringLiteral("xt"), systemCode);
            q.Bind(QStringLiteral("ks"), msgDept());
            q.Bind(QStringLiteral("yg"), LoginSession.OperatorId);
            q.ExecSQL();
        });
    } catch (const std::exception&) {
        // The prompt stays unread and comes again at the next check.
    }
}
