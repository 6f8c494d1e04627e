#pragma once

#include <QDialog>
#include <QString>

class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace Quadrel {

class Prompter;
class SiteDownloader;

// Frmdown (在线下载价格文件): fetches the site's price-file index, lets the
// user tick files and downloads them into the price folder. Value out: the
// notice of what arrived, which the main window shows in its popup.
class Frmdown : public QDialog
{
    Q_OBJECT

public:
    Frmdown(SiteDownloader &downloader, const QString &host, const QString &folder, Prompter &prompter,
            QWidget *parent = nullptr);

    // The opening: fetch and read the index, list what can be fetched. A
    // failed fetch is reported and leaves the list empty and OK disabled;
    // false then, and the dialog is not to be shown.
    bool load();
    // OK: downloads the ticked entries in list order and closes.
    void accept() override;

    // What arrived, as the popup shows it; empty when nothing did.
    QString resultNotice() const { return m_result; }

    QListWidget *entries() const { return m_list; }
    QPlainTextEdit *noticeBox() const { return m_notice; }
    QPushButton *okButton() const { return m_ok; }

private:
    SiteDownloader &m_downloader;
    QString m_host;
    QString m_folder;
    Prompter &m_prompter;
    QPlainTextEdit *m_notice = nullptr;
    QListWidget *m_list = nullptr;
    QPushButton *m_ok = nullptr;
    QString m_result;
};

} // namespace Quadrel
