#pragma once
// The workstation's card readers: ports, models and the card kinds each reader tries, parsed from
// the [ICK] texts of Login.INI (each in memory with a ";" at its end).
#include "foundation/session.h"

#include <QString>
#include <QStringList>
#include <array>

// The marker that ends each reader's kind list.
inline const QString kCardKindListEnd = QStringLiteral("END");

struct TCardReaderState {
    int ReaderCount = 0;           // 1 to 4
    std::array<int, 4> Ports{};    // 1-4 COM1-COM4, 100 USB, 0 unset
    taICKJ Models;
    taaICKL KindLists;             // each ended by "END"
    taICKL FirstKinds;             // the BRKL group of each reader as written
    int CurrentReader = 0;         // 0-3
    int CurrentPort = 0;
    QString CurrentModel;
    // The kinds tried on the reader in use: at most nine and "END".
    std::array<QString, 10> TryKinds;
};
extern TCardReaderState CardReaderState;

// Magnetic kinds, read by swiping; list wildcards, never tried themselves.
bool IsMagneticCardKind(const QString& kind);
bool IsCardKindWildcard(const QString& kind);

// Four ports; an entry that is no number becomes 1. Sets CardReaderState.ReaderCount.
std::array<int, 4> ParseComPorts(const QString& text);
taICKJ ParseReaderModels(const QString& text);
taICKL ParseCardKinds(const QString& text);
// The in-use IC kinds of each reader's group (wildcards expanded, unknown and magnetic kinds
// dropped), each list ended by "END". Warns "该ICKL卡类型在数据库中不存在" when neither of the first
// two readers gets a kind. Database errors propagate.
taaICKL ParseCardKindLists(const QString& text);

// Copies a reader's kind list into CardReaderState.TryKinds (cut to nine kinds).
void SetTryKinds(const QStringList& kinds);
// Current port, model and kinds tried from reader 1.
void SelectFirstReader();
// The settings of Login.INI in effect at login, with the rules of the combined reader models.
void LoadCardReaderSettings();
