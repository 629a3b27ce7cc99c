/*
 * Keeps the build's site address in a function-local static with its trailing '/' characters
 * removed; website() reads it and setWebsiteForTests replaces it.
 */
#include "update/Website.h"

#ifndef LUNOR_WEBSITE
#error "LUNOR_WEBSITE must name the product web site"
#endif

namespace lunor::update {
namespace {

std::string &address()
{
    static std::string site = [] {
        std::string text = LUNOR_WEBSITE;
        while (!text.empty() && text.back() == '/')
            text.pop_back();
        return text;
    }();
    return site;
}

} // namespace

const std::string &website()
{
    return address();
}

void setWebsiteForTests(std::string site)
{
    address() = std::move(site);
}

} // namespace lunor::update
