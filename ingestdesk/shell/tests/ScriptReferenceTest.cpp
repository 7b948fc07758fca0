// The scripting reference in docs/scripting.md is the text generated from
// the command table: the test fails when they differ (a command added,
// changed or removed without the documentation following) and leaves the
// generated text in its output folder to be copied over.
#include "ingestdesk/shell/script/ScriptCommandReference.h"
#include "ingestdesk/shell/script/ScriptCommandTable.h"

#include <QFile>

#include <gtest/gtest.h>

TEST(ScriptReferenceTest, DocsMatchTheCommandTable)
{
    const QString generated = scriptCommandReference();
    const QString written = QStringLiteral(ZAV_TEST_OUT "/scripting.md");
    QFile out(written);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(generated.toUtf8());
    out.close();
    QFile docs(QStringLiteral(ZAV_TEST_DIR "/../../../docs/scripting.md"));
    ASSERT_TRUE(docs.open(QIODevice::ReadOnly)) << "docs/scripting.md is missing: copy " << written.toStdString();
    EXPECT_TRUE(QString::fromUtf8(docs.readAll()) == generated)
        << "docs/scripting.md differs from the command table: copy " << written.toStdString() << " over it";
}

TEST(ScriptReferenceTest, EveryCommandHasItsReference)
{
    int count = 0;
    const ScriptCommand *rows = scriptCommandTable(&count);
    const QString reference = scriptCommandReference();
    for (int i = 0; i < count; ++i) {
        const ScriptCommand &row = rows[i];
        SCOPED_TRACE(std::string(row.target) + "/" + row.command);
        for (const char *text : {row.argumentText, row.effect, row.answer, row.errors})
            EXPECT_TRUE(text && *text);
        const QString command = qstrcmp(row.command, "*") == 0 ? QStringLiteral("<any>") : QLatin1String(row.command);
        EXPECT_TRUE(reference.contains(QStringLiteral("| `/%1/%2").arg(QLatin1String(row.target), command)));
        // A command that changes something says what it changes.
        EXPECT_EQ(QByteArray(row.effect) == "-", !row.changesState);
    }
}
