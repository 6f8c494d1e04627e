/*
 * Builds the sort dialog as three frames of radio options, one per sort level, each listing every
 * column of materialSortColumns and starting on a preset column. Each radio holds its column name
 * in a "column" property. keys() reads the checked radio of each frame in frame order, and
 * confirm() refuses an empty result before asking the user to go ahead.
 */
#include "estimate/ui/frmsort.h"

#include "engine/materialcommands.h"
#include "platform/ui/prompter.h"

#include <QButtonGroup>
#include <QRadioButton>

namespace Quadrel {

namespace {

const char *const frameCaptions[Frmsort::FrameCount] = {"1.先按以下列进行排序", "2.再按以下列进行排序",
                                                        "3.后按以下列进行排序"};
// The column each frame starts with: source, then category, then name.
const char *const initialColumns[Frmsort::FrameCount] = {"SOURCE", "TYPE", "名称"};

} // namespace

QString Frmsort::caption()
{
    return QStringLiteral("排序");
}

Frmsort::Frmsort(Prompter &prompter, QWidget *parent)
    : OptionDialog(prompter, caption(), parent)
{
    const QVector<MaterialSortColumn> &columns = materialSortColumns();
    QStringList captions;
    for (const MaterialSortColumn &column : columns)
        captions.append(column.caption);
    for (int frame = 0; frame < FrameCount; ++frame) {
        m_frames[frame] = addOptions(captions, int(captions.size()), QString::fromUtf8(frameCaptions[frame]));
        for (int i = 0; i < columns.size(); ++i) {
            QRadioButton *radio = option(frame, i);
            radio->setProperty("column", columns.at(i).column);
            // A frame whose initial column is not among materialSortColumns starts with no option
            // checked, and it adds no key until one is picked.
            radio->setChecked(columns.at(i).column == QString::fromUtf8(initialColumns[frame]));
        }
    }
    addButtons();
}

QRadioButton *Frmsort::option(int frame, int index) const
{
    return optionOf(m_frames[frame], index);
}

QStringList Frmsort::keys() const
{
    QStringList keys;
    for (QButtonGroup *frame : m_frames) {
        // A frame with nothing checked is skipped, so keys() can hold fewer than three entries. A
        // column picked in two frames appears twice.
        if (QAbstractButton *checked = frame->checkedButton())
            keys.append(checked->property("column").toString());
    }
    return keys;
}

bool Frmsort::confirm()
{
    if (keys().isEmpty()) {
        m_prompter.info(QStringLiteral("没有选择排序项目"));
        return false;
    }
    return m_prompter.yesNo(QStringLiteral("是否按当前设置进行排序")) == Prompter::Answer::Yes;
}

} // namespace Quadrel
