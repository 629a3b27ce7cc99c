#include "ParameterText.h"

#include <cerrno>
#include <iconv.h>

namespace lunor::operations {
namespace {

// One iconv conversion, freed on every path.
class Converter
{
public:
    // iconv_open returns (iconv_t)-1 on failure; valid() checks for it, and convert then returns
    // nothing.
    Converter(const char *to, const char *from)
        : m_cd(iconv_open(to, from))
    { }
    ~Converter()
    {
        if (valid())
            iconv_close(m_cd);
    }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // The whole input converted, or nothing at the first sequence that does not convert.
    std::optional<std::string> convert(std::string_view input)
    {
        if (!valid())
            return std::nullopt;
        // Resets the descriptor's shift state so that a previous conversion cannot affect this
        // one.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        std::string output;
        char *in = const_cast<char *>(input.data());
        std::size_t inLeft = input.size();
        char buffer[512];
        while (inLeft > 0) {
            char *out = buffer;
            std::size_t outLeft = sizeof buffer;
            const std::size_t result = iconv(m_cd, &in, &inLeft, &out, &outLeft);
            output.append(buffer, static_cast<std::size_t>(out - buffer));
            // E2BIG only means the 512-byte buffer filled; its bytes are already appended and the
            // loop goes on with the rest, while any other error, such as an invalid or truncated
            // sequence, fails the whole conversion.
            if (result == static_cast<std::size_t>(-1) && errno != E2BIG)
                return std::nullopt;
        }
        return output;
    }

private:
    iconv_t m_cd;
};

// Upper-case hexadecimal without leading zeros: U+0007 gives "7".
QString hex(char32_t codePoint)
{
    return QString::number(static_cast<uint>(codePoint), 16).toUpper();
}

// The text with every character that needs it escaped; the result holds only characters that
// code page 936 can hold, and none of them a control character.
QString escaped(const QString &text, bool inField)
{
    QString out;
    for (const char32_t c : text.toUcs4()) {
        switch (c) {
        case U'\\':
            out += u"\\\\";
            continue;
        case U'\n':
            out += u"\\n";
            continue;
        case U'\r':
            out += u"\\r";
            continue;
        case U'\t':
            out += u"\\t";
            continue;
        case U'"':
            // Inside a field a quote must be escaped to tell it from the closing quote; a plain
            // text keeps it as it is.
            out += inField ? u"\\\"" : u"\"";
            continue;
        default:
            break;
        }
        if (c < 0x20 || c == 0x7F || !representableInGbk(c))
            out += QString::fromUtf16(u"\\u{") + hex(c) + u'}';
        else
            out += QString::fromUcs4(&c, 1);
    }
    return out;
}

// Reads one escape after a backslash at `position`; advances past it. Returns nothing and sets
// the error for an escape the format does not know.
std::optional<QString> readEscape(const QString &text, qsizetype &position, QString &error)
{
    if (position + 1 >= text.size()) {
        error = QString::fromUtf16(u"末尾多了一个反斜杠“\\”");
        return std::nullopt;
    }
    const QChar next = text[position + 1];
    position += 2;
    switch (next.unicode()) {
    case u'\\':
        return QString(u'\\');
    case u'n':
        return QString(u'\n');
    case u'r':
        return QString(u'\r');
    case u't':
        return QString(u'\t');
    case u'"':
        return QString(u'"');
    case u'u': {
        const qsizetype close = text.indexOf(u'}', position);
        if (position >= text.size() || text[position] != u'{' || close < 0
            || close - position > 7) {
            error = QString::fromUtf16(u"“\\u”后面应是 {十六进制编码}");
            return std::nullopt;
        }
        bool ok = false;
        const uint code = text.mid(position + 1, close - position - 1).toUInt(&ok, 16);
        // Surrogates are refused because a code point must stand for one whole character.
        if (!ok || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            error = QString::fromUtf16(u"“\\u{…}”里不是有效的字符编码");
            return std::nullopt;
        }
        position = close + 1;
        const auto codePoint = static_cast<char32_t>(code);
        return QString::fromUcs4(&codePoint, 1);
    }
    default:
        error = QString::fromUtf16(u"不认识的转义“\\") + next + u'”';
        return std::nullopt;
    }
}

// Appends the character at `position`, or the escape that starts there, to `out` and advances
// past it; false with the error for an escape the format does not know.
bool takeCharacter(const QString &text, qsizetype &position, QString &out, QString &error)
{
    if (text[position] != u'\\') {
        out += text[position++];
        return true;
    }
    const auto part = readEscape(text, position, error);
    if (part)
        out += *part;
    return part.has_value();
}

std::optional<QString> decodedGbk(std::string_view parameter, QString &error)
{
    std::optional<QString> text = fromGbk(parameter);
    if (!text)
        error = QString::fromUtf16(u"参数不是有效的 GBK 文字");
    return text;
}

DecodedFields parseFields(const QString &text)
{
    QStringList fields;
    QString error;
    qsizetype position = 0;
    const qsizetype size = text.size();
    while (true) {
        // Only plain spaces separate fields, and a run of them counts as one; a text of spaces
        // only gives no fields.
        while (position < size && text[position] == u' ')
            ++position;
        if (position >= size)
            break;
        QString field;
        // A quoted field may be empty or hold spaces: "my file.txt" -x gives the fields my
        // file.txt and -x; a quote inside it must be written as \".
        if (text[position] == u'"') {
            ++position;
            bool closed = false;
            while (position < size) {
                const QChar c = text[position];
                if (c == u'"') {
                    ++position;
                    closed = true;
                    break;
                }
                if (!takeCharacter(text, position, field, error))
                    return { std::nullopt, error };
            }
            if (!closed)
                return { std::nullopt, QString::fromUtf16(u"引号没有成对") };
            // Text glued to a closing quote, as in "a"b, is rejected.
            if (position < size && text[position] != u' ')
                return { std::nullopt, QString::fromUtf16(u"右引号后面应是空格") };
        } else {
            while (position < size && text[position] != u' ') {
                // A bare quote inside an unquoted field, as in a"b, is refused; an escaped one is
                // consumed by takeCharacter together with its backslash, so this check never sees
                // it.
                if (text[position] == u'"')
                    return { std::nullopt, QString::fromUtf16(u"引号只能用在一项的开头和结尾") };
                if (!takeCharacter(text, position, field, error))
                    return { std::nullopt, error };
            }
        }
        fields.append(field);
    }
    return { fields, {} };
}

} // namespace

std::optional<QString> fromGbk(std::string_view gbk)
{
    Converter converter("UTF-8", "GBK");
    const auto utf8 = converter.convert(gbk);
    if (!utf8)
        return std::nullopt;
    return QString::fromUtf8(utf8->data(), static_cast<qsizetype>(utf8->size()));
}

std::string toGbk(const QString &text)
{
    Converter converter("GBK", "UTF-8");
    std::string out;
    for (const char32_t c : text.toUcs4()) {
        const QByteArray utf8 = QString::fromUcs4(&c, 1).toUtf8();
        const auto converted = converter.convert(std::string_view(utf8.data(), utf8.size()));
        // Characters are converted one at a time, so one that GBK cannot hold becomes a single
        // question mark instead of failing the whole text.
        out += converted ? *converted : std::string("?");
    }
    return out;
}

bool representableInGbk(char32_t codePoint)
{
    // ASCII is the same in GBK, so no converter is opened for it.
    if (codePoint < 0x80)
        return true;
    Converter converter("GBK", "UTF-8");
    const QByteArray utf8 = QString::fromUcs4(&codePoint, 1).toUtf8();
    const auto converted = converter.convert(std::string_view(utf8.data(), utf8.size()));
    // A converter that stands in a question mark has not kept the character.
    return converted && !converted->empty() && *converted != "?";
}

std::string encodeText(const QString &text)
{
    // Quotes stay unescaped here because decodeText has no fields to close; newlines, backslashes
    // and the other characters are still escaped.
    return toGbk(escaped(text, false));
}

Decoded decodeText(std::string_view parameter)
{
    QString error;
    const std::optional<QString> text = decodedGbk(parameter, error);
    if (!text)
        return { std::nullopt, error };
    QString out;
    qsizetype position = 0;
    while (position < text->size()) {
        if (!takeCharacter(*text, position, out, error))
            return { std::nullopt, error };
    }
    return { out, {} };
}

QString joinFields(const QStringList &fields)
{
    QStringList written;
    for (const QString &field : fields) {
        QString text = escaped(field, true);
        // Quoted where parseFields needs it: an empty field becomes "", echo hi becomes "echo hi",
        // and a"b becomes "a\"b".
        if (field.isEmpty() || field.contains(u' ') || field.contains(u'"'))
            text = u'"' + text + u'"';
        written.append(text);
    }
    return written.join(u' ');
}

std::string encodeFields(const QStringList &fields)
{
    return toGbk(joinFields(fields));
}

DecodedFields decodeFields(std::string_view parameter)
{
    QString error;
    const std::optional<QString> text = decodedGbk(parameter, error);
    if (!text)
        return { std::nullopt, error };
    return parseFields(*text);
}

DecodedFields splitFields(const QString &typed)
{
    // Typed arguments are already Qt text, so they skip the GBK step but follow the same quoting
    // and escape rules.
    return parseFields(typed);
}

} // namespace lunor::operations
