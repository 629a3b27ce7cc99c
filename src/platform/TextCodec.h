#pragma once

#include <string>
#include <string_view>

// The program keeps its texts as code page 936 (GBK) bytes: the files it reads and writes and
// every text that crosses the plug-in boundary are in that code page. This is the one place
// that converts them to and from UTF-8 (file names, Qt).
namespace lunor::platform {

// Invalid byte sequences become U+FFFD.
std::string gbkToUtf8(std::string_view gbk);
// Characters that GBK cannot represent become '?'.
std::string utf8ToGbk(std::string_view utf8);
// Whether a UTF-8 text converts to GBK without loss.
bool representableInGbk(std::string_view utf8);

// Whether a byte opens a double-byte character of code page 936 (the next byte belongs to it).
constexpr bool isGbkLeadByte(unsigned char byte)
{
    return byte >= 0x81 && byte <= 0xFE;
}

// A text file's bytes as code page 936 text. A UTF-8 byte-order mark is skipped and UTF-8 text
// after it converted; a file with a UTF-16 byte-order mark (either byte order) is read as
// UTF-16. A file without a mark is taken as UTF-8 when it is valid UTF-8 throughout and holds a
// character of three bytes or more, else as code page 936 already. `lossy` is set when
// characters were lost on the way: ones code page 936 has no spelling for, or broken UTF-16.
std::string decodeTextFile(std::string_view bytes, bool &lossy);

} // namespace lunor::platform
