#include "support/scripted_dialogs.h"

namespace fvm::test {

void ScriptedDialogs::information(QWidget*, const QString& title, const QString& text)
{
    calls_.append({QStringLiteral("information"), title, text, {}});
}

void ScriptedDialogs::warning(QWidget*, const QString& title, const QString& text)
{
    calls_.append({QStringLiteral("warning"), title, text, {}});
}

void ScriptedDialogs::error(QWidget*, const QString& title, const QString& text)
{
    calls_.append({QStringLiteral("error"), title, text, {}});
}

bool ScriptedDialogs::question(QWidget*, const QString& title, const QString& text)
{
    calls_.append({QStringLiteral("question"), title, text, {}});
    return answers_.isEmpty() ? false : answers_.dequeue();
}

QString ScriptedDialogs::open_file(QWidget*, const QString& title, const QString& start_dir,
                                   const FileFilters& filters)
{
    calls_.append({QStringLiteral("open_file"), title, start_dir, filters});
    return files_.isEmpty() ? QString() : files_.dequeue();
}

QList<ScriptedDialogs::Call> ScriptedDialogs::calls(const QString& kind) const
{
    QList<Call> result;
    for (const Call& c : calls_)
        if (c.kind == kind)
            result.append(c);
    return result;
}

}  // namespace fvm::test
