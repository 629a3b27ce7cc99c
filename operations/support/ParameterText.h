#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <string_view>

// The parameters of the shipped operations: one line of code page 936 text that holds any
// text a user may type and reads as that text wherever it can.
//
// A text is written as itself, except:
//   \  as \\        line feed as \n     carriage return as \r     tab as \t
//   any other control character, and any character that code page 936 cannot hold, as
//   \u{hex code point}, e.g. \u{1F600}
// A list of fields (a program and its arguments, a title and a message) is written as the
// fields separated by one space; a field that is empty or holds a space or a double quote is
// written inside double quotes, and a double quote inside a field as \".
//
// Decoding checks everything: a parameter that is not valid code page 936 or holds an unknown
// escape, an unfinished quote or a character out of place is refused with a message that says
// what is wrong, never guessed at.
namespace lunor::operations {

struct Decoded
{
    std::optional<QString> text;
    QString error; // why the parameter was refused, when text is empty
};

struct DecodedFields
{
    std::optional<QStringList> fields;
    QString error;
};

// Code page 936 <-> Unicode. fromGbk gives nothing for bytes that are not valid GBK.
std::optional<QString> fromGbk(std::string_view gbk);
std::string toGbk(const QString &text); // characters GBK lacks become '?'
bool representableInGbk(char32_t codePoint);

std::string encodeText(const QString &text);
Decoded decodeText(std::string_view parameter);

std::string encodeFields(const QStringList &fields);
DecodedFields decodeFields(std::string_view parameter);

// The same field syntax on text a user typed into a dialog (arguments of a program).
DecodedFields splitFields(const QString &typed);
QString joinFields(const QStringList &fields);

} // namespace lunor::operations
