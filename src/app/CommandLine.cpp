/*
 * Splits argv into flags, options and plain arguments in one left-to-right pass in the
 * constructor; the query methods only read the results. A "--name" takes the next argument as its
 * value unless that argument is missing, null or also begins with "--".
 */
#include "CommandLine.h"

#include <algorithm>
#include <cstring>

namespace {

bool startsWithDashes(const char* arg)
{
    // The && stops at the terminating null, so "" and "-" are read only within their bounds, and a
    // lone "-" is a plain argument.
    return arg[0] == '-' && arg[1] == '-';
}

}  // namespace

CommandLine::CommandLine(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (!arg)
            continue;
        if (startsWithDashes(arg)) {
            // Whether a name is a flag or an option depends only on what follows it.
            std::string name(arg + 2);
            // Example: "--testmode map.vlm" makes testmode an option with value "map.vlm", so
            // hasFlag("testmode") is false and no plain argument is kept.
            if (i + 1 < argc && argv[i + 1] && !startsWithDashes(argv[i + 1])) {
                m_options[name] = argv[i + 1];
                // Skips the consumed value so it is not also stored as a plain argument.
                ++i;
            } else {
                m_flags.push_back(name);
            }
        } else {
            m_arguments.emplace_back(arg);
        }
    }
}

bool CommandLine::hasFlag(const std::string& name) const
{
    return std::find(m_flags.begin(), m_flags.end(), name) != m_flags.end();
}

bool CommandLine::hasOption(const std::string& name) const
{
    return m_options.find(name) != m_options.end();
}

std::string CommandLine::getOption(const std::string& name, const std::string& defaultValue) const
{
    auto it = m_options.find(name);
    return it == m_options.end() ? defaultValue : it->second;
}
