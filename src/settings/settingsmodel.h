#pragma once

#include "common/appstate.h"
#include "platform/db/database.h"
#include "settings/settingsvalues.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <array>

namespace Quadrel {

// The kinds of controls of the settings dialog, as their rows store them
// (变量 "C", "T", "K", "O1".."O3"). Unify is the 统一设置 box, which is never
// stored.
enum class SettingKind { Combo, Text, Check, Option, Unify };

// One control by its stored code: C5 is {Combo, 5}, O2-1 is {Option, 1, 2}.
struct SettingCode
{
    SettingKind kind = SettingKind::Text;
    int number = 0;
    int group = 0;   // 1..3 for option buttons

    QString text() const;   // "C5", "O2-1"
    static SettingCode of(Combo c) { return {SettingKind::Combo, storedNumber(c), 0}; }
    static SettingCode of(Text t) { return {SettingKind::Text, storedNumber(t), 0}; }
    static SettingCode of(Check k) { return {SettingKind::Check, storedNumber(k), 0}; }
    static SettingCode of(Option o) { return {SettingKind::Option, optionButton(o).number, optionButton(o).group}; }
    bool operator==(const SettingCode &other) const
    {
        return kind == other.kind && number == other.number && group == other.group;
    }
};

// A frame of a page; the page's own body is a frame without a box.
struct SettingFrame
{
    // The editions that show the frame.
    enum class Shown { Always, OutsideTelecom, OldestFamily, Never };

    int page = 0;
    QString caption;
    bool boxed = true;
    int cells = 1;   // control cells side by side in a row
    int gridRow = 0;     // place on the page
    int gridColumn = 0;
    int gridSpan = 1;
    Shown shown = Shown::Always;
};

// One control of the dialog as the window lays it out: the cell at (row,
// cell) of its frame, made of its label, the control and the text behind it.
struct SettingControl
{
    SettingCode code;
    int frame = 0;
    int row = 0;
    int cell = 0;
    int span = 1;      // cells the control takes
    QString label;     // the label in front; for check and option boxes the caption
    QString suffix;    // the label behind ("公里", "工日")
    QString tooltip;
    bool editable = false;   // combo boxes that accept typed text
    unsigned flags = 0;      // RebuildFlag bits a change sets
};

// The settings of one unit item while the settings dialog edits them: the
// controls as data, their values, lists, layout by edition and the change
// reactions that decide what the OK regenerates.
class SettingsModel
{
public:
    explicit SettingsModel(AppState &state);

    // Fills the controls for the current item: layout by edition, lists of
    // the library, the item's stored rows or the defaults. Flags stay
    // cleared (but K29 checked asks for 表二). False when the item's rows
    // could not be read.
    bool load(QString *error = nullptr);
    bool isLoaded() const { return m_loaded; }

    const SettingsValues &values() const { return m_values; }
    SettingsRebuildFlags &flags() { return m_flags; }
    const SettingsRebuildFlags &flags() const { return m_flags; }

    SettingsMode mode() const { return m_mode; }
    void setMode(SettingsMode mode) { m_mode = mode; }
    bool unifyFileType() const { return m_unifyFileType; }
    void setUnifyFileType(bool on) { m_unifyFileType = on; }

    // The layout: pages, their frames and the controls in display order.
    static const QStringList &pageCaptions();
    static const QVector<SettingFrame> &frames();
    static const QVector<SettingControl> &controls();
    static const SettingControl *control(const SettingCode &code);
    // The frame that holds the table-settings grid.
    static int tableSettingsFrame();

    QStringList comboItems(int c) const;
    QStringList comboItems(Combo c) const { return comboItems(storedNumber(c)); }
    bool isComboEditable(int c) const;
    bool isShown(const SettingCode &code) const;
    bool isEnabled(const SettingCode &code) const;
    bool isFrameShown(int frame) const;
    // The label (or caption) of a control as this edition shows it.
    QString caption(const SettingCode &code) const;
    QString text(const SettingCode &code) const;
    bool isChecked(const SettingCode &code) const;

    // Edits as the user makes them, with their reactions. An edit that
    // changes nothing does nothing.
    void setText(int t, const QString &text);
    void setText(Text t, const QString &text) { setText(storedNumber(t), text); }
    // An entry chosen from a combo box's list (or, for a box that accepts
    // typed text, any text confirmed as a choice). A drop-down list refuses
    // a text outside its list: false.
    bool selectCombo(int c, const QString &text);
    bool selectCombo(Combo c, const QString &text) { return selectCombo(storedNumber(c), text); }
    // Text typed into a combo box that accepts it: no flag, no reaction.
    bool typeCombo(int c, const QString &text);
    bool typeCombo(Combo c, const QString &text) { return typeCombo(storedNumber(c), text); }
    void setChecked(int k, bool checked);
    void setChecked(Check k, bool checked) { setChecked(storedNumber(k), checked); }
    // Selects option index of group 1..3 (O3 holds two groups: 0–1 and 2–3).
    void setOption(int group, int index);
    void setOption(Option button) { setOption(optionButton(button).group, optionButton(button).number); }

private:
    void applyLayoutDefaults();
    void loadLists();
    void applyStoredRow(const QString &kind, int number, const QString &value);
    bool assignCombo(int c, const QString &text);
    bool assignCombo(Combo c, const QString &text) { return assignCombo(storedNumber(c), text); }
    QStringList &listOf(Combo c) { return m_lists[size_t(c)]; }
    void setFlags(unsigned flags);
    void refillStationTypes();
    void fillSpecialityCode();

    AppState &m_state;
    SettingsValues m_values;
    SettingsRebuildFlags m_flags;
    std::array<QStringList, ComboCount> m_lists;
    SettingsMode m_mode = SettingsMode::Design;
    bool m_unifyFileType = false;
    bool m_loaded = false;
};

// Writes the item's settings rows anew: C0–C16 and T0–T29 when not empty,
// every K (1/0) and every option button (True/False). unifiedFileType, when
// not empty, becomes the 文件类型 of every item that has one. One
// transaction (a savepoint inside the caller's).
bool writeSettingsRows(Database &project, const QString &itemCode, const SettingsValues &values,
                       const QString &unifiedFileType, QString *error = nullptr);

// Adds typed companies (by 类别) and persons to the library's lists;
// 施工单位 becomes the default contractor.
bool saveSettingsLists(AppState &state, const SettingsValues &values, QString *error = nullptr);

// The exchange rate (T21 when it is a number) and both cable rules.
void applySettingsToState(AppState &state, const SettingsValues &values);

// "[" + 项目编号 + "]" + 单项工程名称 (its first line).
QString settingsItemName(const SettingsValues &values);

// The columns of bgset the table-settings grid may write.
const QStringList &tableSettingColumns();
// Writes one cell of the table-settings grid; a column outside
// tableSettingColumns() is refused.
bool editTableSetting(Database &project, int id, const QString &column, const QVariant &value,
                      QString *error = nullptr);
// The estimate window's table tool of a bgset row; empty for another id.
QString tableToolForSettingId(int id);

} // namespace Quadrel
