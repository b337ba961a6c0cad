#include "driver/varncore35.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <system_error>

#include "driver/varnstart.h"
#include "project/project.h"
#include "runenv/errors.h"
#include "runenv/glbobj.h"
#include "runenv/settings.h"

EngineBuild CurrentEngineBuild{"compfinished", true};

namespace {

const char* const kUsage[] = {
#include "driver/usage.inc"
};

constexpr const char* kRunList = "vxl_run.txt";
constexpr const char* kDefaultSettings = "vxl_run.vxs";

// True when both names reach the same existing file.
bool same_file(const my_string& a, const char* b) {
    std::error_code ec;
    return std::filesystem::equivalent(a.c_str(), b, ec) && !ec;
}

// Copies the settings file byte for byte; a failure is said on the console.
void install_settings(const my_string& name) {
    std::ifstream in(name.c_str(), std::ios::binary);
    std::ofstream out(kDefaultSettings, std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
    if (!out) {
        std::cout << "Unable to copy the setting file '" << name << "' to '" << kDefaultSettings
                  << "'" << std::endl;
    }
}

int usage_and(int status) {
    showHelp();
    return status;
}

int run(int argc, char** argv, const EngineBuild& build) {
    my_string project;
    my_string settings_name;
    bool help = false;
    for (int i = 1; i < argc; ++i) {
        my_string lower(argv[i]);
        lower.to_lower();
        if (lower.contains("run_silent") != 0) {
            silentVarnex = 1;
            std::cout << "Running varncore in silent mode ..." << std::endl;
        } else if (lower.contains("-help") != 0) {
            help = true;
        } else if (lower.contains(".vxp") != 0) {
            project = argv[i];
        } else if (lower.contains(".vxs") != 0) {
            settings_name = argv[i];
        }
    }
    if (help) {
        showHelp();
        return EXIT_RUN_COMPLETE;
    }
    if (project.length() > 0) {
        make_vxl_run_txt(project);
    } else {
        std::ifstream probe(kRunList);
        if (!probe.is_open()) {
            std::cout << "The necessary file 'vxl_run.txt' does not exist, aborting varncore"
                      << std::endl
                      << std::endl;
            return usage_and(EXIT_NOTHING_RUN);
        }
    }
    {
        std::ifstream run_list(kRunList);
        my_string line;
        while (!run_list.fail()) {
            line.read_line(run_list);
            if (run_list.fail() && line.length() == 0) {
                break;
            }
            if (line.contains(".vxp") == 0) {
                continue;
            }
            my_string path(line);
            path.remove_extension();
            path += ".vxp";
            std::ifstream p(path.c_str());
            if (p.is_open()) {
                break;
            }
            std::cout << "Project file '" << path
                      << (project.length() > 0 ? "' does not exist"
                                               : "' listed in vxl_run.txt does not exist")
                      << ", aborting varncore" << std::endl
                      << std::endl;
            return usage_and(EXIT_NOTHING_RUN);
        }
    }
    if (settings_name.length() > 0) {
        std::ifstream probe(settings_name.c_str());
        if (!probe.is_open()) {
            std::cout << "The setting file '" << settings_name
                      << "' does not exist, aborting varncore" << std::endl
                      << std::endl;
            return usage_and(EXIT_NOTHING_RUN);
        }
        probe.close();
        // A settings file that is "vxl_run.vxs" itself, by whatever path, is
        // never copied onto itself.
        if (!(settings_name == kDefaultSettings) && !same_file(settings_name, kDefaultSettings)) {
            install_settings(settings_name);
        }
    }
    my_string exe_path(argv[0]);
    exe_path.convert_to_html_slash();
    make_varnex_ini(exe_path);

    BatchOutcome outcome;
    (void)varnstart("", &outcome);

    std::cout << "Varncore terminated gracefully" << std::endl;
    std::ofstream marker(build.marker_file, std::ios::out | std::ios::trunc);
    marker << "true" << std::endl;
    delete PPP;
    PPP = nullptr;
    marker.close();
    return outcome.failed() ? EXIT_BATCH_FAILED : EXIT_RUN_COMPLETE;
}

} // namespace

my_string current_directory() {
    std::error_code ec;
    const std::filesystem::path here = std::filesystem::current_path(ec);
    if (ec) {
        return my_string();
    }
    return my_string(here.string().c_str());
}

void make_vxl_run_txt(const my_string& project) {
    my_string dir = current_directory();
    dir.convert_to_slash();
    std::ofstream out(kRunList, std::ios::out | std::ios::trunc);
    out << dir << "\n"
        << "use_interf_settings\n"
        << project << "\n"
        << "0\n"
        << "0\n"
        << "end\n";
}

void make_varnex_ini(const my_string& exe_path) {
    my_string dir = current_directory();
    dir.convert_to_slash();
    std::ofstream out("varnex.ini", std::ios::out | std::ios::trunc);
    out << "false\ntrue\nfalse\nfalse\nWeb browser\nText editor\n"
        << exe_path << "\nRcmd\n"
        << dir << "\n";
    for (int i = 10; i <= 22; ++i) {
        out << "false\n";
    }
    out << "\n";
}

void showHelp() {
    for (const char* line : kUsage) {
        std::cout << line << std::endl;
    }
}

int varncore_main(int argc, char** argv, const EngineBuild& build) {
    CurrentEngineBuild = build;
    try {
        return run(argc, argv, build);
    } catch (ExceptionType) {
        std::cerr << "Varncore stopped: not enough memory to go on (see the log file)" << std::endl;
        return EXIT_OUT_OF_MEMORY;
    } catch (const std::bad_alloc&) {
        std::cerr << "Varncore stopped: not enough memory to go on" << std::endl;
        return EXIT_OUT_OF_MEMORY;
    }
}
