#pragma once

#include <string>

namespace lunor::update {

// The product web site's address (scheme and host, no trailing '/'), set by the build. The
// version check, the update window and the main window's button all use it.
const std::string &website();

// Tests point the program at a server of their own on 127.0.0.1.
void setWebsiteForTests(std::string site);

} // namespace lunor::update
