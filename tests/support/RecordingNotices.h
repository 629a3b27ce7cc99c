/*
 * A UserNotices that keeps each notice in call order instead of showing it, so a test can read
 * back what the user would have seen. Confirmations get a fixed answer, and two helpers turn the
 * stored code page 936 texts into UTF-8 strings for comparison.
 */
#pragma once

#include "common/UserNotices.h"
#include "platform/TextCodec.h"

#include <string>
#include <vector>

namespace lunor::test {

// Records every notice; answers confirmations with `answer`.
class RecordingNotices final : public UserNotices
{
public:
    struct Notice
    {
        std::string kind; // "information", "confirm", "plain", "beep", "error"
        std::string caption;
        std::string text;
    };

    // What every confirm returns; a test sets it before the call it drives.
    bool answer = true;
    std::vector<Notice> notices;

    void information(const std::string &caption, const std::string &text) override
    {
        notices.push_back({ "information", caption, text });
    }
    bool confirm(const std::string &caption, const std::string &text) override
    {
        notices.push_back({ "confirm", caption, text });
        return answer;
    }
    void plainMessage(const std::string &text) override
    {
        // Kinds without a caption store an empty one, so shownNotices gives "plain||text" and a
        // beep gives "beep||".
        notices.push_back({ "plain", {}, text });
    }
    void beep() override { notices.push_back({ "beep", {}, {} }); }
    void error(const std::string &text) override { notices.push_back({ "error", {}, text }); }
};

// The notices as "kind|caption|text", in UTF-8 for readable failures.
inline std::vector<std::string> shownNotices(const RecordingNotices &notices)
{
    std::vector<std::string> result;
    for (const auto &notice : notices.notices) {
        result.push_back(notice.kind + "|" + platform::gbkToUtf8(notice.caption) + "|"
            + platform::gbkToUtf8(notice.text));
    }
    return result;
}

// Only the texts of the notices, in UTF-8.
inline std::vector<std::string> shownTexts(const RecordingNotices &notices)
{
    // A beep contributes an empty string, so there is one text for each notice.
    std::vector<std::string> texts;
    for (const auto &notice : notices.notices)
        texts.push_back(platform::gbkToUtf8(notice.text));
    return texts;
}

} // namespace lunor::test
