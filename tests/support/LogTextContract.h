#pragma once

// What every LogText must do, whatever keeps the text. A test program includes this once
// and instantiates LogTextContract with the implementations it links, for example:
//   INSTANTIATE_TEST_SUITE_P(View, LogTextContract, ::testing::Values(LogTextMaker{...}));

#include "datalog/LogLine.h"
#include "datalog/LogText.h"
#include "tests/support/QtPrinters.h"

#include <QStringList>
#include <QTime>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

struct LogTextSubject {
    std::shared_ptr<void> owner; // whatever holds the text, a widget perhaps
    LogText* log = nullptr;
    // Where an implementation has a caret, whether it sits at the end; true otherwise.
    std::function<bool()> caretAtEnd = [] { return true; };
};

struct LogTextMaker {
    const char* name;
    LogTextSubject (*make)();
};

inline void PrintTo(const LogTextMaker& maker, std::ostream* out) {
    *out << maker.name;
}

class LogTextContract : public ::testing::TestWithParam<LogTextMaker> {
protected:
    QStringList lines() const {
        QStringList seen;
        log.forEachLine([&](QStringView line) {
            seen << line.toString();
            return true;
        });
        return seen;
    }

    LogTextSubject subject = GetParam().make();
    LogText& log = *subject.log;
};

inline std::string LogTextMakerName(const ::testing::TestParamInfo<LogTextMaker>& info) {
    return info.param.name;
}

struct AppendCase {
    QString before;
    QString after;
};

TEST_P(LogTextContract, AppendKeepsAnUnterminatedLastLineOnItsOwnLine) {
    const AppendCase cases[] = {
        {"", "L\n"},           {"a\n", "a\nL\n"},
        {"a\n\n", "a\n\nL\n"}, {"operator note", "operator note\nL"},
        {"a\nb", "a\nb\nL"},
    };
    for (const auto& c : cases) {
        log.replaceText(c.before);
        const QString added = log.appendLine("L");
        EXPECT_EQ(log.wholeText(), c.after) << "before: " << c.before.toStdString();
        EXPECT_EQ(c.before + added, c.after) << "before: " << c.before.toStdString();
        EXPECT_TRUE(subject.caretAtEnd()) << "before: " << c.before.toStdString();
    }
}

TEST_P(LogTextContract, AppendsFollowAnOperatorLineOneLineEach) {
    log.replaceText("operator note");
    datalog::AppendLogLine(log, 535.0f, '.', QTime(9, 5, 7));
    datalog::AppendLogLine(log, -534.0f, '.', QTime(9, 5, 8));
    EXPECT_EQ(log.wholeText(), "operator note\n09:05:07,535.0\n09:05:08,-534.0");
    EXPECT_EQ(lines(), (QStringList{"operator note", "09:05:07,535.0", "09:05:08,-534.0"}));
}

TEST_P(LogTextContract, LogBuiltByAppendsEndsEveryLineWithABreak) {
    for (int second = 0; second < 3; ++second)
        datalog::AppendLogLine(log, 20.1f, '.', QTime(23, 59, 58).addSecs(second));
    EXPECT_EQ(log.wholeText(), "23:59:58,20.1\n23:59:59,20.1\n00:00:00,20.1\n");
}

struct LinesCase {
    QString text;
    QStringList lines;
};

TEST_P(LogTextContract, LinesAreCountedAtLineBreaks) {
    const QString wide(2000, 'w');
    const LinesCase cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"\n", {""}},
        {"a\n\n", {"a", ""}},
        {"a\nb", {"a", "b"}},
        {"a\n\nb", {"a", "", "b"}},
        {"d\u2028e\u2029f\ng", {"d\u2028e\u2029f", "g"}},
        {wide + "\nb", {wide, "b"}}, // wrapped on screen, one line
    };
    for (const auto& c : cases) {
        log.replaceText(c.text);
        EXPECT_EQ(lines(), c.lines) << "text: " << c.text.left(20).toStdString();
        EXPECT_EQ(log.wholeText(), c.text) << "text: " << c.text.left(20).toStdString();
        EXPECT_EQ(log.isEmpty(), c.text.isEmpty()) << "text: " << c.text.left(20).toStdString();
    }
}

TEST_P(LogTextContract, ForEachLineStopsWhenAsked) {
    log.replaceText("a\nb\nc\n");
    QStringList seen;
    log.forEachLine([&](QStringView line) {
        seen << line.toString();
        return line != u"b";
    });
    EXPECT_EQ(seen, (QStringList{"a", "b"}));
}

TEST_P(LogTextContract, ModifiedByAppendsUntilSavedOrReplaced) {
    EXPECT_FALSE(log.isModified());
    EXPECT_TRUE(log.isEmpty());
    log.appendLine("09:05:07,535.0");
    EXPECT_TRUE(log.isModified());
    EXPECT_FALSE(log.isEmpty());
    log.setModified(false);
    EXPECT_FALSE(log.isModified());
    log.appendLine("09:05:08,535.0");
    EXPECT_TRUE(log.isModified());

    log.replaceText("09:05:07,535.0\n");
    EXPECT_FALSE(log.isModified());
    log.replaceText(QString());
    EXPECT_TRUE(log.isEmpty());
}
