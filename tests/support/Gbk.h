#pragma once

#include "platform/TextCodec.h"

#include <string>

namespace lunor::test {

// The bytes of a UTF-8 text in code page 936, as the program keeps its texts.
inline std::string gbk(const std::string &utf8)
{
    return platform::utf8ToGbk(utf8);
}

} // namespace lunor::test
