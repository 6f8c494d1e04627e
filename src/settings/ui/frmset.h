#pragma once

#include "settings/settingsmodel.h"

#include <QDialog>
#include <QHash>

#include <functional>

class QButtonGroup;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableView;

namespace Quadrel {

class SqlTableModel;

// Frmset: the project settings dialog ("工程设置"). Its pages are built from
// the settings model's control table; every edit goes to the model, which
// keeps the values, the reactions and the rebuild flags, and the window
// shows the model again. The table-settings grid writes bgset at once.
// OK hands the model to apply (the caller's OK); the dialog closes only
// when apply agrees.
class Frmset : public QDialog
{
    Q_OBJECT

public:
    explicit Frmset(AppState &state, QWidget *parent = nullptr);
    ~Frmset() override;

    SettingsModel &model() { return m_model; }

    // What the dialog is opened for, shown as its caption.
    void setMode(SettingsMode mode);
    // Fills the dialog for the current item: the model's load and the
    // table settings of the project.
    bool load(QString *error = nullptr);
    // Shows the model's values, lists, visibility and enabled-ness again;
    // callers that edit the model from code call it.
    void refresh();
    void setCurrentPage(int page);
    int currentPage() const;

    // The caller's OK: false keeps the dialog open with what was typed.
    std::function<bool(SettingsModel &)> apply;
    // 显示 of the table settings changed: the estimate window shows or hides
    // the table's tool at once.
    std::function<void(const QString &tool, bool visible)> tableToolVisibilityChanged;

    // The widgets a test drives.
    QTabWidget *tabs() const { return m_tabs; }
    QWidget *controlWidget(const SettingCode &code) const { return m_widgets.value(code.text()); }
    QLabel *labelOf(const SettingCode &code) const { return m_labels.value(code.text()); }
    QWidget *frameWidget(int frame) const { return m_frames.value(frame); }
    QTableView *tableGrid() const { return m_grid; }
    SqlTableModel *tableSettings() const { return m_tableModel; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    void buildPages();
    QWidget *buildControl(const SettingControl &control);
    void buildTableGrid(QWidget *frame);
    void loadTableGrid();
    void confirm();

    AppState &m_state;
    SettingsModel m_model;
    QTabWidget *m_tabs = nullptr;
    QHash<QString, QWidget *> m_widgets;
    QHash<QString, QLabel *> m_labels;
    QHash<QString, QLabel *> m_suffixes;
    QVector<QWidget *> m_frames;
    QTableView *m_grid = nullptr;
    SqlTableModel *m_tableModel = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    bool m_refreshing = false;
};

} // namespace Quadrel
