/*
 * Loads a fixed list of shared libraries from one folder, in list order, and calls one entry point
 * in each, found by a name built from the library's own. A failure is noted for that library and
 * the loop goes on to the next. A static set keeps the names whose entry point has run, so a
 * repeated call only tries again what failed before.
 */
#include "host/library_loader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <set>

namespace telvane_host {

const std::vector<std::string>& system_library_names() {
    static const std::vector<std::string> names{"telvane",  "telv_qry", "telv_cst",
                                                "telv_var", "telv_pvt", "telva_win"};
    return names;
}

LoadResult load_system_libraries(const std::string& folder) {
    // Entry points register objects; running one twice would register twice.
    static std::set<std::string> initialised;
    LoadResult result;
    const QDir dir(QString::fromStdString(folder));
    for (const std::string& name : system_library_names()) {
        // Still listed as loaded, so the result of a second call also names the libraries that an
        // earlier call set up.
        if (initialised.count(name)) {
            result.loaded.push_back(name);
            continue;
        }
        const QString file =
            dir.filePath(QStringLiteral("lib%1.so").arg(QString::fromStdString(name)));
        // Never unloaded: the registered factories point into the library.
        auto* lib = new QLibrary(file);
        if (!lib->load()) {
            result.errors.push_back(name + ": " + lib->errorString().toStdString());
            delete lib;
            continue;
        }
        // For telv_qry the symbol is telvane_init_telv_qry; resolve finds it only when the library
        // exports that plain name, with C linkage.
        const std::string entry = "telvane_init_" + name;
        using Init = void (*)();
        auto init = reinterpret_cast<Init>(lib->resolve(entry.c_str()));
        if (!init) {
            result.errors.push_back(name + ": no entry point " + entry);
            continue;
        }
        init();
        initialised.insert(name);
        result.loaded.push_back(name);
    }
    return result;
}

std::string executable_folder() {
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath().toStdString();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath().toStdString();
}

}  // namespace telvane_host
