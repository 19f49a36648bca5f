/*
 * One function-local table, built on first use, answers all three queries, so they cannot
 * disagree.
 */
#include "kiv/base/git_version.h"

#ifndef KIV_GIT_REVISION
// Stands in when the build defines no revision; the text then reads "Component:
// application\tVersion: 0000000".
#define KIV_GIT_REVISION "0000000"
#endif

namespace {
// All three components live in this one repository.
const std::map<std::string, std::string>& table()
{
    static const std::map<std::string, std::string> revisions = {
        {"application", KIV_GIT_REVISION},
        {"kiv_infrastructure", KIV_GIT_REVISION},
        {"kiv_toolkit", KIV_GIT_REVISION},
    };
    return revisions;
}
} // namespace

std::string git_version::version()
{
    // at() throws for a missing key, so the "application" row must stay.
    return table().at("application");
}

std::map<std::string, std::string> git_version::versions()
{
    return table();
}

std::string git_version::versions_formatted()
{
    std::string text;
    for (const auto& row : table())
        text += "Component: " + row.first + "\tVersion: " + row.second + "\n";
    return text;
}
