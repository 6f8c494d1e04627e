#include "estimate/ui/frmsort.h"

#include "engine/materialcommands.h"
#include "platform/ui/prompter.h"
#include "platform/ui/widgets/dialogbuttons.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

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
    : QDialog(parent), m_prompter(prompter)
{
    setWindowTitle(caption());
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    const QVector<MaterialSortColumn> &columns = materialSortColumns();
    for (int frame = 0; frame < FrameCount; ++frame) {
        auto *box = new QGroupBox(QString::fromUtf8(frameCaptions[frame]), this);
        auto *row = new QHBoxLayout(box);
        m_frames[frame] = new QButtonGroup(box);
        for (int i = 0; i < columns.size(); ++i) {
            auto *radio = new QRadioButton(columns.at(i).caption, box);
            radio->setProperty("column", columns.at(i).column);
            radio->setChecked(columns.at(i).column == QString::fromUtf8(initialColumns[frame]));
            m_frames[frame]->addButton(radio, i);
            row->addWidget(radio);
        }
        layout->addWidget(box);
    }
    const DialogButtons buttons = okCancelButtons(this);
    m_ok = buttons.ok;
    m_cancel = buttons.cancel;
    layout->addLayout(buttons.row);

    connect(m_ok, &QPushButton::clicked, this, &Frmsort::confirm);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QRadioButton *Frmsort::option(int frame, int index) const
{
    return qobject_cast<QRadioButton *>(m_frames[frame]->button(index));
}

QStringList Frmsort::keys() const
{
    QStringList keys;
    for (QButtonGroup *frame : m_frames) {
        if (QAbstractButton *checked = frame->checkedButton())
            keys.append(checked->property("column").toString());
    }
    return keys;
}

void Frmsort::confirm()
{
    if (keys().isEmpty()) {
        m_prompter.info(QStringLiteral("没有选择排序项目"));
        return;
    }
    if (m_prompter.yesNo(QStringLiteral("是否按当前设置进行排序")) != Prompter::Answer::Yes)
        return;
    accept();
}

} // namespace Quadrel
