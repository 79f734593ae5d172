// What one conversion did, as every converter reports it: whether it succeeded,
// whether the user cancelled, how many files were written and failed, one line
// per failure, and the cache profile or tileset it wrote (empty when none).
#pragma once

#include <string>
#include <vector>

struct ConversionResult
{
    // False when the source could not be read, a file could not be written or
    // the user cancelled.
    bool ok = false;
    bool cancelled = false;
    int filesWritten = 0;
    int filesFailed = 0;
    std::vector<std::string> failures; // one line per failed file or refused name
    std::string profilePath;           // the profile (or tileset.json) written, UTF-8

    // Counts one failed file and keeps its reason.
    void AddFailure(const std::string& why)
    {
        ++filesFailed;
        failures.push_back(why);
    }
    // Keeps a reason that is not a failed file (a refused name, a profile that
    // could not be saved); the conversion is then not ok.
    void AddProblem(const std::string& why) { failures.push_back(why); }
    // ok when nothing failed and nobody cancelled.
    void Finish() { ok = filesFailed == 0 && failures.empty() && !cancelled; }
};
