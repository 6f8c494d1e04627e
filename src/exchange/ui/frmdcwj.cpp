/*
 * Dialog that lists the export templates of places.templateFolder with a tick each and fills the
 * ticked ones for the current item. The list is built once, when the dialog is made. 全选 and 不全选
 * set every tick. 输出 passes the ticked names, in list order, to exportByTemplates and then either
 * shows the reason for a failure or offers the merged workbook.
 */
#include "exchange/ui/frmdcwj.h"

#include "common/appstate.h"
#include "engine/feetotals.h"
#include "platform/ui/prompter.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace Quadrel {

Frmdcwj::Frmdcwj(AppState &state, FeeTotals &totals, Prompter &prompter, const ExportPlaces &places,
                 QWidget *parent)
    : QDialog(parent),
      m_state(state),
      m_totals(totals),
      m_prompter(prompter),
      m_places(places)
{
    setObjectName(QStringLiteral("Frmdcwj"));
    setWindowTitle(QStringLiteral("导出Excel文件"));
    const QFont song(QStringLiteral("宋体"), 9);
    auto *layout = new QHBoxLayout(this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("List1"));
    m_list->setFont(song);
    // The names come in name order; exportTemplateTickedAtStart decides each starting tick.
    for (const QString &name : exportTemplateNames(places.templateFolder)) {
        auto *item = new QListWidgetItem(name, m_list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(exportTemplateTickedAtStart(name) ? Qt::Checked : Qt::Unchecked);
    }
    layout->addWidget(m_list, 1);
    auto *buttons = new QVBoxLayout;
    const char *captions[] = {"输出", "取消", "全选", "不全选"};
    QPushButton *made[4];
    // made[i] follows the order of captions, so the connections below depend on 输出, 取消, 全选 and 不全选
    // keeping indices 0 to 3.
    for (int i = 0; i < 4; ++i) {
        made[i] = new QPushButton(QString::fromUtf8(captions[i]), this);
        made[i]->setObjectName(QStringLiteral("Command1_%1").arg(i));
        made[i]->setFont(song);
        buttons->addWidget(made[i]);
    }
    buttons->addStretch(1);
    layout->addLayout(buttons);
    connect(made[0], &QPushButton::clicked, this, [this] { output(); });
    connect(made[1], &QPushButton::clicked, this, &QDialog::reject);
    connect(made[2], &QPushButton::clicked, this, [this] { tickAll(true); });
    connect(made[3], &QPushButton::clicked, this, [this] { tickAll(false); });
    resize(420, 460);
}

QStringList Frmdcwj::ticked() const
{
    QStringList names;
    for (int i = 0; i < m_list->count(); ++i) {
        if (m_list->item(i)->checkState() == Qt::Checked)
            names.append(m_list->item(i)->text());
    }
    return names;
}

void Frmdcwj::tickAll(bool ticked)
{
    for (int i = 0; i < m_list->count(); ++i)
        m_list->item(i)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

QString Frmdcwj::output()
{
    // Without a current item or an open project nothing is exported or prompted, and the result is
    // empty.
    if (m_state.currentItemCode.isEmpty() || !m_state.projectConnection.isOpen())
        return QString();
    QString merged;
    QString error;
    // An empty error falls back to 导出失败！. An empty merged (handed to the merger, or nothing
    // ticked) offers nothing.
    if (!exportByTemplates(m_state, m_totals, ticked(), m_places, &merged, &error, start))
        m_prompter.exclamation(error.isEmpty() ? QStringLiteral("导出失败！") : error);
    else if (!merged.isEmpty())
        offerWrittenFiles(m_prompter, {merged}, merged, open);
    return merged;
}

} // namespace Quadrel
