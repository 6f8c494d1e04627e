#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

class QToolBox;
class QToolButton;
class QWidget;

namespace Quadrel {

class CommandHost;

// The outlook bar abar1 on the left of the estimate window: band "预算表"
// with the table groups but1 … but6 and their tools, and band "项目管理",
// the page the item tree sits on. The bar shows which table tool is
// pressed and which bands are out; what a click does is the window's.
class EstimateBands
{
public:
    EstimateBands(CommandHost &host, QWidget *parent);

    QToolBox *bar() const { return m_abar1; }
    // The page of band "项目管理" (view2), laid out for the item tree.
    QWidget *itemPage() const { return m_itemPage; }
    // A table tool clicked, a table group opened by the user.
    std::function<void(const QString &id)> toolClicked;
    std::function<void(const QString &bandId)> groupOpened;

    bool isTableBandShown() const;
    bool isItemBandShown() const;
    void setTableBandShown(bool shown);
    void toggleItemBand();
    // Band "项目管理" comes to the front.
    void showItemPage();
    // The first table group, opened without running it, and no tool pressed.
    void startOver();
    // Table group bandId comes to the front without counting as opened.
    void selectGroup(const QString &bandId);
    void pressTool(const QString &id, bool pressed);
    QToolButton *tool(const QString &id) const { return m_tableTools.value(id); }
    const QHash<QString, QToolButton *> &tools() const { return m_tableTools; }
    // The panes that take the window's background colour.
    QList<QWidget *> panes() const;

private:
    // 显示预算表 and 显示管理窗 are ticked while their bands show, whichever
    // way a band came or went.
    void showBandMarks();

    CommandHost &m_host;
    QToolBox *m_abar1 = nullptr;        // bands view and view2
    QToolBox *m_viewBands = nullptr;    // the table groups but1 … but6
    QWidget *m_viewPage = nullptr;
    QWidget *m_itemPage = nullptr;
    QHash<QString, QToolButton *> m_tableTools;
    QStringList m_bandIds;
    bool m_changingBand = false;
};

} // namespace Quadrel
