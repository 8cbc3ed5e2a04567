#pragma once
// "病历首页打印": the ten values of a new patient printed onto a pre-printed record front page.
#include <QString>

class ReportForm;

struct FrontPageValues {
    QString recordNo, name, sex, age, marital, occupation, employer;
    QString serverDate;  // "YYYYMMDD"
};

// The sheet as a report of one band; positions are the form's pixels at 96 per inch.
void BuildFrontPageSheet(ReportForm& form, const FrontPageValues& v);
// Printed directly, or previewed when MZYJJD is "N". The server date is read here.
void PrintFrontPageSheet(FrontPageValues v);
