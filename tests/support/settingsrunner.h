#pragma once

#include "platform/ui/widgets/dialogrunner.h"
#include "settings/ui/frmset.h"

#include <QPushButton>

#include <functional>

namespace QuadrelTest {

// Answers the settings dialog while it lives, as a user would: the item's
// code and name (when given), any other edits, then 确定 or 取消. The
// dialog's answer is whether it closed accepted.
class SettingsAnswer
{
public:
    using Edit = std::function<void(Quadrel::SettingsModel &)>;

    SettingsAnswer(const QString &code, const QString &name, Edit edit = {}, bool confirm = true)
    {
        m_scripts.answer<Quadrel::Frmset>([this, code, name, edit, confirm](Quadrel::Frmset &dialog) {
            ++shown;
            caption = dialog.windowTitle();
            page = dialog.currentPage();
            Quadrel::SettingsModel &model = dialog.model();
            if (!code.isNull())
                model.setText(Quadrel::Text::ProjectCode, code);
            if (!name.isNull())
                model.setText(Quadrel::Text::UnitItemName, name);
            if (edit)
                edit(model);
            dialog.refresh();
            (confirm ? dialog.okButton() : dialog.cancelButton())->click();
            return dialog.result() == QDialog::Accepted;
        });
    }
    SettingsAnswer(const SettingsAnswer &) = delete;
    SettingsAnswer &operator=(const SettingsAnswer &) = delete;

    int shown = 0;
    QString caption;
    int page = -1;

private:
    Quadrel::ScriptedDialogs m_scripts;
};

} // namespace QuadrelTest
