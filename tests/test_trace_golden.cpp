// Every dot of every frame, byte for byte: lumitra-render's trace of a table
// of cases (tests/traces/cases.txt: layouts, hour styles, spins, colours,
// sizes, out-of-range values) against the traces kept beside it. A change
// that moves, resizes or recolours one dot, or reorders two, fails here.
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStringList>
#include <gtest/gtest.h>

namespace {

QByteArray ReadFile(const QString &Path)
{
    QFile F(Path);
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}

TEST(TraceGolden, EveryCaseDrawsTheKeptDots)
{
    const QString Folder = QStringLiteral(LUMITRA_TRACES_DIR);
    const QList<QByteArray> Lines = ReadFile(Folder + QStringLiteral("/cases.txt")).split('\n');
    int Cases = 0;
    for (const QByteArray &Line : Lines) {
        if (Line.isEmpty() || Line.startsWith('#'))
            continue;
        QStringList Args = QString::fromUtf8(Line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString Name = Args.takeFirst();
        SCOPED_TRACE(Name.toStdString());
        ++Cases;
        QProcess Render;
        Render.start(QStringLiteral(LUMITRA_RENDER_PATH), Args << QStringLiteral("--trace"));
        ASSERT_TRUE(Render.waitForFinished(60000));
        EXPECT_EQ(Render.exitCode(), 0) << Render.readAllStandardError().toStdString();
        const QByteArray Expected = ReadFile(Folder + QLatin1Char('/') + Name + QStringLiteral(".trace"));
        ASSERT_FALSE(Expected.isEmpty());
        const QList<QByteArray> Got = Render.readAllStandardOutput().split('\n');
        const QList<QByteArray> Want = Expected.split('\n');
        ASSERT_EQ(Got.size(), Want.size());
        for (qsizetype I = 0; I < Want.size(); ++I)
            ASSERT_EQ(Got[I].toStdString(), Want[I].toStdString()) << "line " << I + 1;
    }
    EXPECT_GT(Cases, 0);
}

} // namespace
