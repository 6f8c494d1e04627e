/*
 * Runs the price-file wizard dialog. One tab makes a new file by copying the file picked in the
 * list under a typed name, and the other picks a listed file to open. Switching tabs only swaps
 * the list label and shows or hides the name and basis boxes. confirm reads the current tab,
 * checks the input, and sets m_fileToOpen before accept; the caller reads it through fileToOpen.
 */
#include "libraries/ui/frmnewjg.h"

#include "common/fileutil.h"
#include "libraries/pricefile.h"
#include "libraries/ui/pricefilelist.h"
#include "platform/ui/prompter.h"
#include "platform/ui/widgets/dialogbuttons.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Quadrel {

Frmnewjg::Frmnewjg(FileDialogs &dialogs, Prompter &prompter, const QString &folder, QWidget *parent)
    : QDialog(parent), m_prompter(prompter)
{
    setWindowTitle(caption());
    setModal(true);
    m_tabs = new QTabBar(this);
    m_tabs->addTab(QStringLiteral("新建价格文件"));
    m_tabs->addTab(QStringLiteral("打开价格文件"));
    // The list serves both tabs: it is the copy source when creating and the file itself when
    // opening.
    m_files = new PriceFileList(dialogs, prompter, false, this);

    m_newBoxes = new QWidget(this);
    m_name = new QLineEdit(m_newBoxes);
    m_basis = new QPlainTextEdit(m_newBoxes);
    m_basis->setFixedHeight(80);
    auto *form = new QFormLayout(m_newBoxes);
    form->setContentsMargins(0, 0, 0, 0);
    form->addRow(QStringLiteral("文件名称:"), m_name);
    form->addRow(QStringLiteral("编制依据:"), m_basis);

    const DialogButtons buttons = okCancelButtons(this);
    m_ok = buttons.ok;
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(m_files, 1);
    layout->addWidget(m_newBoxes);
    layout->addLayout(buttons.row);
    resize(460, 420);

    connect(m_tabs, &QTabBar::currentChanged, this, &Frmnewjg::tabChanged);
    connect(m_ok, &QPushButton::clicked, this, &Frmnewjg::confirm);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Activating a listed file confirms at once only on the open tab, because the new tab still
    // needs a name.
    connect(m_files, &PriceFileList::activated, this, [this] {
        if (m_tabs->currentIndex() == 1)
            confirm();
    });
    m_files->showFolder(folder);
    // Called directly because the tab bar emitted its first currentChanged before the connect
    // above, and the label still needs setting.
    tabChanged(0);
}

void Frmnewjg::setTab(int tab)
{
    m_tabs->setCurrentIndex(tab);
}

void Frmnewjg::tabChanged(int tab)
{
    // Opening needs no name or basis: the list takes their room.
    m_files->listLabel()->setText(tab == 0 ? QStringLiteral("按以下文件新建:") : QStringLiteral("按以下文件打开:"));
    m_newBoxes->setVisible(tab == 0);
}

// On the new tab, checks in order for a name, consent to overwrite an existing target and a chosen
// source, then copies and writes the basis if one was typed. Any failure returns with the dialog
// still open.
void Frmnewjg::confirm()
{
    const QString source = m_files->selectedPath();
    if (m_tabs->currentIndex() == 1) {
        if (source.isEmpty() || !FileExists(source)) {
            m_prompter.info(QStringLiteral("你还没有选择要打开的价格文件！"));
            return;
        }
        m_fileToOpen = source;
        accept();
        return;
    }
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        m_prompter.info(QStringLiteral("请输入价格文件名称！"));
        return;
    }
    QString folder = m_files->folder();
    // For example, folder "prices" and name "a" give "prices/a.qdpf".
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    const QString target = folder + name + QStringLiteral(".qdpf");
    // Any answer other than Yes keeps the existing file and leaves the dialog open.
    if (FileExists(target) && m_prompter.yesNo(QStringLiteral("要创建的价格文件名称已存在！")) != Prompter::Answer::Yes)
        return;
    if (source.isEmpty() || !FileExists(source)) {
        m_prompter.info(QStringLiteral("你还没有选择相关的价格文件！"));
        return;
    }
    QString error;
    if (!CopyFileShell(source, target, &error)) {
        m_prompter.exclamation(error);
        return;
    }
    // The new file says what the user wrote it from; left empty, it keeps
    // the text of the file it was copied from.
    const QString basis = m_basis->toPlainText();
    if (!basis.trimmed().isEmpty()) {
        PriceFile file;
        if (!file.open(target, &error) || !file.setBasis(basis, &error)) {
            m_prompter.exclamation(error);
            return;
        }
    }
    m_fileToOpen = target;
    accept();
}

} // namespace Quadrel
