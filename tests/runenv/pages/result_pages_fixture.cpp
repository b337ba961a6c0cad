// Writes the result pages of a small made-up project run for the browser
// tests of the page files: the frameset page, the tree-menu page, the
// tree-menu data file, the result document and the log, laid out as a
// project run lays them out. The frameset and tree pages, the document's
// opening and closing, the data file, the header block, the section tags and
// the anchors come from the engine's own writers; the sections between them
// are made up here.
//
//   result_pages_fixture OUT_DIR ENGINE_DIR
//
// writes OUT_DIR/xml/ (XML result document) and OUT_DIR/html/ (HTML result
// document); both refer to the scripts and style sheets in ENGINE_DIR. The
// project is "my demo.vxp", so that names with a blank are exercised.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "foundation/cstring.h"
#include "foundation/errors.h"
#include "project/project.h"
#include "runenv/html_out.h"
#include "runenv/output_switch.h"
#include "runenv/settings.h"
#include "runenv/xml.h"

namespace {

const char* const kProjectName = "my demo.vxp";
const char* const kStem = "my demo";
const char* const kRunId = "12/12/26at04:13:01";
const char* const kStartText = "12/12/26 at 04:13:01";

// Enough lines for a section that its anchor must be scrolled to.
void write_filler(std::ostream& out, const char* section) {
    for (int i = 1; i <= 80; ++i) {
        out << "\t" << section << ": result line " << i << "\n";
    }
}

bool write_run(const std::string& folder, bool xml, const std::string& engine_dir) {
    std::filesystem::create_directories(folder);
    const std::string stem = folder + kStem;
    const std::string result_file = stem + (xml ? ".xml" : ".htm");
    const std::string js_file = stem + ".js";
    xmlOutput = xml;

    Project project;
    settings& run = project.run_settings;
    settings::set_input_file((folder + kProjectName).c_str());
    run.set_result_file(result_file.c_str());
    run.set_js_file(js_file.c_str());
    run.set_tree_file((stem + "_tree.htm").c_str());
    run.set_main_file((stem + "_main.htm").c_str());
    run.set_style_sheet_file((engine_dir + "ftie4style.css").c_str());
    run.set_tree_script_file((engine_dir + "ftiens4.js").c_str());
    run.set_run_id(kRunId);
    E.init_log_file((folder + "Varnex_log.txt").c_str(), false);
    *_AOS_ << "Log of a made-up run for the browser tests of the result pages\n";

    std::fstream document(result_file, std::ios::out | std::ios::trunc);
    if (!document.is_open()) {
        std::cerr << "cannot write " << result_file << "\n";
        return false;
    }
    run.set_ofs(&document);

    project.New_print_html_frames_output(false);
    {
        std::ofstream js(js_file, std::ios::out | std::ios::trunc);
        TJSOut(js).foldersTree(engine_dir.c_str(), folder.c_str(),
                               (std::string("VARNEX RESULTS (") + kProjectName + ")").c_str(), "");
    }
    print_js_varnex_log_entry(run);
    project.New_print_html_results_header(xml);
    document << THeader("Varnex results");

    print_js_aux_entry(run, 1, "", (std::string("Run of ") + kStartText).c_str());
    TXmlTag run_tag("run");
    TXmlTag::time = kStartText;
    if (xml) {
        document << run_tag.open();
    }
    const std::string slashes(68, '/');
    document << "\n" << slashes << "\nRUN NUMBER 1 (" << kStartText << ")\n" << slashes << "\n\n";
    if (xml) {
        document << run_tag.close();
    }

    print_js_doc_entry(run, 1, "_run_information", "Settings");
    document << "\nProject information:\n--------------------\n"
             << "\tNbSamples      =  2\n\tDataType       =  DNA\n\tGenotypicData  =  0\n\n";
    write_filler(document, "Settings used");

    {
        std::ofstream js(js_file, std::ios::out | std::ios::app);
        TJSOut(js).aux(2, "Samples", "");
    }
    const std::string equals(78, '=');
    document << "\n" << equals << "\n== ANALYSES AT THE INTRA-POPULATION LEVEL\n" << equals << "\n";
    print_js_doc_entry(run, 2, "_pop_1", "Sample A & B <x>");
    // Result text is markup text in both document forms.
    document << "\nPopulation '" << markup_escape("Sample A & B <x>") << "'\n";
    write_filler(document, "first sample");
    print_js_doc_entry(run, 2, "_pop_2", "Second sample");
    document << "\nPopulation 'Second sample'\n";
    write_filler(document, "second sample");

    print_js_aux_entry(run, 2, "_pop_gen_struct", "Genetic structure (samp=pop)");
    print_js_doc_entry(run, 2, "_pop_amova", "AMOVA");
    TXmlTag amova_tag("amova");
    if (xml) {
        document << amova_tag.open();
    }
    document << "\nAMOVA RESULTS\n";
    write_filler(document, "amova");
    if (xml) {
        document << amova_tag.close();
    }

    document << "\n"
             << slashes << "\nEND OF RUN NUMBER 1 (" << kStartText << ")"
             << "\nTotal computing time for this run : 0h 0m 0s 12 ms\n"
             << slashes << "\n\n";
    project.New_print_html_results_footer(false, xml);
    run.set_ofs(nullptr);
    document.close();
    E.CloseLog_file();
    return !document.fail();
}

std::string as_folder(std::string path) {
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    return path;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: result_pages_fixture OUT_DIR ENGINE_DIR\n";
        return 2;
    }
    const std::string out_dir =
        as_folder(std::filesystem::weakly_canonical(std::filesystem::absolute(argv[1])).string());
    const std::string engine_dir =
        as_folder(std::filesystem::weakly_canonical(std::filesystem::absolute(argv[2])).string());
    const bool written = write_run(out_dir + "xml/", true, engine_dir) &&
                         write_run(out_dir + "html/", false, engine_dir);
    return written ? 0 : 1;
}
