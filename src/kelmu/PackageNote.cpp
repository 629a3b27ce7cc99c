/*
 * Finds a file's version in ELF note bytes. packageNoteVersion walks the note records, each a
 * 12-byte header of name size, description size and type followed by the name and the description,
 * each padded to the alignment step. For the first record with owner "FDO" and the package type it
 * calls versionFromPackageJson. That function cuts the description at its first NUL, has
 * JsonReader pull out the top-level "version" string, and passes that string to normalizeVersion.
 * JsonReader's methods share one cursor into the text and call each other recursively.
 */
#include "kelmu/PackageNote.h"

#include "platform/BoundedReader.h"

#include <utility>

namespace lunor::kelmu {
namespace {

using platform::Decoder;

constexpr std::uint32_t PackageNoteType = 0xcafe1a7e;

// Rounds up to a multiple of `alignment`, which is 4 or 8 here: 13 with 4 gives 16.
std::uint64_t alignUp(std::uint64_t value, std::uint64_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

// Just enough JSON to find a top-level member: checks the syntax and skips every other value.
class JsonReader
{
public:
    explicit JsonReader(std::string_view text)
        : m_text(text)
    { }

    // Reads the document, which must be one object; `version` gets the first top-level
    // "version" member that is a string.
    bool readObject(std::optional<std::string> &version)
    {
        // Only this top-level call passes `version`; nested objects get nullptr, so a "version"
        // inside a nested object is never taken.
        if (!object(0, &version))
            return false;
        skipSpace();
        // Anything but whitespace after the object fails the whole document: "{} x" gives false.
        return m_position == m_text.size();
    }

private:
    // Caps the recursion between value and object, so deeply nested input fails instead of using
    // up the stack.
    static constexpr int MaxDepth = 64;

    bool atEnd() const { return m_position >= m_text.size(); }
    char peek() const { return m_text[m_position]; }

    void skipSpace()
    {
        while (!atEnd() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r'))
            ++m_position;
    }

    bool consume(char wanted)
    {
        skipSpace();
        if (atEnd() || peek() != wanted)
            return false;
        ++m_position;
        return true;
    }

    bool string(std::string &out)
    {
        if (!consume('"'))
            return false;
        while (!atEnd()) {
            const char c = m_text[m_position++];
            if (c == '"')
                return true;
            // JSON forbids raw control characters inside a string, so a tab or newline there
            // fails.
            if (static_cast<unsigned char>(c) < 0x20)
                return false;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (atEnd())
                return false;
            const char escaped = m_text[m_position++];
            switch (escaped) {
            case '"':
            case '\\':
            case '/':
                out += escaped;
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                // The position is at most the text size here, so this subtraction cannot wrap.
                if (m_text.size() - m_position < 4)
                    return false;
                unsigned code = 0;
                for (int i = 0; i < 4; ++i) {
                    const char h = m_text[m_position++];
                    const int digit = h >= '0' && h <= '9' ? h - '0'
                        : h >= 'a' && h <= 'f'             ? h - 'a' + 10
                        : h >= 'A' && h <= 'F'             ? h - 'A' + 10
                                                           : -1;
                    if (digit < 0)
                        return false;
                    code = code * 16 + static_cast<unsigned>(digit);
                }
                // Only ASCII matters for the member we look for; anything else is kept as a
                // character that no version or key contains.
                out += code < 0x80 ? static_cast<char>(code) : '?';
                break;
            }
            default:
                return false;
            }
        }
        return false;
    }

    bool word(std::string_view expected)
    {
        // substr stops at the end of the text, so a cut-short "tru" compares unequal and fails.
        if (m_text.substr(m_position, expected.size()) != expected)
            return false;
        m_position += expected.size();
        return true;
    }

    // Accepts any run of digits, signs, dots and e/E that holds a digit, so "1-2e" passes: a
    // skipped value only needs its extent, not its grammar.
    bool number()
    {
        const std::size_t start = m_position;
        bool digit = false;
        while (!atEnd()) {
            const char c = peek();
            if (c >= '0' && c <= '9')
                digit = true;
            else if (c != '-' && c != '+' && c != '.' && c != 'e' && c != 'E')
                break;
            ++m_position;
        }
        return digit && m_position > start;
    }

    bool value(int depth)
    {
        if (depth > MaxDepth)
            return false;
        skipSpace();
        if (atEnd())
            return false;
        switch (peek()) {
        case '"': {
            std::string ignored;
            return string(ignored);
        }
        case '{':
            return object(depth + 1, nullptr);
        case '[':
            // An empty array is handled first; otherwise a trailing comma fails, because value
            // then meets ']' and number() finds no digit.
            ++m_position;
            if (consume(']'))
                return true;
            do {
                if (!value(depth + 1))
                    return false;
            } while (consume(','));
            return consume(']');
        case 't':
            return word("true");
        case 'f':
            return word("false");
        case 'n':
            return word("null");
        default:
            return number();
        }
    }

    bool object(int depth, std::optional<std::string> *version)
    {
        if (depth > MaxDepth || !consume('{'))
            return false;
        if (consume('}'))
            return true;
        do {
            std::string key;
            if (!string(key) || !consume(':'))
                return false;
            skipSpace();
            // Taken only at the top level, only for the first "version", and only when its value
            // is a string; a numeric or later duplicate "version" is skipped as an ordinary value.
            if (version && key == "version" && !*version && !atEnd() && peek() == '"') {
                std::string text;
                if (!string(text))
                    return false;
                *version = std::move(text);
            } else if (!value(depth + 1)) {
                return false;
            }
        } while (consume(','));
        return consume('}');
    }

    std::string_view m_text;
    std::size_t m_position = 0;
};

} // namespace

std::optional<std::string> packageNoteVersion(
    std::string_view notes, bool bigEndian, std::uint64_t alignment)
{
    // Any alignment other than 8, including 0 or 1, steps by 4.
    const std::uint64_t step = alignment == 8 ? 8 : 4;
    Decoder d { notes, bigEndian };
    std::uint64_t position = 0;
    // The first test comes first because padding can move the position past the end, and then the
    // subtraction would wrap.
    while (position <= notes.size() && notes.size() - position >= 12) {
        const std::uint64_t nameSize = d.get(position, 4);
        const std::uint64_t descriptionSize = d.get(position + 4, 4);
        const std::uint64_t type = d.get(position + 8, 4);
        position += 12;
        // A name that does not fit leaves no way to find the next record, so the walk stops.
        if (nameSize > notes.size() - position)
            break;
        const std::string_view name = notes.substr(position, nameSize);
        position = alignUp(position + nameSize, step);
        // Padding after the name can move the position past the end.
        if (position > notes.size() || descriptionSize > notes.size() - position)
            break;
        const std::string_view description = notes.substr(position, descriptionSize);
        position = alignUp(position + descriptionSize, step);
        // The owner is compared up to its first NUL, so the name "FDO\0" with size 4 matches.
        if (type != PackageNoteType || name.substr(0, name.find('\0')) != "FDO")
            continue;
        // A package note whose JSON or version is unusable does not end the walk; a later one can
        // still match.
        if (auto found = versionFromPackageJson(description))
            return found;
    }
    return std::nullopt;
}

std::optional<std::string> normalizeVersion(std::string_view text)
{
    std::string result;
    int parts = 0;
    while (true) {
        const std::size_t end = text.find('.');
        const std::string_view part = text.substr(0, end);
        // Five digits at most keep the value below 100000, so it cannot overflow before the 65535
        // check.
        if (part.empty() || part.size() > 5 || ++parts > 4)
            return std::nullopt;
        unsigned value = 0;
        for (const char c : part) {
            if (c < '0' || c > '9')
                return std::nullopt;
            value = value * 10 + static_cast<unsigned>(c - '0');
        }
        if (value > 65535)
            return std::nullopt;
        result += (parts > 1 ? "." : "") + std::to_string(value);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    // Two parts, as in "1.2", and one part both give nothing.
    if (parts == 3)
        result += ".0";
    else if (parts != 4)
        return std::nullopt;
    return result;
}

std::optional<std::string> versionFromPackageJson(std::string_view json)
{
    // The description is NUL-terminated and padded with NULs.
    json = json.substr(0, json.find('\0'));
    std::optional<std::string> version;
    JsonReader reader(json);
    // Invalid JSON, a document that is not an object, and one without a string "version" all give
    // nothing.
    if (!reader.readObject(version) || !version)
        return std::nullopt;
    return normalizeVersion(*version);
}

} // namespace lunor::kelmu
