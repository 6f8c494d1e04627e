// A grid's scroll bar that shows its last picture again while nothing it
// shows has changed: it looks as a plain bar of the same range looks, after
// every change.
#include "ensureapplication.h"
#include "platform/ui/widgets/steadyscrollbar.h"

#include <QColor>
#include <QImage>
#include <QPalette>
#include <QScrollBar>

#include <gtest/gtest.h>

using namespace Quadrel;

namespace {

QImage picture(QScrollBar &bar)
{
    return bar.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

// Each step changes the range, the value or the state as a grid's rows
// do: a row put in that leaves the slider where it was, one that moves it,
// the slider at either end, a range of nothing, and the bar disabled.
TEST(SteadyScrollBar, LooksAsAPlainBarAfterEveryChange)
{
    QuadrelTest::ensureApplication();
    SteadyScrollBar steady(Qt::Vertical);
    QScrollBar plain(Qt::Vertical);
    for (QScrollBar *bar : {static_cast<QScrollBar *>(&steady), &plain}) {
        bar->resize(14, 380);
        bar->setPageStep(17);
    }
    struct Step
    {
        const char *what;
        int maximum;
        int value;
        bool enabled;
        QColor button = QColor();
        int height = 380;
    };
    const Step steps[] = {
        {"2,000 rows, at the top", 2000, 0, true},
        {"a row more: the slider stays", 2001, 0, true},
        {"20 rows: the slider grows", 20, 0, true},
        {"halfway down", 20, 10, true},
        {"at the bottom", 20, 20, true},
        {"a 1-row range", 1, 0, true},
        {"nothing to scroll, the slider as long", 0, 0, true},
        {"20 rows again, disabled", 20, 5, false},
        {"enabled again", 20, 5, true},
        {"another colour", 20, 5, true, QColor(200, 100, 100)},
        {"the grid made taller", 20, 5, true, QColor(), 480},
    };
    QImage before;
    for (const Step &step : steps) {
        for (QScrollBar *bar : {static_cast<QScrollBar *>(&steady), &plain}) {
            bar->setRange(0, step.maximum);
            bar->setValue(step.value);
            bar->setEnabled(step.enabled);
            bar->resize(14, step.height);
            if (step.button.isValid()) {
                QPalette palette = bar->palette();
                palette.setColor(QPalette::Button, step.button);
                bar->setPalette(palette);
            }
        }
        const QImage shown = picture(steady);
        EXPECT_EQ(shown, picture(plain)) << step.what;
        // The second step is the one the picture is kept for.
        if (step.maximum == 2001) {
            EXPECT_EQ(shown, before) << step.what;
        }
        before = shown;
    }
}
