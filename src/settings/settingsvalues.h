#pragma once

#include <QString>

#include <array>

namespace Quadrel {

// The values of one unit item's settings as the settings dialog holds them,
// by their stored codes: C0–C16 (combo-box texts), T0–T29 (text boxes),
// K0–K41 (check boxes) and the option groups O1 (0 两级中转, 1 不需中转),
// O2 (0 新建工程, 1 改扩建工程) and O3 (0 长途直埋…, 1 长途架空…; 2 24芯以下,
// 3 24芯以上). The fee-row generation reads these, never the saved rows, so
// it sees what this OK is about to save.
struct SettingsValues
{
    std::array<QString, 17> c;
    std::array<QString, 30> t;
    std::array<bool, 42> k {};
    std::array<bool, 2> o1 {false, true};
    std::array<bool, 2> o2 {true, false};
    std::array<bool, 4> o3 {true, false, true, false};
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
