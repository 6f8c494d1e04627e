/*
 * Shows a frameless notification popup that slides in from the right edge of the main window,
 * bottom-aligned with it, and closes itself after a timeout or on a click. Three timers drive it:
 * Timer1 moves it in over about thirty 10 ms steps, Timer3 counts down the self-close, and Timer2
 * refreshes the speed and time figures once a second, but only while a download runs. sj reveals
 * the hidden download display, starts an UpgradeDownload and funnels every result into onFinished.
 * onFinished closes the popup before asking anything, and on a verified package hands over to the
 * static startUpgrade, which checks the file again and launches it from memory.
 */
#include "shell/ui/frmxtxx.h"

#include "common/programfolder.h"
#include "platform/net/signature.h"
#include "platform/net/sitedownloader.h"
#include "platform/ui/prompter.h"
#include "platform/ui/sealedprogram.h"
#include "platform/ui/widgets/desktop.h"
#include "shell/ui/mdiform1.h"

#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace Quadrel {

namespace {

// 5625 × 4155 twips at 15 twips a pixel.
constexpr int PopupWidth = 375;
constexpr int PopupHeight = 277;
constexpr int TwipsPerPixel = 15;
// Ticks of Timer3 (500 ms) before the popup closes itself: 30 seconds.
constexpr int CloseTicks = 60;

// Builds the red bold label used for the two notice lines and the percentage; word wrap lets long
// site texts take several lines instead of widening the fixed-size popup.
QLabel *redBold(QWidget *parent)
{
    auto *label = new QLabel(parent);
    // The version file's fields come from the site: shown as text, never as
    // a page with links and pictures.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    label->setWordWrap(true);
    return label;
}

} // namespace

// A tool window parented to the main window, so it stays above it without a taskbar entry;
// WA_DeleteOnClose means every close() in this class also destroys the popup.
Frmxtxx::Frmxtxx(MDIForm1 &main)
    : QWidget(&main, Qt::Tool | Qt::FramelessWindowHint),
      m_main(main)
{
    setObjectName(QStringLiteral("Frmxtxx"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(PopupWidth, PopupHeight);
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("#Frmxtxx { border: 1px solid palette(dark); }"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    m_label0 = redBold(this);
    m_label0->setObjectName(QStringLiteral("Label2_0"));
    m_label1 = redBold(this);
    m_label1->setObjectName(QStringLiteral("Label2_1"));
    layout->addWidget(m_label0);
    layout->addWidget(m_label1);
    m_text2 = new QPlainTextEdit(this);
    m_text2->setObjectName(QStringLiteral("Text2"));
    m_text2->setReadOnly(true);
    m_text2->setToolTip(QStringLiteral("点击关闭本窗口"));
    // A QPlainTextEdit receives its mouse presses on its viewport, not on itself, so the filter
    // goes there; together with the two labels, a click anywhere in the popup reaches clickClose.
    m_text2->viewport()->installEventFilter(this);
    m_label0->installEventFilter(this);
    m_label1->installEventFilter(this);
    layout->addWidget(m_text2, 1);

    m_display = new QWidget(this);
    auto *grid = new QGridLayout(m_display);
    grid->setContentsMargins(0, 0, 0, 0);
    m_psb = new QProgressBar(m_display);
    m_psb->setObjectName(QStringLiteral("psb"));
    m_psb->setTextVisible(false);
    m_text1 = redBold(m_display);
    m_text1->setObjectName(QStringLiteral("Text1"));
    grid->addWidget(m_psb, 0, 0, 1, 3);
    grid->addWidget(m_text1, 0, 3);
    const auto pair = [&](int row, int column, const char *caption, const char *name) {
        grid->addWidget(new QLabel(QString::fromUtf8(caption), m_display), row, column);
        auto *value = new QLabel(m_display);
        value->setObjectName(QString::fromUtf8(name));
        grid->addWidget(value, row, column + 1);
        return value;
    };
    m_size = pair(1, 0, "文件大小:", "Label1_0");
    m_speed = pair(1, 2, "下载速度:", "Label1_1");
    m_elapsed = pair(2, 0, "用时:", "Label1_8");
    m_remaining = pair(2, 2, "剩余时间:", "Label1_9");
    m_command1 = new QPushButton(QStringLiteral("停止升级"), m_display);
    m_command1->setObjectName(QStringLiteral("Command1"));
    grid->addWidget(m_command1, 3, 3);
    connect(m_command1, &QPushButton::clicked, this, &Frmxtxx::stopDownload);
    // Hidden until sj starts a download, so a plain notice shows only the labels and the text.
    m_display->hide();
    layout->addWidget(m_display);
    // With no notice the labels stay at the top.
    layout->addStretch();

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setInterval(10);
    connect(m_timer1, &QTimer::timeout, this, &Frmxtxx::onSlideTick);
    m_timer2 = new QTimer(this);
    m_timer2->setObjectName(QStringLiteral("Timer2"));
    m_timer2->setInterval(1000);
    connect(m_timer2, &QTimer::timeout, this, &Frmxtxx::onSecondTick);
    m_timer3 = new QTimer(this);
    m_timer3->setObjectName(QStringLiteral("Timer3"));
    m_timer3->setInterval(500);
    connect(m_timer3, &QTimer::timeout, this, &Frmxtxx::onCloseTick);
    // Timer1 and Timer3 run from construction; Timer2 starts only in sj, once the download has
    // actually begun.
    m_timer1->start();
    m_timer3->start();
}

Frmxtxx::~Frmxtxx() = default;

QString Frmxtxx::packagePath()
{
    // Always the same file name in the program folder, so a new download overwrites an earlier
    // package and startUpgrade finds it without being told the path.
    return programFile(QStringLiteral("升级包.exe"));
}

QLabel *Frmxtxx::label(int index) const
{
    // Any index other than 0 yields the second label.
    return index == 0 ? m_label0 : m_label1;
}

void Frmxtxx::setLabels(const QString &first, const QString &second)
{
    m_label0->setText(first);
    m_label1->setText(second);
}

void Frmxtxx::setNotice(const QString &notice)
{
    m_text2->setPlainText(notice);
    // The price-download result stands in the first label alone.
    m_text2->setVisible(!notice.isEmpty());
    // Every new notice restarts the slide from outside the main window's right edge.
    placeAtStart();
    m_timer1->start();
}

void Frmxtxx::placeAtStart()
{
    const QRect frame = m_main.frameGeometry();
    // One pixel past the frame's right edge, with the popup's bottom on the frame's bottom: the
    // slide's first position.
    move(frame.right() + 1, frame.bottom() + 1 - height());
}

// Works in twips, as the offset does: each 10 ms tick moves the popup 200 twips further left. At
// 375 px the popup is 5625 twips wide, so on tick 29 the offset reaches 5800 ≥ 5625; that tick
// parks it 100 twips (6 px after integer division) inside the main window's right edge, and the
// timer stops. With a 1000 px main window the final left is (15000 − 5725) / 15 = 618 px from the
// frame's left.
void Frmxtxx::onSlideTick()
{
    const QRect frame = m_main.frameGeometry();
    const int mainWidth = frame.width() * TwipsPerPixel;
    int left = mainWidth - m_offset;
    m_offset += 200;
    if (m_offset >= width() * TwipsPerPixel) {
        left = mainWidth - width() * TwipsPerPixel - 100;
        m_timer1->stop();
    }
    move(frame.left() + left / TwipsPerPixel, frame.bottom() + 1 - height());
}

void Frmxtxx::onCloseTick()
{
    // Closes on the tick after the count reaches 60, about 30 s after start; during a download the
    // count keeps rising but the popup stays open, and onFinished closes it instead.
    if (!m_downloading && m_closeCount >= CloseTicks) {
        close();
        return;
    }
    ++m_closeCount;
}

void Frmxtxx::mousePressEvent(QMouseEvent *event)
{
    clickClose();
    event->accept();
}

bool Frmxtxx::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress)
        clickClose();
    // Returns the base result, so the click still reaches the label or text box after closing has
    // been requested.
    return QWidget::eventFilter(watched, event);
}

void Frmxtxx::clickClose()
{
    // A click never dismisses an active download; only the stop button or the end of the download
    // closes the popup then.
    if (m_downloading)
        return;
    close();
    // Hands focus back to the main window, since the popup is a tool window.
    m_main.activateWindow();
}

void Frmxtxx::sj(const QUrl &packageUrl, const QString &versionLabel)
{
    // A second request while one download runs is ignored, keeping the single m_download and its
    // meter.
    if (m_downloading)
        return;
    m_versionLabel = versionLabel;
    // The download display takes the room below the notice.
    m_display->show();
    m_downloading = true;
    // The meter starts fresh, so speed and elapsed time count from this download only.
    m_meter = DownloadMeter();
    m_download = std::make_unique<UpgradeDownload>(m_main.downloader().network(),
                                                   decodePublicKey(m_main.state().config.upgradePublicKey),
                                                   versionLabel);
    connect(m_download.get(), &UpgradeDownload::progress, this, &Frmxtxx::onProgress);
    connect(m_download.get(), &UpgradeDownload::finished, this, &Frmxtxx::onFinished);
    // Called without a prior notice, the popup is not yet shown and slides in now; an already
    // visible popup stays where it is.
    if (!isVisible()) {
        placeAtStart();
        m_timer1->start();
        show();
    }
    // Only the web: a version file naming a local path fetches nothing.
    const bool web = packageUrl.scheme() == QLatin1String("http") || packageUrl.scheme() == QLatin1String("https");
    // Either failure goes straight to onFinished, which closes the popup and reports it; Timer2 is
    // then never started.
    if (!web || !m_download->start(packageUrl, packagePath())) {
        onFinished(UpgradeDownload::Outcome::Failed);
        return;
    }
    m_timer2->start();
}

void Frmxtxx::onProgress(qint64 received, qint64 total)
{
    m_meter.setTotal(total);
    m_meter.setReceived(received);
    if (m_meter.hasLength()) {
        m_psb->setRange(0, 1000);
        // Per mille for a finer bar: 250000 of 1000000 bytes gives 250. qMin keeps an
        // over-reporting download from passing 1000.
        m_psb->setValue(int(qMin(received, total) * 1000 / total));
    } else {
        // No length: a busy bar.
        m_psb->setRange(0, 0);
    }
    m_text1->setText(m_meter.percentText());
    m_size->setText(m_meter.sizeText());
}

void Frmxtxx::onSecondTick()
{
    const DownloadMeter::Second second = m_meter.tick();
    m_speed->setText(second.speed);
    m_elapsed->setText(second.elapsed);
    // An empty remaining text leaves the previous estimate on screen.
    if (!second.remaining.isEmpty())
        m_remaining->setText(second.remaining);
}

void Frmxtxx::stopDownload()
{
    // With no download running (never started or already finished) the button only closes the
    // popup.
    if (m_download && m_download->isRunning())
        m_download->stop();
    else
        close();
}

void Frmxtxx::onFinished(UpgradeDownload::Outcome outcome)
{
    m_timer2->stop();
    m_downloading = false;
    // Copied out of the popup before close(), because the popup is deleted once closed and every
    // later step, including startUpgrade, must rely only on these locals.
    Prompter &prompter = m_main.prompter();
    MDIForm1 &main = m_main;
    const QString versionLabel = m_versionLabel;
    // These texts matter only for the moment before close(); the other outcomes leave the display
    // as it was.
    if (outcome == UpgradeDownload::Outcome::Verified) {
        m_text1->setText(QStringLiteral("完成"));
        m_command1->setText(QStringLiteral("完成"));
    }
    // The popup goes before any question; nothing below may touch it.
    close();
    const QString folder = QDir::toNativeSeparators(programFolder());
    switch (outcome) {
    case UpgradeDownload::Outcome::Stopped:
        return;
    case UpgradeDownload::Outcome::Failed:
        prompter.info(QStringLiteral("下载升级程序失败!请检查网络是否正常!"));
        return;
    case UpgradeDownload::Outcome::Unverified:
        prompter.exclamation(QStringLiteral("升级程序未通过数字签名验证,已删除下载的文件!"));
        return;
    case UpgradeDownload::Outcome::NotNewer:
        prompter.exclamation(QStringLiteral("升级程序的版本不比本系统的版本新,已删除下载的文件!"));
        return;
    case UpgradeDownload::Outcome::Verified:
        break;
    }
    if (prompter.yesNo(QStringLiteral("已成功下载升级程序,是否关闭系统进行升级！"), QStringLiteral("下载升级程序成功"))
        == Prompter::Answer::Yes) {
        // Reached only for Verified: every other outcome returned inside the switch.
        startUpgrade(main, versionLabel);
        return;
    }
    prompter.info(QStringLiteral("你没有进行升级！如要升级可以到[") + folder + QStringLiteral("]中运行[升级包.exe]升级！"),
                  QStringLiteral("手工升级"));
}

// Static, taking the main window as an argument, so it needs nothing from a popup that may already
// be gone.
void Frmxtxx::startUpgrade(MDIForm1 &main, const QString &versionLabel)
{
    Prompter &prompter = main.prompter();
    const QString package = packagePath();
    const QByteArray key = decodePublicKey(main.state().config.upgradePublicKey);
    // Read once and checked in memory: what runs below is these bytes,
    // whatever happens to the file while the save question stands.
    SealedProgram program;
    // A non-empty refusal text means the package failed a check against the key and the running
    // version label; the user sees why and the program stays open.
    const QString refusal = upgradeRefusal(package, key, versionLabel, &program);
    if (!refusal.isEmpty()) {
        prompter.exclamation(refusal);
        return;
    }
    // The package replaces the program's own files, so the program closes
    // first, asking about the open project as every exit does; a Cancel
    // there keeps the program running and the package is not started.
    if (!main.close())
        return;
    // Runs the checked bytes held in program, with the program folder as working directory; the
    // file path appears only in the failure message.
    if (!desktop().startSealedProgram(program, programFolder()))
        prompter.info(QStringLiteral("无法启动升级程序[") + QDir::toNativeSeparators(package) + QStringLiteral("]"));
}

} // namespace Quadrel
