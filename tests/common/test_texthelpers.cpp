/*
 * Table-driven checks of UnitMultiplier, which returns a factor and trims the unit it is given in
 * place, of ValueOfKey on key=value|key=value text, and of the capped ReplaceNoCase.
 */
#include "common/texthelpers.h"

#include <gtest/gtest.h>

using namespace Quadrel;

namespace {

struct UnitCase
{
    const char *unit;
    double multiplier;
    const char *unitLeft;
};

// Leading digits become the factor and are stripped (12套 gives 12 and leaves 套), but a unit
// carrying its own factor keeps it and overrides the digits, so 10km gives 1000; KM is not
// recognised and gives 1.
const UnitCase unitCases[] = {
    {"100m", 100, "m"},
    {"10km", 1000, "km"},
    {"百米", 100, "百米"},
    {"2百米", 100, "百米"},
    {"千米条", 1000, "千米条"},
    {"百条", 100, "百条"},
    {"m", 1, "m"},
    {"km", 1000, "km"},
    {"KM", 1, "KM"},
    {"12套", 12, "套"},
    {"5", 5, ""},
    {"", 1, ""},
};

struct KeyCase
{
    const char *text;
    const char *key;
    const char *value;
};

// Keys match whole and case-sensitively, the first duplicate wins, a value keeps later '=' signs,
// and an absent key gives empty.
const KeyCase keyCases[] = {
    {"ab=1|b=2", "b", "2"},
    {"ab=1|b=2", "a", ""},
    {"ab=1|b=2", "ab", "1"},
    {"xb=1|b=2|b=3", "b", "2"},
    {"k=a=b|z=1", "k", "a=b"},
    {"x=1|y=", "y", ""},
    {"K=1", "k", ""},
    {"路径=/tmp/a|名称=工程", "名称", "工程"},
    {"", "x", ""},
};

struct ReplaceCase
{
    const char *text;
    const char *find;
    const char *replacement;
    const char *expected;
};

// Case is ignored and at most eight replacements are made: nine a's keep their last, a single a
// grows by one per pass to nine, and an empty find changes nothing.
const ReplaceCase replaceCases[] = {
    {"Hello hello HELLO", "hello", "x", "x x x"},
    {"[工程名称]报表", "[工程名称]", "测试", "测试报表"},
    {"aaaaaaaaa", "A", "b", "bbbbbbbba"},
    // Each search starts at the beginning, so the replacement is found again.
    {"a", "a", "aa", "aaaaaaaaa"},
    {"abc", "x", "y", "abc"},
    {"abc", "", "y", "abc"},
};

} // namespace

TEST(UnitMultiplier, Cases)
{
    for (const UnitCase &c : unitCases) {
        SCOPED_TRACE(c.unit);
        QString unit = QString::fromUtf8(c.unit);
        EXPECT_EQ(UnitMultiplier(unit), c.multiplier);
        EXPECT_EQ(unit.toStdString(), c.unitLeft);
    }
}

TEST(ValueOfKey, MatchesWholeKeysOnly)
{
    for (const KeyCase &c : keyCases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.key);
        EXPECT_EQ(ValueOfKey(QString::fromUtf8(c.text), QString::fromUtf8(c.key)).toStdString(), c.value);
    }
}

TEST(ReplaceNoCase, AtMostEightReplacements)
{
    for (const ReplaceCase &c : replaceCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReplaceNoCase(QString::fromUtf8(c.text), QString::fromUtf8(c.find),
                                QString::fromUtf8(c.replacement))
                      .toStdString(),
                  c.expected);
    }
}
