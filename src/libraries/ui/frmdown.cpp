/*
 * Builds the price-download dialog and runs its two network steps. load() fetches the site's price
 * index into the folder, shows the index notice and lists each offered entry as an unchecked check
 * box, enabling OK only after a successful read. accept() hides the dialog, gathers the checked
 * entries in list order, downloads them and keeps the resulting notice for resultNotice(). The
 * constructor leaves the list empty and OK disabled, so load() has to succeed before the dialog is
 * shown.
 */
#include "libraries/ui/frmdown.h"

#include "common/textfile.h"
#include "libraries/pricedownload.h"
#include "platform/net/siteaddress.h"
#include "platform/net/sitedownloader.h"
#include "platform/ui/prompter.h"
#include "platform/ui/widgets/dialogbuttons.h"

#include <QDir>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace Quadrel {

Frmdown::Frmdown(SiteDownloader &downloader, const QString &host, const QString &folder, Prompter &prompter,
                 QWidget *parent)
    : QDialog(parent),
      m_downloader(downloader),
      m_host(host),
      m_folder(folder),
      m_prompter(prompter)
{
    setObjectName(QStringLiteral("Frmdown"));
    setWindowTitle(QStringLiteral("在线下载价格文件"));
    auto *layout = new QVBoxLayout(this);
    m_notice = new QPlainTextEdit(this);
    m_notice->setObjectName(QStringLiteral("Text1"));
    m_notice->setReadOnly(true);
    m_notice->setMaximumHeight(80);
    layout->addWidget(m_notice);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("List1"));
    m_list->setToolTip(QStringLiteral("请选择要下载的价格文件"));
    layout->addWidget(m_list, 1);
    const DialogButtons buttons = okCancelButtons(this);
    m_ok = buttons.ok;
    m_ok->setToolTip(QStringLiteral("确定"));
    m_ok->setEnabled(false);
    buttons.cancel->setToolTip(QStringLiteral("取消"));
    connect(m_ok, &QPushButton::clicked, this, &Frmdown::accept);
    connect(buttons.cancel, &QPushButton::clicked, this, &Frmdown::reject);
    layout->addLayout(buttons.row);
    resize(420, 340);
}

bool Frmdown::load()
{
    m_list->clear();
    m_ok->setEnabled(false);
    // The folder is created first so the index download has somewhere to land; mkpath also
    // succeeds when the folder already exists.
    QDir().mkpath(m_folder);
    DownloadResult index;
    const QUrl address = SiteAddress::priceIndex(m_host);
    // On failure, notOnSite chooses between the message naming the missing index file and the
    // generic network message; the list stays cleared and OK stays disabled.
    if (!m_downloader.DownloadUrlToFolder(address, m_folder, &index)) {
        m_prompter.info(index.notOnSite ? notOnSiteMessage(address.fileName())
                                        : QStringLiteral("下载价格文件失败!请检查网络是否正常!"));
        return false;
    }
    const PriceIndex read = readPriceIndex(readTextFile(index.savedPath));
    m_notice->setPlainText(read.notice);
    m_notice->setToolTip(read.notice);
    for (const QString &entry : priceEntriesToOffer(read, m_folder)) {
        auto *item = new QListWidgetItem(entry, m_list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    m_ok->setEnabled(true);
    return true;
}

void Frmdown::accept()
{
    // The dialog is hidden before downloadPriceFiles runs, so it does not stay on screen during
    // the downloads; an empty ticked list is still passed on.
    hide();
    QStringList ticked;
    for (int n = 0; n < m_list->count(); ++n) {
        if (m_list->item(n)->checkState() == Qt::Checked)
            ticked.append(m_list->item(n)->text());
    }
    m_result = priceDownloadNotice(downloadPriceFiles(m_downloader, m_host, m_folder, ticked));
    QDialog::accept();
}

} // namespace Quadrel
