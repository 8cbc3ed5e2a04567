#pragma once
// "公医病人记帐单维护" and "公医病人证头维护": the account-sheet categories with the patient kinds each
// covers, and the certificate headers of a patient kind.
#include <QList>
#include <QString>

struct TGfPatientKind {
    QString code;  // YBLB00
    QString name;
    int feeClass = 0;
};

struct TGfCategoryRow {
    qint64 code = 0;
    QString name, pinyin, wubi;
    QList<TGfPatientKind> kinds;  // the category's kinds
};

struct TGfHeaderRow {
    QString kindCode, kindName, header;
    int feeClass = 0;
};

struct TGfWriteResult {
    bool ok = false;
    qint64 code = 0;
    QString message, detail;
};

class TGfDictionaries {
public:
    static QList<TGfPatientKind> LoadKinds();
    static QList<TGfCategoryRow> LoadCategories();
    // One save of a category: mode "1" add, "2" edit (the kinds replace the category's), "3"
    // delete the kinds. One server entry in a unit of its own, committed when every kind is
    // written, else rolled back with the first refusal.
    static TGfWriteResult WriteCategory(const QString& mode, qint64 code, const QString& name, const QString& pinyin,
                                        const QString& wubi, const QList<TGfPatientKind>& kinds);
    // Pinyin initials of a name (SP_YK_GETPYWB); the wubi code stays empty.
    static QPair<QString, QString> InputCodes(const QString& name);

    static QList<TGfHeaderRow> LoadHeaders();
    // The refusal of a header ("" when it can be saved): a kind, a header, at most 5 GBK bytes.
    static QString HeaderError(bool kindChosen, const QString& header);
    // Saves the header once (a second save, also from another desk, changes nothing).
    static void SaveHeader(const TGfPatientKind& kind, const QString& header, int operatorId);
    static void DeleteHeader(const TGfPatientKind& kind, const QString& header);
};
