#include <optional>

#include <QString>
#include <QStringList>

#include "FuzzTarget.h"
#include "platform/XdgAutostartEntry.h"

namespace {

// A desktop entry's string value as a session reads it: \s \n \t \r \\ stand for their
// characters.
std::optional<QString> unescapeString(const QString& value)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != u'\\') {
            out += value[i];
            continue;
        }
        if (++i == value.size()) return std::nullopt;
        switch (value[i].unicode()) {
        case 's':
            out += u' ';
            break;
        case 'n':
            out += u'\n';
            break;
        case 't':
            out += u'\t';
            break;
        case 'r':
            out += u'\r';
            break;
        case '\\':
            out += u'\\';
            break;
        default:
            return std::nullopt;
        }
    }
    return out;
}

// The Exec key's arguments: split at spaces; a quoted argument keeps its spaces and takes \"
// \` \$ \\ as escapes; "%%" is a literal percent sign, any other field code is refused.
std::optional<QStringList> execArguments(const QString& exec)
{
    QStringList arguments;
    qsizetype i = 0;
    while (i < exec.size()) {
        if (exec[i] == u' ') {
            ++i;
            continue;
        }
        QString argument;
        if (exec[i] == u'"') {
            for (++i;; ++i) {
                if (i == exec.size()) return std::nullopt;
                const QChar c = exec[i];
                if (c == u'"') break;
                if (c == u'\\') {
                    if (++i == exec.size()) return std::nullopt;
                    if (!QStringLiteral("\"`$\\").contains(exec[i])) return std::nullopt;
                    argument += exec[i];
                    continue;
                }
                // Unescaped, these mean something to the shell rules of the key.
                if (c == u'`' || c == u'$') return std::nullopt;
                argument += c;
            }
            ++i;
            if (i < exec.size() && exec[i] != u' ') return std::nullopt;
        } else {
            while (i < exec.size() && exec[i] != u' ')
                argument += exec[i++];
        }
        arguments.append(argument);
    }
    for (QString& argument : arguments) {
        QString plain;
        for (qsizetype k = 0; k < argument.size(); ++k) {
            if (argument[k] != u'%') {
                plain += argument[k];
                continue;
            }
            if (k + 1 == argument.size() || argument[k + 1] != u'%') return std::nullopt;
            plain += u'%';
            ++k;
        }
        argument = plain;
    }
    return arguments;
}

} // namespace

// The autostart entry's Exec value: read back by the desktop entry rules, it is exactly one
// argument, the program's path; a path it cannot carry is refused.
QUILLMAR_FUZZ_TARGET(autostart)
{
    const QString path = QString::fromUtf8(input);
    const auto exec = platform::XdgAutostartEntry::execValue(path);
    bool control = false;
    for (const QChar c : path)
        control = control || c.category() == QChar::Other_Control;
    if (!exec) {
        FUZZ_EXPECT(path.isEmpty() || control, "a path without control characters is refused");
        return;
    }
    FUZZ_EXPECT(!control, "a path with a control character is accepted");
    for (const QChar c : *exec)
        FUZZ_EXPECT(
            c.category() != QChar::Other_Control, "the Exec value holds a control character");
    const auto value = unescapeString(*exec);
    FUZZ_EXPECT(value, "the Exec value is no valid string value");
    const auto arguments = execArguments(*value);
    FUZZ_EXPECT(arguments, "the Exec value does not split into arguments");
    FUZZ_EXPECT(arguments->size() == 1, "the Exec value is not exactly one argument");
    FUZZ_EXPECT(arguments->first() == path, "the argument is not the path");
}
