/*
 * The message is copied first, then written from the copy with a flush.
 */
#include "kiv/base/exception.h"
#include <iostream>

namespace kiv {

exception::exception(const std::string& msg) : message(msg)
{
    std::cerr << message << std::endl;
}

exception::~exception() = default;

const char* exception::what() const noexcept
{
    // The pointer is good only while this exception lives and its public message stays unchanged.
    return message.c_str();
}

} // namespace kiv
