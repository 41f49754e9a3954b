// The driver is one static object per loaded library, so each test runs in a
// process of its own: a run that selects several tests starts itself once per test.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QProcess>
#include <QtCore/QStringList>

#include <cstdio>

namespace {

QStringList selectedTests(const QString &program, const QString &filter)
{
    QProcess list;
    list.start(program, {QStringLiteral("--gtest_list_tests"), QStringLiteral("--gtest_filter=") + filter});
    list.waitForFinished(-1);
    QStringList names;
    QString suite;
    for (const QString &line : QString::fromLocal8Bit(list.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (line.trimmed().isEmpty())
            continue;
        const QString name = line.trimmed().section(QLatin1Char(' '), 0, 0);
        if (!line.startsWith(QLatin1Char(' ')))
            suite = name;
        else
            names << suite + name;
    }
    return names;
}

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsSet("SNPX_TEST_CHILD") || GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();

    QCoreApplication app(argc, argv);
    const QString program = QCoreApplication::applicationFilePath();
    const QStringList tests = selectedTests(program, QString::fromStdString(GTEST_FLAG_GET(filter)));
    if (tests.size() <= 1) {
        qputenv("SNPX_TEST_CHILD", "1");
        return RUN_ALL_TESTS();
    }

    int passed = 0;
    QStringList failed;
    for (const QString &test : tests) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SNPX_TEST_CHILD"), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(program, {QStringLiteral("--gtest_filter=") + test});
        child.waitForFinished(-1);
        if (child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0)
            ++passed;
        else
            failed << test;
    }
    for (const QString &test : failed)
        std::printf("FAILED: %s\n", qPrintable(test));
    std::printf("%d passed, %d failed\n", passed, int(failed.size()));
    return failed.isEmpty() ? 0 : 1;
}
