/*
 * Stands in for the program's dialogs in a test: a call is appended to calls_ and returns at once,
 * with an answer taken from the front of a queue that the test filled beforehand. Recording comes
 * first, so a dialog without a queued answer still shows up in calls(). Answers are used up in the
 * order they were queued; the title and text play no part in which one is taken.
 */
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

bool ScriptedDialogs::question(QWidget*, const QString& title, const QString& text, Answer default_answer)
{
    calls_.append({QStringLiteral("question"), title, text, {}, default_answer});
    return answers_.isEmpty() ? false : answers_.dequeue();
}

int ScriptedDialogs::choice(QWidget*, const QString& title, const QString& text, const QStringList& answers,
                            int default_answer, int escape_answer)
{
    Call call{QStringLiteral("choice"), title, text, {}};
    call.answers = answers;
    call.default_choice = default_answer;
    call.escape_choice = escape_answer;
    calls_.append(call);
    // Without a queued answer this acts like a user who presses Escape; a queued index is handed
    // back as it stands.
    return choices_.isEmpty() ? escape_answer : choices_.dequeue();
}

QString ScriptedDialogs::open_file(QWidget*, const QString& title, const QString& start_dir,
                                   const FileFilters& filters)
{
    calls_.append({QStringLiteral("open_file"), title, start_dir, filters});
    return files_.isEmpty() ? QString() : files_.dequeue();
}

QString ScriptedDialogs::save_file(QWidget*, const QString& title, const QString& start_path,
                                   const FileFilters& filters)
{
    calls_.append({QStringLiteral("save_file"), title, start_path, filters});
    return files_.isEmpty() ? QString() : files_.dequeue();
}

QString ScriptedDialogs::choose_folder(QWidget*, const QString& title, const QString& start_dir)
{
    calls_.append({QStringLiteral("choose_folder"), title, start_dir, {}});
    return folders_.isEmpty() ? QString() : folders_.dequeue();
}

bool ScriptedDialogs::written_file(QWidget*, const QString& title, const QString& text)
{
    // Stored under the kind "information", so a test that counts informations counts this one too;
    // offers_folder tells them apart.
    Call call{QStringLiteral("information"), title, text, {}};
    call.offers_folder = true;
    calls_.append(call);
    return open_folder_answers_.isEmpty() ? false : open_folder_answers_.dequeue();
}

QStringList ScriptedDialogs::open_files(QWidget*, const QString& title, const QString& start_dir,
                                        const FileFilters& filters)
{
    Call call{QStringLiteral("open_file"), title, start_dir, filters};
    call.several_files = true;
    calls_.append(call);
    // A queued list goes first, even an empty one; files_ is touched only when no list waits. With
    // the list (a, b) and the file c queued, the first call gives a and b, the next one c.
    if (!file_lists_.isEmpty())
        return file_lists_.dequeue();
    // A single file chosen as the next file dialog's answer.
    const QString one = files_.isEmpty() ? QString() : files_.dequeue();
    // An empty path has to become an empty list: a list holding one empty string would look like a
    // chosen file.
    return one.isEmpty() ? QStringList() : QStringList{one};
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
