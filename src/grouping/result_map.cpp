/*
 * Writes the final output of a grouping search: a copy of the project file with the best group
 * structure appended, on which the engine is then run, and a web page that marks the grouped
 * populations on a map. writeFinalStructureProject drives both in that order, and a stop during
 * the engine run ends it before the page is written. The page text comes from fixed line tables
 * with computed lines between them. Its script address is either the web host's or that of the
 * local script, which is then copied beside the page.
 */
#include "grouping/result_map.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "grouping/driver_files.h"
#include "grouping/engine_exchange.h"
#include "grouping/platform.h"

namespace grouping {

namespace {

namespace fs = std::filesystem;

// The order sets the icons: entry 0 becomes image1, which the first group gets. Fewer names than
// MAP_IMAGES would leave null pointers at the end.
constexpr const char* MAP_IMAGE_FILES[MAP_IMAGES] = {
    "blue.png",         "green.png",       "grey.png",        "orange.png",     "pink.png",
    "purple.png",       "red.png",         "yellow.png",      "azure.png",      "chartreuse.png",
    "bullet-black.png", "bullet-blue.png", "bullet-grey.png", "bullet-red.png", "bullet-yellow.png",
};

// The page around its image lines and marker blocks, each line with its
// leading tabs.
struct PageLine {
    int tabs;
    const char* text;
};

// The last line leaves its script tag open: the address line written next supplies the src
// attribute and the closing bracket, and PAGE_SCRIPT_START begins with the end tag.
constexpr PageLine PAGE_HEAD[] = {
    {0, "<!DOCTYPE html>"},
    {0, "<html>"},
    {1, "<head>"},
    {2, "<meta name=\"viewport\" content=\"initial-scale=1.0, user-scalable=no\" />"},
    {2, "<style type=\"text/css\">"},
    {3, "html { height: 100% }"},
    {3, "body { height: 100%; margin: 0; padding: 0 }"},
    {2, "</style>"},
    {2, "<script type=\"text/javascript\""},
};
constexpr PageLine PAGE_SCRIPT_START[] = {
    {2, "</script>"},
    {2, "<script type=\"text/javascript\">"},
    {3, "function initialize() {"},
    {4, "var mapOptions = {"},
};
constexpr PageLine PAGE_MAP_OPTIONS_END[] = {
    {5, "zoom: 3,"},
    {5, "mapTypeId: google.maps.MapTypeId.SATELLITE"},
    {4, "};"},
    {4, "var map = new google.maps.Map(document.getElementById(\"map_canvas\"),mapOptions);"},
    {0, ""},
};
constexpr PageLine PAGE_TAIL[] = {
    {3, "}"},
    {2, "</script>"},
    {1, "</head>"},
    {1, "<body onload=\"initialize()\">"},
    {2, "<div id=\"map_canvas\" style=\"width:100%; height:100%\"></div>"},
    {1, "</body>"},
    {0, "</html>"},
};

std::ostream& tabs(std::ostream& out, int n) {
    for (int k = 0; k < n; ++k) {
        out << '\t';
    }
    return out;
}

template <size_t N> void writeLines(std::ostream& out, const PageLine (&lines)[N]) {
    for (const PageLine& line : lines) {
        tabs(out, line.tabs) << line.text << "\n";
    }
}

// Accepts a name with an optional port, such as "localhost:8080". The split is at the first colon,
// so "a:80:81" fails on the colon left in its port. Quotes, slashes and spaces are refused because
// the text goes unescaped into the src attribute.
bool isHostName(const std::string& host) {
    if (host.empty() || !std::isalnum(static_cast<unsigned char>(host[0]))) {
        return false;
    }
    const size_t colon = host.find(':');
    const std::string name = host.substr(0, colon);
    for (const char c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') {
            return false;
        }
    }
    if (colon == std::string::npos) {
        return true;
    }
    const std::string port = host.substr(colon + 1);
    if (port.empty()) {
        return false;
    }
    for (const char c : port) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

// The key also lands unescaped in the address, so a character such as "&" or a quote, which would
// end the parameter or the attribute, is refused.
bool isAccessKey(const std::string& key) {
    if (key.empty()) {
        return false;
    }
    for (const char c : key) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') {
            return false;
        }
    }
    return true;
}

// Puts the offline script beside the page, from the folder the build put
// it in. A missing script is said; the page is written all the same.
void placeLocalScript(const MapScriptSettings& settings, DriverStreams& io) {
    const fs::path source = fs::path(settings.local_folder) / LOCAL_MAP_SCRIPT;
    std::error_code ec;
    // Without this test the script would be read and written over itself. A missing target or a
    // failed query gives false instead of throwing, and the copy goes ahead.
    if (fs::equivalent(source, LOCAL_MAP_SCRIPT, ec)) {
        return; // the run works in the driver's own folder
    }
    std::string script;
    // The read comes first, so an unreadable source leaves a script already beside the page
    // untouched.
    if (!readWholeFile(source.string().c_str(), script) ||
        !writeWholeFile(LOCAL_MAP_SCRIPT, script)) {
        toLogAndConsole(io, my_string("Unable to copy the map script ") + source.string().c_str() +
                                " beside the map page: the page shows no map");
    }
}

// The structure text of the best grouping, each line ended.
void appendStructure(std::ostream& out, const std::vector<TGroup>& best) {
    out << "#Definition of the group structure:" << std::endl
        << "[[Structure]]" << std::endl
        << std::endl
        << "StructureName=\"" << best.size() << " groups of populations\"" << std::endl
        << "NbGroups=" << best.size() << std::endl;
    for (const TGroup& group : best) {
        out << "Group={" << std::endl;
        for (int k = 0; k < group.nb_members(); ++k) {
            out << "\t" << group.member(k).name() << std::endl;
        }
        out << "}" << std::endl;
    }
}

} // namespace

MapScriptSettings mapScriptSettingsFromEnvironment() {
    MapScriptSettings settings;
    const char* host = std::getenv(MAP_HOST_VARIABLE);
    const char* key = std::getenv(MAP_KEY_VARIABLE);
    // getenv gives null for an unset variable, which a std::string must not be assigned from;
    // unset and empty thus look the same to mapScriptAddress.
    settings.host = host != nullptr ? host : "";
    settings.key = key != nullptr ? key : "";
    return settings;
}

std::string mapScriptAddress(const MapScriptSettings& settings, DriverStreams& io) {
    if (isHostName(settings.host) && isAccessKey(settings.key)) {
        return "src=\"https://" + settings.host + "/maps/api/js?key=" + settings.key +
               "&sensor=true\">";
    }
    // With both values empty the offline script is the normal choice and nothing is said; the
    // message appears when at least one was given but the pair did not pass.
    if (!settings.host.empty() || !settings.key.empty()) {
        toLogAndConsole(io, my_string("The web-map host and key (") + MAP_HOST_VARIABLE + ", " +
                                MAP_KEY_VARIABLE +
                                ") are incomplete or not valid: the map page uses the offline "
                                "map script");
    }
    return std::string("src=\"") + LOCAL_MAP_SCRIPT + "\">";
}

// Returns false only when the page itself cannot be written; a failed copy of the local script is
// logged and still counts as success.
bool writeResultMap(TFrontier& frontier, int constrained, const std::vector<TGroup>& best) {
    DriverStreams& io = frontier.streams();
    const char* name = constrained != 0 ? RESULT_MAP_GEO : RESULT_MAP_NOGEO;
    const std::string address = mapScriptAddress(frontier.map_settings(), io);
    const bool local = address.find(LOCAL_MAP_SCRIPT) != std::string::npos;

    Sample& populations = frontier.populations();
    double latitude = 0.0;
    double longitude = 0.0;
    for (int i = 0; i < populations.size(); ++i) {
        // The map needs the coordinates of the geographic file, not the scaled ones, with y as
        // latitude and x as longitude. The centre is their plain mean: latitudes 10 and 20 give
        // 15.
        latitude += populations[i].unscaled_y();
        longitude += populations[i].unscaled_x();
    }
    // An empty population set keeps the centre at 0, 0 instead of dividing by zero.
    if (populations.size() > 0) {
        latitude /= populations.size();
        longitude /= populations.size();
    }

    // The page is built in memory and written in one call. Numbers use the stream's default
    // precision of six significant digits, so 46.123456 appears as 46.1235.
    std::ostringstream out;
    writeLines(out, PAGE_HEAD);
    tabs(out, 3) << address << "\n";
    writeLines(out, PAGE_SCRIPT_START);
    tabs(out, 5) << "center: new google.maps.LatLng(" << latitude << ", " << longitude << "),\n";
    writeLines(out, PAGE_MAP_OPTIONS_END);
    for (int n = 1; n <= MAP_IMAGES; ++n) {
        tabs(out, 4) << "var image" << n << " = \"images/" << MAP_IMAGE_FILES[n - 1] << "\";\n";
    }
    out << "\n";
    for (size_t g = 1; g <= best.size(); ++g) {
        // Groups beyond the last image start over at the first: with 15 images, group 15 gets
        // image15 and group 16 gets (15 % 15) + 1 = 1.
        const size_t image = (g - 1) % MAP_IMAGES + 1;
        const TGroup& group = best[g - 1];
        for (int k = 0; k < group.nb_members(); ++k) {
            const TPopulation& p = group.member(k);
            // Each block declares the same variable again, which JavaScript allows for var; the
            // map option attaches every marker to the map, so the earlier ones stay visible.
            tabs(out, 4) << "var marker = new google.maps.Marker({\n";
            tabs(out, 5) << "position: new google.maps.LatLng(" << p.unscaled_y() << ", "
                         << p.unscaled_x() << "),\n";
            tabs(out, 5) << "icon: image" << image << ",\n";
            tabs(out, 5) << "map: map\n";
            tabs(out, 4) << "});\n";
        }
    }
    writeLines(out, PAGE_TAIL);
    if (!writeWholeFile(name, out.str())) {
        toLogAndConsole(io, my_string("Unable to write the map page ") + name + " !");
        return false;
    }
    if (local) {
        placeLocalScript(frontier.map_settings(), io);
    }
    return true;
}

FinalFilesResult writeFinalStructureProject(TFrontier& frontier, int constrained,
                                            const std::vector<TGroup>& best) {
    DriverStreams& io = frontier.streams();
    const char* project = constrained != 0 ? FINAL_PROJECT_GEO : FINAL_PROJECT_NOGEO;
    const my_string& input = frontier.parameters().project_file_name;
    FinalFilesResult result = FinalFilesResult::Written;
    std::string bytes;
    if (!readWholeFile(input.c_str(), bytes)) {
        toLogAndConsole(io, my_string("Unable to copy the project file ") + input.c_str() + " to " +
                                project + " !");
        result = FinalFilesResult::Incomplete;
    } else {
        std::ostringstream structure;
        appendStructure(structure, best);
        if (!writeWholeFile(project, bytes + structure.str())) {
            toLogAndConsole(io,
                            my_string("Unable to write the final project file ") + project + " !");
            result = FinalFilesResult::NotWritten;
        }
    }
    // The engine runs only on a project written in full just now; after a failed copy or write the
    // run is skipped.
    if (result == FinalFilesResult::Written) {
        switch (runFinalEngineBuild(frontier, constrained)) {
        case ExchangeResult::Done:
            break;
        case ExchangeResult::Stopped:
            return FinalFilesResult::Stopped;
        case ExchangeResult::FileNotWritten:
            result = FinalFilesResult::NotWritten;
            break;
        case ExchangeResult::EngineFailed:
        case ExchangeResult::SumsRefused:
            result = FinalFilesResult::EngineFailed;
            break;
        }
    } else {
        // A final project of an earlier run must not pass for this run's.
        removeFile(project);
        toLogAndConsole(io, my_string("The final run on ") + project + " is skipped");
    }
    // The page is attempted even after an earlier failure, which is why the call stands left of
    // the &&. Its own failure changes the result only from Written, so an earlier EngineFailed or
    // Incomplete is still what the caller sees.
    if (!writeResultMap(frontier, constrained, best) && result == FinalFilesResult::Written) {
        result = FinalFilesResult::NotWritten;
    }
    return result;
}

} // namespace grouping
