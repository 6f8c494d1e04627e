/*
 * A modal dialog that edits the common lists, one tab per list. Each of add, delete and rename is
 * a single CommonLists call on the current tab. After each call, reload reads that tab's list from
 * storage again and selects the entry the call reported, so the view shows what was stored rather
 * than what was typed. Errors are shown through the prompter only after the list has been
 * refilled.
 */
#include "settings/ui/frmxx.h"

#include "platform/ui/widgets/dialogfont.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

namespace Quadrel {

QString Frmxx::caption()
{
    return QStringLiteral("常用信息维护");
}

Frmxx::Frmxx(Database &library, Prompter &prompter, QWidget *parent)
    : QDialog(parent),
      m_lists(library),
      m_prompter(prompter)
{
    setWindowTitle(caption());
    setModal(true);
    setFont(songTiFont());

    auto *header = new QLabel(QStringLiteral("设置常用信息,方便以后使用...."), this);
    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("TabStrip1"));
    for (const QString &caption : CommonLists::tabCaptions())
        m_tabs->addTab(caption);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("List1"));
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("Text1"));

    const char *const captions[] = {"增加(&N)", "删除(&D)", "关闭(&Q)"};
    QPushButton *buttons[3];
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    for (int i = 0; i < 3; ++i) {
        buttons[i] = new QPushButton(QString::fromUtf8(captions[i]), this);
        buttons[i]->setObjectName(QStringLiteral("Command1_%1").arg(i));
        // The buttons are not auto-default, so Enter in the text box renames the entry without
        // also pressing one of these buttons.
        buttons[i]->setAutoDefault(false);
        buttonRow->addWidget(buttons[i]);
    }
    connect(buttons[0], &QPushButton::clicked, this, &Frmxx::addEntry);
    connect(buttons[1], &QPushButton::clicked, this, &Frmxx::deleteEntry);
    connect(buttons[2], &QPushButton::clicked, this, &QDialog::accept);
    connect(m_tabs, &QTabBar::currentChanged, this, &Frmxx::showTab);
    // A click copies the entry into the box, which is what a later Enter renames that entry from.
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { m_text->setText(item->text()); });
    connect(m_text, &QLineEdit::returnPressed, this, &Frmxx::renameEntry);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(header);
    layout->addWidget(m_tabs);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_text);
    layout->addLayout(buttonRow);
    resize(460, 420);
    // The tabs were added before currentChanged was connected, so no signal filled the list; this
    // call loads tab 0 directly.
    showTab(0);
}

void Frmxx::showTab(int tab)
{
    // Setting another tab emits currentChanged, which calls back here with the index now equal and
    // reloads once; returning avoids a second reload.
    if (m_tabs->currentIndex() != tab) {
        m_tabs->setCurrentIndex(tab);   // comes back here through currentChanged
        return;
    }
    reload(QString());
}

// The list as stored; select names the entry to select (the first when
// empty or not listed), whose text goes into the box.
void Frmxx::reload(const QString &select)
{
    QString error;
    const QStringList entries = m_lists.entries(m_tabs->currentIndex(), &error);
    m_list->clear();
    m_list->addItems(entries);
    // indexOf gives -1 for a name that is not listed, which falls back to row 0. Example: select
    // "乙" in {"甲","乙"} gives row 1. For an empty list, row 0 is not below count 0, so the box is
    // cleared.
    int row = select.isEmpty() ? 0 : int(entries.indexOf(select));
    if (row < 0)
        row = 0;
    if (row < m_list->count()) {
        m_list->setCurrentRow(row);
        m_text->setText(m_list->item(row)->text());
    } else {
        m_text->clear();
    }
    if (!error.isEmpty())
        m_prompter.exclamation(error);
}

void Frmxx::report(bool ok, const QString &error)
{
    if (!ok)
        m_prompter.exclamation(error.isEmpty() ? QStringLiteral("对不起！常用信息未能保存！") : error);
}

void Frmxx::addEntry()
{
    QString shown, error;
    bool added = false;
    // shown receives the entry as stored, which may differ from the typed text, and reload selects
    // it. After a failure the first entry is selected instead.
    const bool ok = m_lists.add(m_tabs->currentIndex(), m_text->text(), &shown, &added, &error);
    reload(ok ? shown : QString());
    report(ok, error);
}

void Frmxx::deleteEntry()
{
    QListWidgetItem *item = m_list->currentItem();
    // With no current row there is nothing to delete, and no message is shown.
    if (!item)
        return;
    QString error;
    const bool ok = m_lists.remove(m_tabs->currentIndex(), item->text(), &error);
    reload(QString());
    report(ok, error);
}

void Frmxx::renameEntry()
{
    QListWidgetItem *item = m_list->currentItem();
    if (!item)
        return;
    QString shown, error;
    const bool ok = m_lists.rename(m_tabs->currentIndex(), item->text(), m_text->text(), &shown, &error);
    // After a failed rename the old name is selected again, so the box shows it and the typed name
    // is dropped.
    reload(ok ? shown : item->text());
    report(ok, error);
}

} // namespace Quadrel
