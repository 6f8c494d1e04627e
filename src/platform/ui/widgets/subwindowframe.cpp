#include "platform/ui/widgets/subwindowframe.h"

#include <QMdiSubWindow>
#include <QApplication>
#include <QProxyStyle>
#include <QStyleFactory>

namespace Quadrel {

namespace {

class DrawnFrameStyle : public QProxyStyle
{
public:
    // The program's own style underneath, whatever chose it.
    DrawnFrameStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        if (metric == PM_MdiSubWindowFrameWidth && widget && widget->isMaximized())
            return 0;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

} // namespace

void paintOnlyTheDrawnFrame(QMdiSubWindow *window)
{
    if (!window || dynamic_cast<DrawnFrameStyle *>(window->style()))
        return;
    // One per window: a widget does not own the style it is given.
    auto *style = new DrawnFrameStyle;
    style->setParent(window);
    window->setStyle(style);
}

} // namespace Quadrel
