#pragma once
// The cache of system parameters (XT_XTCS00) that hold for this program, loaded after login and
// kept until the program ends.
#include "foundation/session.h"

#include <QString>
#include <vector>

struct TCS {
    QString NAME00;
    QString VALUE0;
};

class Tparameter {
public:
    Tparameter() = default;
    // Constructs and loads the rows for the system code. Database errors propagate.
    explicit Tparameter(const QString& systemCode);

    void LoadParameter(const QString& systemCode);
    // The cached value of the parameter, or `def` unchanged when there is no row or its value is blank.
    QString GetCS(const QString& name, const QString& def) const;

    const std::vector<TCS>& rows() const { return rows_; }
    void append(const TCS& row) { rows_.push_back(row); }  // for callers building a cache by hand

private:
    std::vector<TCS> rows_;
};

// The form-library registry. This system registers no library: the offered list is empty and an
// operation does nothing.
class TgtDllUtilityManager {
public:
    static TListDataArray GetDllFormList() { return {}; }
    static void OperateDllForm(const QString& /*formName*/, int /*operation*/) {}
};

// The parameter cache of the session, or the default when there is none yet.
QString GetCS(const QString& name, const QString& def);
