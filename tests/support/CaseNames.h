#pragma once

#include <gtest/gtest.h>

#include <string>

namespace lunor::test {

// Names a case of a parameterised test by the `name` of its parameter.
struct ByName
{
    template <typename Case> std::string operator()(const testing::TestParamInfo<Case> &info) const
    {
        return info.param.name;
    }
};

} // namespace lunor::test
