// `snpx poll CONFIG --log`: a line for each value that changed since the
// link's last cycle, never one for a value that stayed, in CSV or JSON lines.
#include "valuechangelog.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

// Feeds a ValueChangeLog with links built in memory and compares the resulting file byte for byte.
// linkOf() supplies the variables and texts() one list of values per variable in the same order;
// update() takes both with a time stamp that is plain text here, so the expected lines are fixed.
// The form of a single line is checked apart from the file through formatValueChange(). The last
// two tests cover a log whose writes fail and one that cannot be created.
VariableConfig variable(const char *name, int count, const char *unit = "")
{
    VariableConfig v;
    v.name = QLatin1String(name);
    v.count = count;
    v.unit = QLatin1String(unit);
    return v;
}

LinkConfig linkOf(const char *name)
{
    LinkConfig link;
    link.name = QLatin1String(name);
    // One single value with a unit and one array of three without. The texts passed to update()
    // must have the same shape: a list of one, then a list of three.
    link.variables = {variable("speed", 1, "rpm"), variable("alarms", 3)};
    return link;
}

// Per variable, its values' texts.
QVector<QStringList> texts(std::initializer_list<std::initializer_list<const char *>> perVariable)
{
    QVector<QStringList> out;
    for (const auto &values : perVariable) {
        QStringList list;
        for (const char *v : values)
            list << QLatin1String(v);
        out.append(list);
    }
    return out;
}

QString readAll(const QString &path)
{
    // A file that cannot be opened reads as empty text, which then fails the comparison with the
    // expected lines.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

TEST(ValueChangeLog, ALinePerChangedValueAndNoneForOneThatStayed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("changes.csv"));
    {
        // The inner scope ends the log's life before the file is read back.
        ValueChangeLog log;
        QString error;
        ASSERT_TRUE(log.open(path, LogFormat::Csv, &error)) << error.toStdString();
        const LinkConfig press = linkOf("press");
        const LinkConfig oven = linkOf("oven");
        // Nothing is known of this link yet, so every value counts as changed: 1 for speed and 3
        // for alarms make four lines.
        EXPECT_TRUE(log.update(press, texts({{"1500"}, {"false", "true", "false"}}), QStringLiteral("t1")));
        // Only the middle alarm differs from t1, so one line is written and not the whole array.
        EXPECT_TRUE(log.update(press, texts({{"1500"}, {"false", "false", "false"}}), QStringLiteral("t2")));
        // Nothing differs from t2, so t3 appears nowhere in the file; update() still returns true,
        // since writing nothing is no failure.
        EXPECT_TRUE(log.update(press, texts({{"1500"}, {"false", "false", "false"}}), QStringLiteral("t3")));
        // Another link's variables of the same names are its own: all new to the log.
        EXPECT_TRUE(log.update(oven, texts({{"1500"}, {"false", "false", "false"}}), QStringLiteral("t4")));
        // The oven's update in between must not disturb what is remembered for the press: one line
        // for speed, not four.
        EXPECT_TRUE(log.update(press, texts({{"1499"}, {"false", "false", "false"}}), QStringLiteral("t5")));
        EXPECT_TRUE(log.writeError().isEmpty());
    }
    // The header comes once, whatever the number of links. An array's values carry an index from 0
    // while a single value has the bare name, and a missing unit leaves its field empty after the
    // last comma.
    EXPECT_EQ(readAll(path), QStringLiteral("time,link,name,value,unit\n"
                                            "t1,press,speed,1500,rpm\n"
                                            "t1,press,alarms[0],false,\n"
                                            "t1,press,alarms[1],true,\n"
                                            "t1,press,alarms[2],false,\n"
                                            "t2,press,alarms[1],false,\n"
                                            "t4,oven,speed,1500,rpm\n"
                                            "t4,oven,alarms[0],false,\n"
                                            "t4,oven,alarms[1],false,\n"
                                            "t4,oven,alarms[2],false,\n"
                                            "t5,press,speed,1499,rpm\n"));
}

TEST(ValueChangeLog, FieldsAndValuesInTheirForms)
{
    struct Case {
        LogFormat format;
        const char *name, *value, *unit, *line;
    };
    // In CSV, a comma or a quote in a field puts the field in quotes, and inner quotes are
    // doubled. In JSON, numbers and booleans stand bare, but nan and inf become strings because
    // JSON has no such numbers, and an empty unit drops its key. The expected lines have no
    // newline at the end.
    const Case cases[] = {
        {LogFormat::Csv, "speed", "12.5", "m/s", "t,press,speed,12.5,m/s"},
        {LogFormat::Csv, "speed", "7", "rpm, at the shaft", "t,press,speed,7,\"rpm, at the shaft\""},
        {LogFormat::Csv, "speed", "7", "the \"big\" one", "t,press,speed,7,\"the \"\"big\"\" one\""},
        {LogFormat::Json, "speed", "12.5", "rpm", R"({"link":"press","name":"speed","time":"t","unit":"rpm","value":12.5})"},
        {LogFormat::Json, "on", "true", "", R"({"link":"press","name":"on","time":"t","value":true})"},
        {LogFormat::Json, "ratio", "nan", "", R"({"link":"press","name":"ratio","time":"t","value":"nan"})"},
        {LogFormat::Json, "ratio", "inf", "", R"({"link":"press","name":"ratio","time":"t","value":"inf"})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(formatValueChange(c.format, QStringLiteral("t"), QStringLiteral("press"), QLatin1String(c.name),
                                    QLatin1String(c.value), QString::fromUtf8(c.unit)),
                  QByteArray(c.line));
    }
}

TEST(ValueChangeLog, AFullDiskIsSaidAndNothingMoreIsWritten)
{
    // On Linux this device can be opened, but each write to it fails as if the disk were full.
    if (!QFile::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full";
    for (const LogFormat format : {LogFormat::Csv, LogFormat::Json}) {
        ValueChangeLog log;
        QString error;
        // Opening succeeds in both formats, although a CSV log has a header; the failure is
        // reported by the first update().
        ASSERT_TRUE(log.open(QStringLiteral("/dev/full"), format, &error)) << error.toStdString();
        EXPECT_FALSE(log.update(linkOf("press"), texts({{"1"}, {"true", "true", "true"}}), QStringLiteral("t")));
        // Only the fixed part is compared; the reason after the colon is the system's text.
        EXPECT_TRUE(log.writeError().startsWith(QStringLiteral("cannot write the log '/dev/full': "))) << log.writeError().toStdString();
        // The speed changed again, so there is a line to write, and the log still answers false
        // after its first failure.
        EXPECT_FALSE(log.update(linkOf("press"), texts({{"2"}, {"true", "true", "true"}}), QStringLiteral("t")));
    }
}

TEST(ValueChangeLog, AFileThatCannotBeMadeIsRefusedWithTheReason)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ValueChangeLog log;
    QString error;
    // The temporary folder is new and has no "no/such" in it, and open() does not create missing
    // parents.
    const QString path = dir.filePath(QStringLiteral("no/such/folder.csv"));
    EXPECT_FALSE(log.open(path, LogFormat::Csv, &error));
    EXPECT_TRUE(error.contains(path)) << error.toStdString();
    EXPECT_FALSE(log.isOpen());
}
