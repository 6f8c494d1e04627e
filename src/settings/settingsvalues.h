#pragma once

#include "projectfiles/settingcodes.h"

#include <QString>

#include <array>

namespace Quadrel {

// The values of one unit item's settings as the settings dialog holds them,
// by their stored codes (projectfiles/settingcodes.h): c by Combo, t by
// Text, k by Check, and the option groups O1–O3. The fee-row generation
// reads these, never the saved rows, so it sees what this OK is about to
// save. The arrays stay indexable by number for the code that walks every
// control (the dialog, the writer); everything else reads a setting by name.
struct SettingsValues
{
    std::array<QString, ComboCount> c;
    std::array<QString, TextCount> t;
    std::array<bool, CheckCount> k {};
    std::array<bool, 2> o1 {false, true};
    std::array<bool, 2> o2 {true, false};
    std::array<bool, 4> o3 {true, false, true, false};

    const QString &combo(Combo code) const { return c[size_t(code)]; }
    QString &combo(Combo code) { return c[size_t(code)]; }
    const QString &text(Text code) const { return t[size_t(code)]; }
    QString &text(Text code) { return t[size_t(code)]; }
    bool check(Check code) const { return k[size_t(code)]; }
    bool &check(Check code) { return k[size_t(code)]; }
    bool option(Option button) const
    {
        const OptionButton b = optionButton(button);
        const size_t n = size_t(b.number);
        return b.group == 1 ? o1[n] : b.group == 2 ? o2[n] : o3[n];
    }
};

// What a change of a setting asks the OK to regenerate.
enum class RebuildFlag {
    Table1 = 0,         // 表一
    Table2 = 1,         // 表二
    Table3j = 2,        // structure rows of 表三甲
    Table3yb = 3,       // structure rows of 表三乙 and 表三丙
    MaterialFees = 4,   // the material fee settings (yfset)
    Table5j = 5,        // 表五甲
    ExchangeRate = 6,   // set, consulted by nothing
};

struct SettingsRebuildFlags
{
    std::array<bool, 7> flags {};

    bool operator[](RebuildFlag f) const { return flags[size_t(f)]; }
    bool &operator[](RebuildFlag f) { return flags[size_t(f)]; }
    // Flags 0 to 5: everything the OK regenerates.
    void setAllTables()
    {
        for (int i = 0; i <= 5; ++i)
            flags[size_t(i)] = true;
    }
    bool anyTable() const
    {
        for (int i = 0; i <= 5; ++i)
            if (flags[size_t(i)])
                return true;
        return false;
    }
};

// The settings compare some texts with "0" as texts, not as numbers
// (新增定员人数, 成建制普工, the discounts): "10" counts, "-5" and "" do not.
inline bool textAfterZero(const QString &text)
{
    return QString::compare(text, QStringLiteral("0")) > 0;
}

} // namespace Quadrel
