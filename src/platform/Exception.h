// The exception class of the core: a failure that carries a message text for the user.
// The text is narrow 8-bit, as the core builds it; the window shows it through wide_message().
#pragma once

#include <exception>
#include <string>

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}

    const std::string& Message() const noexcept { return message_; }
    std::wstring wide_message() const;
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};
