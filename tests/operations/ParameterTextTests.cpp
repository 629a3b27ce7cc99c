// The shipped operations' parameter format: every text comes back as it was typed, and a
// damaged parameter is refused with a reason.

#include "support/ParameterText.h"

#include "Gbk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lunor::operations {
namespace {

// The parameter as written, given in UTF-16, in GBK.
std::string gbk(const char16_t *written)
{
    // Takes the UTF-16 literal through UTF-8; test::gbk then gives the GBK bytes the encoded
    // parameter must equal.
    return test::gbk(QString::fromUtf16(written).toStdString());
}

struct TextCase
{
    const char16_t *typed;
    const char16_t *written; // the parameter, before it is converted to GBK
};

TEST(ParameterText, EveryTextComesBackAsTypedAndReadsAsItself)
{
    const std::vector<TextCase> cases {
        { u"该开会了", u"该开会了" },
        { u"  spaces around  ", u"  spaces around  " },
        { u"\"quoted\" and 'single'", u"\"quoted\" and 'single'" },
        { u"C:\\路径\\文件", u"C:\\\\路径\\\\文件" },
        { u"第一行\n第二行\r\n\t缩进", u"第一行\\n第二行\\r\\n\\t缩进" },
        { u"表情 😀 and é and ½", u"表情 \\u{1F600} and é and \\u{BD}" },
        { u"bell \x07 and delete \x7F", u"bell \\u{7} and delete \\u{7F}" },
        { u"\\u{41} is not an escape when typed", u"\\\\u{41} is not an escape when typed" },
        { u"", u"" },
    };
    for (const TextCase &c : cases) {
        const QString typed = QString::fromUtf16(c.typed);
        const std::string parameter = encodeText(typed);
        EXPECT_EQ(parameter, gbk(c.written)) << typed.toStdString();
        // Building the std::string with length 3 keeps the NUL in the search set, so the parameter
        // must hold no CR, LF or NUL byte.
        EXPECT_EQ(parameter.find_first_of(std::string("\r\n\0", 3)), std::string::npos);
        const Decoded decoded = decodeText(parameter);
        ASSERT_TRUE(decoded.text) << typed.toStdString() << ": " << decoded.error.toStdString();
        EXPECT_EQ(*decoded.text, typed);
    }
}

TEST(ParameterText, FieldsComeBackAsTyped)
{
    // A field is quoted when it holds a space or a quote or is empty, with inner quotes written as
    // \"; other fields go bare. Both kinds take the same escapes as text, and an empty list gives
    // an empty parameter.
    const std::vector<std::pair<QStringList, const char16_t *>> cases {
        { { u"/usr/bin/prog"_qs, u"-v"_qs }, u"/usr/bin/prog -v" },
        { { u"/opt/我的 程序/run"_qs, u"a \"b\" c"_qs, u""_qs },
            u"\"/opt/我的 程序/run\" \"a \\\"b\\\" c\" \"\"" },
        { { u"标题"_qs, u"第一行\n第二行"_qs }, u"标题 第一行\\n第二行" },
        { { u"x\\y"_qs, u"tab\there"_qs, u"😀"_qs }, u"x\\\\y tab\\there \\u{1F600}" },
        { {}, u"" },
    };
    for (const auto &[fields, written] : cases) {
        const std::string parameter = encodeFields(fields);
        EXPECT_EQ(parameter, gbk(written)) << fields.join(u'|').toStdString();
        const DecodedFields decoded = decodeFields(parameter);
        ASSERT_TRUE(decoded.fields) << decoded.error.toStdString();
        EXPECT_EQ(*decoded.fields, fields);
    }
}

TEST(ParameterText, TypedArgumentsSplitLikeACommandLine)
{
    // Runs of spaces separate fields, and a quoted empty pair is a field of its own. joinFields
    // writes the fields back with single spaces, quoting only where needed.
    const DecodedFields split = splitFields(u"  -c \"echo \\\"hi\\\"\"   两个  \"\" "_qs);
    ASSERT_TRUE(split.fields) << split.error.toStdString();
    EXPECT_EQ(*split.fields, (QStringList { u"-c"_qs, u"echo \"hi\""_qs, u"两个"_qs, u""_qs }));
    EXPECT_EQ(joinFields(*split.fields), u"-c \"echo \\\"hi\\\"\" 两个 \"\""_qs);
}

TEST(ParameterText, DamagedParametersAreRefusedWithAReason)
{
    const std::vector<std::string> damagedTexts {
        "\x81", // a lead byte without its trail byte
        "\xFF\xFF", // no GBK character
        "ends with \\",
        "unknown \\q escape",
        "\\u41",
        "\\u{}",
        "\\u{110000}",
        "\\u{D800}",
        "\\u{41",
    };
    for (const std::string &parameter : damagedTexts) {
        const Decoded decoded = decodeText(parameter);
        EXPECT_FALSE(decoded.text) << parameter;
        EXPECT_FALSE(decoded.error.isEmpty()) << parameter;
    }
    // In fields, a quote may only open at a field's start, must close, and must be followed by a
    // space or the end.
    const std::vector<std::string> damagedFields {
        "\"not closed",
        "\"closed\"glued",
        "mid\"quote",
        "bad \\x escape",
        "\x81",
    };
    for (const std::string &parameter : damagedFields) {
        const DecodedFields decoded = decodeFields(parameter);
        EXPECT_FALSE(decoded.fields) << parameter;
        EXPECT_FALSE(decoded.error.isEmpty()) << parameter;
    }
}

TEST(ParameterText, GbkHoldsChineseButNotEverything)
{
    EXPECT_TRUE(representableInGbk(U'中'));
    EXPECT_TRUE(representableInGbk(U'A'));
    EXPECT_TRUE(representableInGbk(U'é'));
    EXPECT_FALSE(representableInGbk(U'😀'));
    EXPECT_FALSE(representableInGbk(U'한'));
}

} // namespace
} // namespace lunor::operations
