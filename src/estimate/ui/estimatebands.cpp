/*
 * Builds the left tool box with two bands: a table page holding a nested tool box with one page
 * per table band, each filled with checkable tool buttons, and an item page. Clicks and group
 * openings leave through the toolClicked and groupOpened callbacks, which are checked when fired
 * and may stay empty. m_bandIds holds band ids in page order, so a page index of m_viewBands maps
 * straight to its id. Bands are shown or hidden by taking their pages out of the bar and putting
 * them back, and each change re-ticks the host's two commands.
 */
#include "estimate/ui/estimatebands.h"

#include "estimate/tablebars.h"
#include "estimate/ui/commandhost.h"

#include <QSignalBlocker>
#include <QToolBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace Quadrel {

namespace {

const QString kTableBandCaption = QStringLiteral("预算表");
const QString kItemBandCaption = QStringLiteral("项目管理");

} // namespace

EstimateBands::EstimateBands(CommandHost &host, QWidget *parent) : m_host(host)
{
    // Only the bar gets the parent; the pages are parented by the tool boxes they are added to.
    m_abar1 = new QToolBox(parent);
    m_abar1->setObjectName(QStringLiteral("abar1"));
    m_abar1->setMinimumWidth(160);

    m_viewPage = new QWidget;
    m_viewPage->setObjectName(QStringLiteral("view"));
    auto *viewLayout = new QVBoxLayout(m_viewPage);
    viewLayout->setContentsMargins(0, 0, 0, 0);
    m_viewBands = new QToolBox(m_viewPage);
    viewLayout->addWidget(m_viewBands);
    for (const TableBand &band : tableBands()) {
        auto *page = new QWidget;
        page->setObjectName(band.id);
        auto *bandLayout = new QVBoxLayout(page);
        bandLayout->setContentsMargins(4, 4, 4, 4);
        for (const TableTool &tool : band.tools) {
            auto *button = new QToolButton(page);
            button->setObjectName(tool.id);
            // A tool without its own caption shows its band's caption, trimmed.
            button->setText(tool.caption.isEmpty() ? band.caption.trimmed() : tool.caption);
            button->setToolTip(tool.toolTip);
            button->setCheckable(true);
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            // Copied because the lambda outlives the loop's reference to tool.
            const QString id = tool.id;
            // Connected with the bar as context, so the connection goes when the bar is destroyed.
            QObject::connect(button, &QToolButton::clicked, m_abar1, [this, id] {
                if (toolClicked)
                    toolClicked(id);
            });
            bandLayout->addWidget(button);
            m_tableTools.insert(tool.id, button);
        }
        bandLayout->addStretch();
        m_viewBands->addItem(page, band.caption);
        m_bandIds.append(band.id);
    }
    QObject::connect(m_viewBands, &QToolBox::currentChanged, m_abar1, [this](int index) {
        // m_changingBand hides changes made by selectGroup; index is -1 when the box has no page.
        if (!m_changingBand && index >= 0 && index < m_bandIds.size() && groupOpened)
            groupOpened(m_bandIds.at(index));
    });
    m_abar1->addItem(m_viewPage, kTableBandCaption);

    m_itemPage = new QWidget;
    m_itemPage->setObjectName(QStringLiteral("view2"));
    auto *itemLayout = new QVBoxLayout(m_itemPage);
    itemLayout->setContentsMargins(0, 0, 0, 0);
    m_abar1->addItem(m_itemPage, kItemBandCaption);
    // The item band is the one in front when the window opens.
    m_abar1->setCurrentWidget(m_itemPage);
}

bool EstimateBands::isTableBandShown() const
{
    // removeItem does not delete a page, so a band is shown exactly while its page is in the bar.
    return m_abar1->indexOf(m_viewPage) >= 0;
}

bool EstimateBands::isItemBandShown() const
{
    return m_abar1->indexOf(m_itemPage) >= 0;
}

void EstimateBands::setTableBandShown(bool shown)
{
    const int index = m_abar1->indexOf(m_viewPage);
    if (shown && index < 0) {
        // The table band goes back on top at index 0, while the item band is always appended at
        // the end.
        m_abar1->insertItem(0, m_viewPage, kTableBandCaption);
        m_viewPage->show();
    } else if (!shown && index >= 0) {
        m_abar1->removeItem(index);
        // The page is kept hidden until a later call reinserts it.
        m_viewPage->hide();
    }
    showBandMarks();
}

void EstimateBands::toggleItemBand()
{
    const int index = m_abar1->indexOf(m_itemPage);
    if (index >= 0) {
        m_abar1->removeItem(index);
        m_itemPage->hide();
    } else {
        m_abar1->addItem(m_itemPage, kItemBandCaption);
        m_itemPage->show();
    }
    showBandMarks();
}

void EstimateBands::showItemPage()
{
    m_abar1->setCurrentWidget(m_itemPage);
}

void EstimateBands::startOver()
{
    {
        // Blocks currentChanged, so going back to the first group raises no groupOpened; the
        // blocker ends before the buttons are reset.
        const QSignalBlocker blocker(m_viewBands);
        m_viewBands->setCurrentIndex(0);
    }
    // setChecked does not emit clicked, so unpressing tools never calls toolClicked.
    for (QToolButton *tool : qAsConst(m_tableTools))
        tool->setChecked(false);
}

void EstimateBands::selectGroup(const QString &bandId)
{
    const int index = int(m_bandIds.indexOf(bandId));
    if (index >= 0 && m_viewBands->currentIndex() != index) {
        // A flag rather than a signal blocker: other listeners of currentChanged still hear the
        // change, only groupOpened is skipped.
        m_changingBand = true;
        m_viewBands->setCurrentIndex(index);
        m_changingBand = false;
    }
}

void EstimateBands::pressTool(const QString &id, bool pressed)
{
    // An unknown id finds no button and is ignored.
    if (QToolButton *tool = m_tableTools.value(id))
        tool->setChecked(pressed);
}

QList<QWidget *> EstimateBands::panes() const
{
    return {m_abar1, m_viewBands, m_viewPage, m_itemPage};
}

void EstimateBands::showBandMarks()
{
    // miEysc and miEgcc follow the bands whether the change came from a command or from
    // startOver's callers.
    m_host.setToolChecked(QStringLiteral("miEysc"), isTableBandShown());
    m_host.setToolChecked(QStringLiteral("miEgcc"), isItemBandShown());
}

} // namespace Quadrel
