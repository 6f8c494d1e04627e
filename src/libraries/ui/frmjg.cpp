/*
 * Lays out the information-price file chooser: a bold banner, a PriceFileList over the given
 * folder with its own label hidden, and OK/Cancel buttons. Activating a file in the list accepts
 * the dialog just as OK does. chosenFile() returns the selected path only when that file exists on
 * disk, and an empty string otherwise.
 */
#include "libraries/ui/frmjg.h"

#include "common/fileutil.h"
#include "libraries/ui/pricefilelist.h"
#include "platform/ui/widgets/dialogbuttons.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace Quadrel {

Frmjg::Frmjg(FileDialogs &dialogs, Prompter &prompter, const QString &folder, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(caption());
    setModal(true);
    auto *banner = new QLabel(QStringLiteral("选择各期信息价,自动更新材料价格...."), this);
    QFont bold = banner->font();
    bold.setBold(true);
    banner->setFont(bold);
    m_files = new PriceFileList(dialogs, prompter, true, this);
    m_files->listLabel()->hide();
    const DialogButtons buttons = okCancelButtons(this);
    m_ok = buttons.ok;
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(banner);
    layout->addWidget(m_files, 1);
    layout->addLayout(buttons.row);
    resize(440, 360);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_files, &PriceFileList::activated, this, &QDialog::accept);
    m_files->showFolder(folder);
}

QString Frmjg::chosenFile() const
{
    const QString path = m_files->selectedPath();
    return FileExists(path) ? path : QString();
}

} // namespace Quadrel
