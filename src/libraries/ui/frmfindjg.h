#pragma once

#include "libraries/pricetable.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace Quadrel {

class Database;
class Prompter;

// Frmfindjg ("选择价格表"): walks the materials of the 表四 table on screen
// and offers candidates of an external price table for each; a double click
// on a candidate replaces the material through the replacer, which writes
// the project. Value out: replacements(), the number made.
class Frmfindjg : public QDialog
{
    Q_OBJECT

public:
    // Writes one replacement; false with the reason in error.
    using Replacer = std::function<bool(const QString &code, const PriceTableEntry &entry, QString *error)>;

    Frmfindjg(Prompter &prompter, const Database &priceTable, QVector<ShownMaterial> materials, Replacer replacer,
              QWidget *parent = nullptr);

    int replacements() const { return m_replacements; }

    void next();       // 下一个
    void previous();   // 上一个
    void runQuery();   // 查询(&F)
    // A double click on a line of the exact (exact true) or fuzzy list.
    void pick(bool exact, int line);

    QLineEdit *materialBox() const { return m_material; }
    QCheckBox *stepOnReplace() const { return m_stepOn; }
    QTreeWidget *exactList() const { return m_exact; }
    QTreeWidget *fuzzyList() const { return m_fuzzy; }
    QLineEdit *numberBox() const { return m_number; }
    QLineEdit *nameBox() const { return m_name; }
    QLineEdit *modelBox() const { return m_model; }

    static QString caption() { return QStringLiteral("选择价格表"); }

private:
    void step(MaterialWalk::Step outcome);
    static void fillList(QTreeWidget *list, const QVector<PriceTableEntry> &entries);

    Prompter &m_prompter;
    PriceTableSearch m_search;
    MaterialWalk m_walk;
    Replacer m_replacer;
    QVector<PriceTableEntry> m_exactEntries;
    QVector<PriceTableEntry> m_fuzzyEntries;
    int m_replacements = 0;
    QLineEdit *m_material = nullptr;
    QCheckBox *m_stepOn = nullptr;
    QTreeWidget *m_exact = nullptr;
    QTreeWidget *m_fuzzy = nullptr;
    QLineEdit *m_number = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_model = nullptr;
};

} // namespace Quadrel
