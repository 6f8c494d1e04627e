/*
 * Lists the price files (*.qdpf) of a chosen folder. The folder combo drives the list: each change
 * of its text refills the tree with priceFileNames of that folder and selects the first name.
 * showFolder and browse therefore only put a folder into the combo. selectedPath joins the combo's
 * folder with the selected name, and a double click on a name emits activated.
 */
#include "libraries/ui/pricefilelist.h"

#include "common/askfilename.h"
#include "common/fileutil.h"
#include "common/frmfs.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Quadrel {

QStringList priceFileNames(const QString &folder, bool skipPriceLibraries)
{
    QStringList names;
    for (const QString &file : listFolderFiles(folder, QStringLiteral("*.qdpf"))) {
        const QString name = FileTitle(file);
        // With skipPriceLibraries, any name containing 价格库 is dropped; otherwise every name is
        // kept.
        if (!(skipPriceLibraries && name.contains(QStringLiteral("价格库"))))
            names.append(name);
    }
    return names;
}

PriceFileList::PriceFileList(FileDialogs &dialogs, Prompter &prompter, bool skipPriceLibraries, QWidget *parent)
    : QWidget(parent), m_dialogs(dialogs), m_prompter(prompter), m_skipPriceLibraries(skipPriceLibraries)
{
    m_folders = new QComboBox(this);
    m_folders->setEditable(false);
    m_browse = new QPushButton(QStringLiteral("浏览(&F)"), this);
    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(new QLabel(QStringLiteral("文件路径:"), this));
    folderRow->addWidget(m_folders, 1);
    folderRow->addWidget(m_browse);

    m_label = new QLabel(this);
    m_list = new QTreeWidget(this);
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("价格文件名称"), QStringLiteral("日期")});
    m_list->header()->resizeSection(0, 260);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(folderRow);
    layout->addWidget(m_label);
    layout->addWidget(m_list, 1);

    connect(m_browse, &QPushButton::clicked, this, &PriceFileList::browse);
    connect(m_folders, &QComboBox::currentTextChanged, this, [this](const QString &folder) {
        // Clearing first means a folder with no price files leaves an empty list with no current
        // item, so selectedName and selectedPath return empty.
        m_list->clear();
        for (const QString &name : priceFileNames(folder, m_skipPriceLibraries))
            m_list->addTopLevelItem(new QTreeWidgetItem(QStringList {name}));
        if (m_list->topLevelItemCount() > 0)
            m_list->setCurrentItem(m_list->topLevelItem(0));
    });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &PriceFileList::activated);
}

void PriceFileList::showFolder(const QString &folder)
{
    // cleanPath makes "a/b/" and "a/b" one entry, so findText finds a folder already listed and it
    // is not added twice.
    const QString clean = QDir::cleanPath(folder);
    int index = m_folders->findText(clean);
    if (index < 0) {
        m_folders->addItem(clean);
        index = m_folders->count() - 1;
    }
    // Setting the index that is already current emits nothing, so the signal is raised by hand to
    // list the folder again.
    if (m_folders->currentIndex() == index)
        emit m_folders->currentTextChanged(clean);
    else
        m_folders->setCurrentIndex(index);
}

QString PriceFileList::folder() const
{
    return m_folders->currentText();
}

QString PriceFileList::selectedName() const
{
    const QTreeWidgetItem *item = m_list->currentItem();
    return item ? item->text(0) : QString();
}

QString PriceFileList::selectedPath() const
{
    const QString name = selectedName();
    if (name.isEmpty())
        return QString();
    QString path = folder();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path + name + QStringLiteral(".qdpf");
}

void PriceFileList::browse()
{
    // The dialog opens at the current folder; the chosen file only selects its folder, which is
    // then listed.
    const QString file
        = AskFileName(m_dialogs, m_prompter, QString(), FileDialogMode::Open, folder(), QStringLiteral("浏览价格文件"),
                      QStringLiteral("价格文件|*.qdpf|"), QStringLiteral("qdpf"), QString());
    // Cancel yields an empty name and leaves the combo and list as they were.
    if (!file.isEmpty())
        showFolder(QFileInfo(file).absolutePath());
}

} // namespace Quadrel
