// lumitra-demo end to end: where the display platform cannot start, the demo
// says so and writes a picture of the clock instead of ending in Qt's fatal
// error; where it starts, it shows the window.
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <gtest/gtest.h>

namespace {

// Collects one finished demo run: its exit code and everything it printed on standard output and
// standard error.
struct TRun
{
    // Stays -1 when the process did not exit normally (crashed or killed), so a crash can never
    // pass a check for status 0.
    int Status = -1;
    QString Out;
    QString Err;
};

// Starts from the test's own environment, then adds each "NAME=value" setting in Env; only the
// first '=' splits, so a value may itself contain '='.
TRun Demo(const QStringList &Args, const QStringList &Env)
{
    QProcessEnvironment E = QProcessEnvironment::systemEnvironment();
    // Clearing these makes every case start from no display, whatever display the machine running
    // the tests has.
    for (const char *Name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        E.remove(QLatin1String(Name));
    for (const QString &Setting : Env)
        E.insert(Setting.section(QLatin1Char('='), 0, 0), Setting.section(QLatin1Char('='), 1));
    QProcess Process;
    Process.setProcessEnvironment(E);
    Process.start(QStringLiteral(LUMITRA_DEMO_PATH), Args);
    // Sixty seconds bounds a hung demo; a timeout fails the test, and the status check below then
    // fails too.
    EXPECT_TRUE(Process.waitForFinished(60000));
    TRun R;
    R.Status = Process.exitStatus() == QProcess::NormalExit ? Process.exitCode() : -1;
    R.Out = QString::fromLocal8Bit(Process.readAllStandardOutput());
    R.Err = QString::fromLocal8Bit(Process.readAllStandardError());
    return R;
}

TEST(LumitraDemo, WritesAPictureWhenThereIsNoUsableDisplay)
{
    const QStringList Cases[] = {
        {},                                    // nothing names a display
        {"QT_QPA_PLATFORM=xcb"},               // X without a display
        {"QT_QPA_PLATFORM=nosuchplatform"},    // no such plugin
        {"QT_QPA_PLATFORM=xcb", "DISPLAY=:73"}, // a display with no server
        {"DISPLAY=:73"},                       // Qt's own choice
    };
    // If an X server really listens on display :73, the cases naming :73 would get a working
    // display, so they are skipped.
    const bool Display73 = QFile::exists(QStringLiteral("/tmp/.X11-unix/X73"));
    for (const QStringList &Env : Cases) {
        SCOPED_TRACE(Env.join(QLatin1Char(' ')).toStdString());
        if (Display73 && Env.join(QLatin1Char(' ')).contains(QLatin1String(":73")))
            continue;
        QTemporaryDir Dir;
        const QString Picture = Dir.filePath(QStringLiteral("clock.png"));
        const TRun R = Demo({"--output", Picture, "--quit-after", "1"}, Env);
        ASSERT_EQ(R.Status, 0) << R.Err.toStdString();
        EXPECT_TRUE(R.Err.contains(QLatin1String("writing a picture of the clock instead"))) << R.Err.toStdString();
        EXPECT_FALSE(R.Err.contains(QLatin1String("failed to start"))) << R.Err.toStdString();
        EXPECT_EQ(QImage(Picture).size(), QSize(256, 256));
    }
}

TEST(LumitraDemo, PictureThatCannotBeWrittenIsAnError)
{
    QTemporaryDir Dir;
    const QString Picture = Dir.filePath(QStringLiteral("no/such/folder/clock.png"));
    // The folders in the path do not exist, so writing fails: exit status 1, and no "wrote"
    // message.
    const TRun R = Demo({"--output", Picture}, {"QT_QPA_PLATFORM=nosuchplatform"});
    EXPECT_EQ(R.Status, 1);
    EXPECT_TRUE(R.Err.contains(QLatin1String("cannot write"))) << R.Err.toStdString();
    EXPECT_FALSE(R.Err.contains(QLatin1String("wrote"))) << R.Err.toStdString();
}

TEST(LumitraDemo, ShowsTheWindowWhereThePlatformStarts)
{
    QTemporaryDir Dir;
    const QString Picture = Dir.filePath(QStringLiteral("clock.png"));
    // The offscreen platform starts without any display, so the demo shows its window and writes
    // no picture.
    const TRun R = Demo({"--output", Picture, "--quit-after", "1"}, {"QT_QPA_PLATFORM=offscreen"});
    ASSERT_EQ(R.Status, 0) << R.Err.toStdString();
    EXPECT_TRUE(R.Out.contains(QLatin1String("showing the clock on offscreen"))) << R.Out.toStdString();
    EXPECT_FALSE(QFile::exists(Picture));
}

} // namespace
