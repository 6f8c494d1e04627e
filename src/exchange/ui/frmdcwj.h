#pragma once

#include "exchange/templateexport.h"
#include "reports/outputfiles.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class QListWidget;

namespace Quadrel {

struct AppState;
class FeeTotals;
class Prompter;

// 导出Excel文件: the export templates with a tick each; 输出 fills the ticked
// ones for the current item, says where the merged workbook went and offers
// to open it.
class Frmdcwj : public QDialog
{
    Q_OBJECT

public:
    Frmdcwj(AppState &state, FeeTotals &totals, Prompter &prompter, const ExportPlaces &places,
            QWidget *parent = nullptr);

    // Opens the merged workbook (the system's program for it) when the user
    // asks to; false when nothing could.
    OutputOpener open;
    // Starts the merger program; tests replace it.
    std::function<bool(const QString &program, const QString &folder)> start;

    QStringList ticked() const;
    void tickAll(bool ticked);
    // 输出; the merged workbook's path (empty when handed over or none).
    QString output();

    QListWidget *list() const { return m_list; }

private:
    AppState &m_state;
    FeeTotals &m_totals;
    Prompter &m_prompter;
    ExportPlaces m_places;
    QListWidget *m_list = nullptr;
};

} // namespace Quadrel
