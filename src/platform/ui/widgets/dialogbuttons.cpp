/*
 * Creates the 确定 and 取消 buttons as children of dialog and places them after a stretch, so they sit
 * at the right of a row that no widget owns until the caller adds it to a layout.
 */
#include "platform/ui/widgets/dialogbuttons.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace Quadrel {

DialogButtons okCancelButtons(QWidget *dialog)
{
    DialogButtons buttons;
    buttons.ok = new QPushButton(QStringLiteral("确定"), dialog);
    buttons.cancel = new QPushButton(QStringLiteral("取消"), dialog);
    buttons.row = new QHBoxLayout;
    buttons.row->addStretch();
    buttons.row->addWidget(buttons.ok);
    buttons.row->addWidget(buttons.cancel);
    return buttons;
}

} // namespace Quadrel
