// The map checker: reads a level manifest the way the game does and lists
// everything that would break or spoil the campaign.
#pragma once

#include <string>
#include <vector>

struct Problem {
    bool error;         // false: a warning, the game still runs
    std::string file;   // the file the problem is in
    std::string message;
};

// One line per problem: "FILE: error: MESSAGE" or "FILE: warning: MESSAGE".
std::string FormatProblem(const Problem& p);

// Checks the manifest and every file it names. File names are resolved
// against the current directory, as the game resolves them.
std::vector<Problem> CheckManifest(const std::string& manifestPath);

// Checks one map image as the game would play it with a level list that
// names `monsterAnims` monster animations.
std::vector<Problem> CheckMapImage(const std::string& mapPath, int monsterAnims);

bool HasErrors(const std::vector<Problem>& problems);
