#pragma once

#include "shell/upgradedownload.h"

#include <QWidget>

#include <memory>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace Quadrel {

class MDIForm1;

// Frmxtxx: the notification popup at the lower right of the main window.
// It slides in, closes itself after 30 seconds or on a click, and shows the
// download of an upgrade package with its progress and 停止升级.
class Frmxtxx : public QWidget
{
    Q_OBJECT

public:
    explicit Frmxtxx(MDIForm1 &main);
    ~Frmxtxx() override;

    // Label2(0) and Label2(1).
    void setLabels(const QString &first, const QString &second);
    // Text2: the notice; placing it starts the slide-in.
    void setNotice(const QString &notice);

    // sj: downloads the upgrade package into the program folder as
    // 升级包.exe, checks its signature and tells the user. versionLabel: the
    // start form's, naming the running version.
    void sj(const QUrl &packageUrl, const QString &versionLabel);
    bool isDownloading() const { return m_downloading; }

    // Command1: 停止升级.
    void stopDownload();

    // The ticks, callable by tests.
    void onSlideTick();     // Timer1
    void onSecondTick();    // Timer2
    void onCloseTick();     // Timer3

    QLabel *label(int index) const;
    QPlainTextEdit *noticeBox() const { return m_text2; }
    QProgressBar *progressBar() const { return m_psb; }
    QPushButton *stopButton() const { return m_command1; }
    UpgradeDownload *download() const { return m_download.get(); }

    // The package's file in the program folder.
    static QString packagePath();
    // Yes to the question after a download: the package checked, the
    // program closed, the package started.
    static void startUpgrade(MDIForm1 &main, const QString &versionLabel);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeAtStart();
    void clickClose();
    void onProgress(qint64 received, qint64 total);
    void onFinished(UpgradeDownload::Outcome outcome);

    MDIForm1 &m_main;
    QLabel *m_label0 = nullptr;
    QLabel *m_label1 = nullptr;
    QPlainTextEdit *m_text2 = nullptr;
    QWidget *m_display = nullptr;      // the download display below Text2
    QProgressBar *m_psb = nullptr;
    QLabel *m_text1 = nullptr;         // percentage
    QLabel *m_size = nullptr;          // Label1(0) 文件大小
    QLabel *m_speed = nullptr;         // Label1(1) 下载速度
    QLabel *m_elapsed = nullptr;       // Label1(8) 用时
    QLabel *m_remaining = nullptr;     // Label1(9) 剩余时间
    QPushButton *m_command1 = nullptr;
    QTimer *m_timer1 = nullptr;
    QTimer *m_timer2 = nullptr;
    QTimer *m_timer3 = nullptr;
    int m_offset = 0;                  // Timer1's tag: the slide offset in twips
    int m_closeCount = 0;
    bool m_downloading = false;        // the tag "1"
    DownloadMeter m_meter;
    QString m_versionLabel;
    std::unique_ptr<UpgradeDownload> m_download;
};

} // namespace Quadrel
