#pragma once
// A process environment variable set for one test, and put back as it was
// (its old value, or unset) when the test ends, so that no test leaves a
// change behind for the next one.

#include <cstdlib>
#include <optional>
#include <string>

class ScopedEnvironment {
public:
    // Sets `name` to `value`, or unsets it when `value` is empty.
    ScopedEnvironment(const char* name, std::optional<std::string> value) : FName(name) {
        if (const char* old = std::getenv(name))
            FOld = old;
        Set(value);
    }
    ~ScopedEnvironment() { Set(FOld); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    void Set(const std::optional<std::string>& value) const {
        if (value)
            ::setenv(FName.c_str(), value->c_str(), 1);
        else
            ::unsetenv(FName.c_str());
    }

    std::string FName;
    std::optional<std::string> FOld;
};
