#pragma once

#include "common/projectcontext.h"
#include "platform/db/database.h"

#include <QString>
#include <QStringList>

namespace Quadrel {

class Prompter;

// A supplementary main material (补充主材) as the dialog that adds it to the
// 表四 master list holds it; numbers stay the text the user typed.
struct SupplementaryMaterial
{
    QString code;                     // 编码
    QString category;                 // 主材类型
    QString name;                     // 名称
    QString modelSize;                     // 型号规格
    QString price = QStringLiteral("0");    // 单价
    QString quantity = QStringLiteral("1"); // 工程量
    QString unit;                     // 单位
    QString source;                   // 主材来源
};

// The dialog's lists: the seven categories, the units, the seven sources.
QStringList supplementaryCategories();
QStringList supplementaryUnits();
QStringList supplementarySources();

// The prefix of the in-process marker a copy in the 表四 master list leaves
// (takeRows): "but41:" followed by the row's id.
QString copiedMaterialMarkerPrefix();
QString copiedMaterialMarker(qint64 rowId);

// The rules of the supplementary material dialog of item itemCode's 表四,
// without its widgets.
class SupplementaryMaterialForm
{
public:
    SupplementaryMaterialForm(const ProjectContext &ctx, const QString &itemCode, Prompter &prompter);

    // What the dialog shows when it opens: the next BCZC code, 钢材及其它,
    // 台, 自购主材, or the unit, name, price, category and source of the 表四
    // row copiedRowMarker names (copiedMaterialMarker). The marker is used
    // once: opening clears it.
    SupplementaryMaterial opening(QString &copiedRowMarker);
    // The code after the highest BCZC number of the item's master list
    // (BCZC009 → BCZC010, BCZC999 → BCZC1000); current when the look-up fails.
    QString nextCode(const QString &current) const;
    // Enter in the code box: the first consumption line of the item with
    // that code fills code, unit, name, price, category and source; false
    // (material untouched) when there is none.
    bool lookUp(const QString &code, SupplementaryMaterial *material) const;
    // OK: true when the material may be entered; otherwise the reason was
    // shown and the dialog stays open.
    bool confirm(const SupplementaryMaterial &material);
    // 保存到库: the material into the user materials clk_yh of the library
    // (one row per code, 序号 05), 规格程式 kept; says how it went. A code is
    // needed, since a row without one could never be found again.
    bool saveToLibrary(const SupplementaryMaterial &material);

private:
    const ProjectContext m_ctx;
    const QString m_itemCode;
    Prompter &m_prompter;
};

// The message when the master list already holds the code:
// "对不起!当前材料已存在,不能添加!".
QString supplementaryListedMessage();

// The new b4 row of a confirmed material at sort (序号 the same), auto
// False; the VAT columns, where the table has them, with rate 0. rowId gets
// its id. The caller places it (renumbering) and copies it into its print
// table.
bool insertSupplementaryMaterial(Database &db, const QString &itemCode, const SupplementaryMaterial &material,
                                 int sort, qint64 *rowId, QString *error = nullptr);

} // namespace Quadrel
