#pragma once
// Runs one test of this test program again in a child process started at a
// display scale (QT_SCALE_FACTOR), which a running QApplication cannot take
// on, and checks that it passed there. The child finds `marker` set in its
// environment and runs the test's own checks.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <cstdlib>

namespace testsupport {

// Whether this process is the child started by RunScaledChild.
inline bool IsScaledChild(const char* marker) { return std::getenv(marker) != nullptr; }

inline void RunScaledChild(const char* marker, const char* test, const char* scale = "2") {
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(marker, "1");
  env.insert("QT_SCALE_FACTOR", scale);
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(), {QString("--gtest_filter=") + test});
  ASSERT_TRUE(child.waitForFinished(120000));
  const QString output = QString::fromUtf8(child.readAll());
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
  EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

}  // namespace testsupport
