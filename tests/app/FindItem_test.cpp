// "Edit > Find item...": the box filters the item list as one types, Enter selects the first item
// found through the list's own click path (the item is decoded and shown), Esc closes it and
// shows every item again; the list's own type-ahead still works.
#include "ExtrasTest.h"

#include "EditMenu.h"
#include "FindBox.h"

#include <QAction>
#include <QLineEdit>
#include <QTest>

#include <vector>

namespace {

class FindItemTest : public ExtrasTest {
public:
    FindBox& open_box() {
        QTest::keySequence(form.get(), QKeySequence(Qt::CTRL | Qt::Key_F));
        return extras().find_box();
    }
    std::vector<int> shown_rows() const {
        std::vector<int> rows;
        for (int row = 0; row < form->LBfsu->count(); ++row)
            if (!form->LBfsu->isRowHidden(row)) rows.push_back(row);
        return rows;
    }
};

TEST_F(FindItemTest, TypingFiltersTheListAndEnterSelectsTheFirstItemFound) {
    struct Typed {
        const char* text;
        std::vector<int> rows;
        int selected; // after Enter
    };
    // TANK_, ODD__, LATE_, ONE__
    for (const Typed& t : std::vector<Typed>{
             {"o", {1, 3}, 1}, {"nE", {3}, 3}, {"#3", {2}, 2}, {"#9", {}, 0}, {"A", {0, 2}, 0}}) {
        SCOPED_TRACE(t.text);
        launch();
        select(1);
        select(0);
        FindBox& box = open_box();
        ASSERT_TRUE(box.isVisible());
        ASSERT_TRUE(box.field()->hasFocus() || QApplication::focusWidget() == nullptr);
        QTest::keyClicks(box.field(), QString::fromLatin1(t.text));
        EXPECT_EQ(shown_rows(), t.rows);
        QTest::keyClick(box.field(), Qt::Key_Return);
        EXPECT_FALSE(box.isVisible());
        EXPECT_EQ(shown_rows(), (std::vector<int>{0, 1, 2, 3}));
        EXPECT_EQ(form->LBfsu->currentRow(), t.selected);
        // Selected as a click selects: decoded, with its number and its first image shown.
        EXPECT_EQ(panel(1), QStringLiteral("#%1").arg(t.selected + 1));
        EXPECT_EQ(
            panel(3),
            QStringLiteral("%1 images").arg(extras_image_names(ExtrasItem(t.selected)).size()));
        EXPECT_TRUE(shows(0));
        form.reset();
    }
}

TEST_F(FindItemTest, EscClosesTheBoxChangingNothingAndTypeAheadStillWorks) {
    launch();
    select(2);
    FindBox& box = open_box();
    QTest::keyClicks(box.field(), QStringLiteral("one"));
    QTest::keyClick(box.field(), Qt::Key_Escape);
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(shown_rows(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(form->LBfsu->currentRow(), 2);
    EXPECT_EQ(panel(1), QStringLiteral("#3"));

    QTest::keyClicks(form->LBfsu, QStringLiteral("o")); // the next name from LATE_ on: ONE__
    EXPECT_EQ(form->LBfsu->currentRow(), 3);
    EXPECT_EQ(panel(1), QStringLiteral("#4"));
}

} // namespace
