// Reading numbers given on the command line, shared by the tools, the
// measuring programs and the test programs.
#pragma once

#include <cerrno>
#include <cstdlib>

namespace LumitraCommandLine {

// Whether Text is a whole decimal number from Min to Max and nothing else;
// Out takes it then. A minus sign is refused where Min is not negative, so
// that "-0" is no way to write 0.
template <typename T>
bool ParseNumber(const char *Text, long long Min, long long Max, T &Out)
{
    if (Min >= 0 && *Text == '-')
        return false;
    char *End = nullptr;
    errno = 0;
    const long long V = std::strtoll(Text, &End, 10);
    if (errno != 0 || End == Text || *End != '\0' || V < Min || V > Max)
        return false;
    Out = T(V);
    return true;
}

} // namespace LumitraCommandLine
