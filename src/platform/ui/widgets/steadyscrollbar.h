#pragma once

#include <QPixmap>
#include <QScrollBar>
#include <QStyle>

class QAbstractItemView;

namespace Quadrel {

// A scroll bar that keeps its last picture and shows it again while nothing
// it shows has changed. A grid lays out its bars again at every row put in,
// and Qt then repaints both bars whole, though the slider mostly stays where
// it was; on a tall grid drawing the bar costs more than the rows painted
// (the style fills its groove a band at a time on worker threads). Under
// the mouse or while a button is down the bar draws itself as always.
class SteadyScrollBar : public QScrollBar
{
public:
    explicit SteadyScrollBar(Qt::Orientation orientation, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Everything the style draws the bar from, when no part of it is
    // hovered or pressed: the range and the value only as far as they move
    // the slider by a pixel.
    struct Look
    {
        QSize size;
        qreal pixelRatio = 1;
        QStyle::State state;
        QRect slider;   // where the slider stands and how long it is
        qint64 palette = 0;
        const QStyle *style = nullptr;
        bool operator==(const Look &other) const;
    };

    QPixmap m_picture;
    Look m_pictured;
};

// Gives view steady bars in place of its own, wired to it as its own were.
void useSteadyScrollBars(QAbstractItemView *view);

} // namespace Quadrel
