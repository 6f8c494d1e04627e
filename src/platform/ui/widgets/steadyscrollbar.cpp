#include "platform/ui/widgets/steadyscrollbar.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QStyleOptionSlider>

namespace Quadrel {

bool SteadyScrollBar::Look::operator==(const Look &other) const
{
    return size == other.size && pixelRatio == other.pixelRatio && state == other.state && slider == other.slider
        && palette == other.palette && style == other.style;
}

SteadyScrollBar::SteadyScrollBar(Qt::Orientation orientation, QWidget *parent) : QScrollBar(orientation, parent) {}

void SteadyScrollBar::paintEvent(QPaintEvent *event)
{
    // Hovered or pressed, a part of the bar is drawn lit or sunk, from state
    // only the bar itself knows.
    if (underMouse() || isSliderDown() || QApplication::mouseButtons() != Qt::NoButton) {
        m_picture = QPixmap();
        QScrollBar::paintEvent(event);
        return;
    }
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.subControls = QStyle::SC_All;
    option.activeSubControls = QStyle::SC_None;
    Look look;
    look.size = size();
    look.pixelRatio = devicePixelRatioF();
    look.state = option.state;
    look.slider = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    look.palette = palette().cacheKey();
    look.style = style();
    if (m_picture.isNull() || !(look == m_pictured)) {
        QPixmap picture(size() * look.pixelRatio);
        picture.setDevicePixelRatio(look.pixelRatio);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, this);
        painter.end();
        m_picture = picture;
        m_pictured = look;
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_picture);
}

void useSteadyScrollBars(QAbstractItemView *view)
{
    // The view listens to its own bars for fetching more rows and for the
    // item under the mouse; a bar put in their place is not wired for that.
    auto *vertical = new SteadyScrollBar(Qt::Vertical);
    view->setVerticalScrollBar(vertical);
    QObject::connect(vertical, SIGNAL(actionTriggered(int)), view, SLOT(verticalScrollbarAction(int)));
    QObject::connect(vertical, SIGNAL(valueChanged(int)), view, SLOT(verticalScrollbarValueChanged(int)));
    auto *horizontal = new SteadyScrollBar(Qt::Horizontal);
    view->setHorizontalScrollBar(horizontal);
    QObject::connect(horizontal, SIGNAL(actionTriggered(int)), view, SLOT(horizontalScrollbarAction(int)));
    QObject::connect(horizontal, SIGNAL(valueChanged(int)), view, SLOT(horizontalScrollbarValueChanged(int)));
}

} // namespace Quadrel
