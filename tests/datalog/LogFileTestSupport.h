#pragma once

#include "tests/support/FileBytes.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include <sys/mount.h>

// Log files in a temporary folder of their own.
class LogFileTest : public ::testing::Test {
protected:
    QString pathOf(const QString& name) const { return dir.filePath(name); }

    // Hidden entries too: a temporary file left behind may be one.
    static QStringList entriesOf(const QString& folder) {
        return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System |
                                      QDir::Hidden);
    }

    QTemporaryDir dir;
};

template <typename Action> std::string errorOf(Action action) {
    try {
        action();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "<no error>";
}

// `folder` is a tmpfs of 64 KiB, which a log fills soon.
class FullDiskTest : public LogFileTest {
protected:
    static constexpr qint64 kDiskSize = 64 * 1024;

    void SetUp() override {
        folder = pathOf("small");
        ASSERT_TRUE(QDir().mkpath(folder));
        if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=64k") != 0)
            GTEST_SKIP() << "cannot mount a small tmpfs here";
        mounted = true;
    }
    void TearDown() override {
        if (mounted) ::umount(QFile::encodeName(folder).constData());
    }

    QString folder;
    bool mounted = false;
};
