#pragma once
// Loading the fetch module (web/FetchModule.h) at the first fetch and
// fetching through it.

#include <QString>

#include <string>

class QUrl;

// Where the program looks for its fetch module: the module folder, given
// relative to the folder of the program's own executable, so that the built
// program and the installed one each find the module beside them
// (bin/pendalo finds lib/.../pendalo/pendalo-fetch.so).
QString FetchModulePath();

// FetchPage (web/PageFetch.h) through the fetch module, which is loaded at
// the first call and stays loaded for the rest of the run (Qt Network keeps
// state that must outlive any fetch). A module that is missing, cannot be
// loaded, has no entry or is of another version is reported on stderr with
// its path and the reason, and the fetch returns nothing, as a fetch that
// failed at once; the next call tries again.
std::string FetchPageThroughModule(const QUrl& address);

// Lets tests load the module from a path of their own; an empty path
// restores FetchModulePath(). A module loaded before stays mapped, but the
// next fetch uses the module at the new path.
void SetFetchModulePathForTesting(const QString& path);
