// The schedule reader fed from a stream, for readers that hold the bytes in
// memory. It lives apart from the file reader so that a program that only
// reads the file links no stream code of its own.
#include "schedule/Texte.h"

#include <cerrno>
#include <istream>

namespace {

class StreamSource final : public ScheduleSource {
public:
    explicit StreamSource(std::istream& in) : FIn(in) {}

    std::size_t Read(char* buffer, std::size_t size) override {
        if (FFailed)
            throw ScheduleReadError(FError);
        if (!FIn)
            return 0;
        errno = 0;
        FIn.read(buffer, static_cast<std::streamsize>(size));
        const int error = errno;
        const auto count = static_cast<std::size_t>(FIn.gcount());
        if (FIn.bad()) {
            // Raised on the next call, after the bytes received so far.
            FFailed = true;
            FError = error;
            if (count == 0)
                throw ScheduleReadError(FError);
        }
        return count;
    }

private:
    std::istream& FIn;
    bool FFailed = false;
    int FError = 0;
};

} // namespace

void ParseSchedule(std::istream& file) {
    StreamSource source(file);
    ParseSchedule(source);
}
