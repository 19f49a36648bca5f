#pragma once
#include <map>
#include <string>

// The source revisions the program was built from.
class git_version {
public:
    git_version() = delete;

    // The application's abbreviated commit hash.
    static std::string version();
    // Component name to revision: "application", "kiv_infrastructure", "kiv_toolkit".
    static std::map<std::string, std::string> versions();
    // "Component: <name>\tVersion: <revision>\n" per component, in name order.
    static std::string versions_formatted();
};
