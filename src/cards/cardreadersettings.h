#pragma once
// The card-reader settings window "读卡设置": readers, their ports, models and patient-card kinds,
// and the staff and insurance card kinds, written back to Login.INI [ICK].
#include "foundation/ui/basewindows.h"

#include <QList>
#include <QString>
#include <array>

class QComboBox;
class QRadioButton;
class QTabWidget;

struct CardReaderChoice {
    int Port = 1;  // 1-4 COM1-COM4, 100 USB
    QString Model;
    QString Kind;
};

struct CardReaderChoices {
    bool PortOccupied = false;  // "占用": the reader's port is held by the insurance program
    int ReaderCount = 1;
    std::array<CardReaderChoice, 4> Readers;
    QString StaffKind;
    QString InsuranceKind;
};

struct CardCodeName {
    QString Code;
    QString Name;
};

// What the window shows: the reader state with its ports made valid (5 and above is USB, below 1
// is COM1 on reader 1 and on readers within the count). Sets COMIN "0" unless it is "1".
CardReaderChoices CurrentCardReaderChoices();
// The in-use models offered on a reader (0-3): "NORVANE-750" only on the last configured reader
// and beyond it.
QList<CardCodeName> ReaderModelChoices(int reader, int readerCount);
// In-use kinds; only insurance kinds (class '1') when insuranceOnly.
QList<CardCodeName> CardKindChoices(bool insuranceOnly);
// OK: COMIN, the reader count, the rebuilt COM/ICKJ/BRKL texts and the staff and insurance kinds in
// memory, the readers parsed again, reader 1 selected, and [ICK] of Login.INI written (without
// COMIN; YGKL2 only when set).
void ApplyCardReaderChoices(const CardReaderChoices& c);

class TfrmICK_DKJXX : public TfrmRootModel {
    Q_OBJECT
public:
    explicit TfrmICK_DKJXX(QWidget* parent = nullptr);

    CardReaderChoices Choices() const;

private:
    void Populate();
    void FillReader(int reader, bool keepModel);
    void ReaderCountChanged(int index);
    void Confirm();

    CardReaderChoices shown_;
    QComboBox* cbCOMIN = nullptr;
    QComboBox* cbReaderCount = nullptr;
    QTabWidget* tabReaders = nullptr;
    std::array<std::array<QRadioButton*, 5>, 4> rbPorts{};
    std::array<QComboBox*, 4> cbModels{};
    std::array<QComboBox*, 4> cbKinds{};
    QComboBox* cbYBKL = nullptr;
    QComboBox* cbYGKL = nullptr;
    bool populating_ = false;
};

// The main menu's "修改卡具类型": the window, non-modal and on top.
void OpenCardReaderSettings(QWidget* parent = nullptr);
