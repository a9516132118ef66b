// Qt's standard buttons in the window's language: a question box's buttons read as Qt's own
// translation file gives them.

#include "app/QtTranslation.h"
#include "tests/support/TestApplication.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

TEST(QtTranslation, AQuestionBoxsButtonsReadAsQtsTranslationGivesThem) {
    TestApplication<QApplication>();
    QTranslator translator;
    ASSERT_TRUE(LoadQtTranslation(translator)) << "qtbase_zh_CN.qm not found";
    QApplication::installTranslator(&translator);

    QMessageBox box(QMessageBox::Question, QStringLiteral("标题"), QStringLiteral("问题"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    const struct {
        QMessageBox::StandardButton button;
        const char* english;
    } buttons[] = {
        {QMessageBox::Yes, "&Yes"}, {QMessageBox::No, "&No"}, {QMessageBox::Cancel, "Cancel"}};
    for (const auto& b : buttons) {
        const QString translated = translator.translate("QPlatformTheme", b.english);
        EXPECT_FALSE(translated.isEmpty()) << b.english;
        EXPECT_EQ(box.button(b.button)->text(), translated) << b.english;
    }
    // What the file says, so that a file with other words would be noticed.
    EXPECT_TRUE(box.button(QMessageBox::Yes)->text().startsWith(QStringLiteral("是")));
    EXPECT_TRUE(box.button(QMessageBox::No)->text().startsWith(QStringLiteral("否")));
    EXPECT_TRUE(box.button(QMessageBox::Cancel)->text().startsWith(QStringLiteral("取消")));
    QApplication::removeTranslator(&translator);
}
