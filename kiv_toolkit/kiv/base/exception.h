#pragma once
#include <exception>
#include <string>

namespace kiv {

// The toolkit's exception. Making one already writes its message to standard
// error, so the text is on record even where nobody catches it.
class exception : public std::exception {
public:
    explicit exception(const std::string& message);
    ~exception() override;
    const char* what() const noexcept override;

    std::string message;
};

} // namespace kiv
