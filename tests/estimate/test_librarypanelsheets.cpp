// The library panel's chapter tree with the main window's progress bar, and
// the price sheets of the library folder among the material categories.
#include "estimate/librarybrowser.h"
#include "libraries/libraryschema.h"

#include <QPair>
#include <QVector>

#include <gtest/gtest.h>

using namespace Quadrel;

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

// Three desyb rows, one without a caption: the bar runs 0 … 3 over all of
// them in one pass and goes back to 0.
TEST(LibraryPanelProgress, ChapterTreeAdvancesTheBarOncePerRow)
{
    Database library;
    ASSERT_TRUE(library.openMemory());
    ASSERT_TRUE(createLibrarySchema(library));
    for (const char *caption : {"第一册", "", "第一章"})
        ASSERT_TRUE(library.exec(u("INSERT INTO desyb (内容, parent) VALUES (?, 1)"), {u(caption)}));
    QVector<QPair<int, int>> steps;
    const QVector<ChapterNode> nodes =
        loadChapterTree(library, nullptr, [&steps](int value, int maximum) { steps.append({value, maximum}); });
    EXPECT_EQ(nodes.size(), 2);
    EXPECT_EQ(steps, (QVector<QPair<int, int>> {{0, 3}, {1, 3}, {2, 3}, {3, 3}, {0, 3}}));
}
