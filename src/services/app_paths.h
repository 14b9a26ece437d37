#pragma once
// Where the desktop program finds and writes its files, and the window session it starts
// with. Everything is resolved once from the command line, the TARVIK_* environment
// variables, HOME / XDG_DATA_HOME and defaults below the project root; a getter that runs
// before ConfigureFromCLI (or after a setter that dropped the configuration) configures
// from the environment and the defaults alone.
//
// Call order for the entry point: SetDefaultRoots / SetDefaultRootsFromExecutable /
// SetCreateRuntimeSkeleton first, then ConfigureFromCLI(argc, argv). Each of the three
// discards the configuration, so calling them later loses the command line.
//
// Static state, no locking: configure on the main thread at start-up; afterwards getters
// only read. Nothing here throws for file-system errors or bad arguments.

#include <string>
#include <vector>

class AppPaths
{
public:
    // --- Configuration ------------------------------------------------------------------
    // Resolves every path and the session settings, then creates the runtime directory
    // tree (see SetCreateRuntimeSkeleton) and moves the old map archive cache into place.
    // Always runs in full. argc 0 with a null argv uses the environment and defaults only.
    static void ConfigureFromCLI(int argc, char** argv);
    // Why the command line cannot be taken as it stands, for the user: the first unknown
    // option or stray argument, an option without its value, or a --window-size or
    // --gfxpreset value that ConfigureFromCLI would pass over. Empty when every argument is
    // understood ("--help" and "-h" included). Reads no environment and configures nothing.
    static std::string CommandLineProblem(int argc, char** argv);

    // Default roots used when neither option nor TARVIK_ variable names one. Each is stored
    // in canonical form (empty stays empty). Drops the configuration.
    static void SetDefaultRoots(const std::string& projectRoot, const std::string& assetsDir,
                                const std::string& runtimeDir);
    // Walks up from the executable's directory to the first one holding
    // RootMarkerRelativePath and makes it the default project root, with the assets and
    // runtime roots below it (an empty relative path leaves that default empty). False,
    // with nothing changed, when no marker is found or the marker is empty.
    static bool SetDefaultRootsFromExecutable(const std::string& ExecutablePath,
                                              const std::string& RootMarkerRelativePath,
                                              const std::string& AssetsRelativePath,
                                              const std::string& RuntimeRelativePath);
    // True (the default) creates the whole runtime tree; false only the projects directory
    // and the parents of the window-state and info-log files. Drops the configuration.
    static void SetCreateRuntimeSkeleton(bool create);

    // The per-user data directory ($XDG_DATA_HOME/tarvik or ~/.local/share/tarvik), empty
    // when there is no home. Does not configure.
    static std::string DefaultUserDataDir();
    // The user's home as given: HOME, else the home of the real user's passwd entry; empty
    // when neither names one. Not canonical. Does not configure.
    static std::string HomeDirectory();

    // --- Overrides (configure first; last until the next configuration) ----------------
    // An empty argument changes nothing. The window-state path is kept as given; the video
    // and pictures paths are stored in canonical form.
    static void SetWindowStateFile(const std::string& path);
    static void SetDefaultVideoFile(const std::string& path);
    static void SetDefaultPicturesDir(const std::string& path);

    // --- Directories --------------------------------------------------------------------
    static std::string ProjectRoot();
    static std::string AssetsDir();
    static std::string RuntimeDir();
    static std::string CacheDir();
    static std::string LocalShareDir();
    static std::string ProjectsDir();
    static std::string AudioEnvelopeCacheDir();
    static std::string VideoThumbnailCacheDir();
    static std::string SpringMapCacheDir();
    static std::string SpringMapArchiveCacheDir();
    static std::string LogsDir();
    static std::string RecordingsDir();
    static std::string DefaultPicturesDir();

    // --- Files --------------------------------------------------------------------------
    static std::string DefaultVideoFile();
    static std::string DemoOBJFile();
    static std::string OBJFilterPresetFile();
    static std::string MenuJsonFile();
    static std::string DemoImageFile();
    static std::string RuntimeImageFile();
    static std::string FontFileMedium();
    static std::string WindowStateFile();
    static std::string AppConfigFile();
    static std::string KeybindingsFile();
    static std::string InfoLogFile();

    // --- Window session and start-up size ----------------------------------------------
    // The session name is the first session token ("all" without any).
    static std::string WindowSessionName();
    static std::vector<std::string> WindowSessionTokens();
    // The --windows value as given; its grammar belongs to the application.
    static std::string WindowSessionWindowsSpec();
    // window-state-session-<key>.json beside the window-state file, where key is the
    // windows specification (else the session name) reduced to [a-z0-9-].
    static std::string WindowSessionStateFile();
    // "1440p", "2160p", "1080p", or the --window-size text when that set the size.
    static std::string GfxPresetName();
    // Always stores the size; true when both sides are positive.
    static bool StartupWindowSize(int& OutWidth, int& OutHeight);
    // Sizes below 320 x 240 are ignored. Also renames the preset to "<w>x<h>".
    static void SetDefaultStartupWindowSize(int Width, int Height);
};
