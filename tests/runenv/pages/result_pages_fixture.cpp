// Writes the result pages of a small made-up project run for the browser
// tests of the page files: the frameset page, the tree-menu page, the
// tree-menu data file, the result document and the log, laid out as a
// project run lays them out. The data file, the header block, the section
// tags and the anchors come from the engine's own markup writers; the
// frameset and tree pages and the document's opening and closing are written
// here with the texts that the project run writes.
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
#include "runenv/errors.h"
#include "runenv/html_out.h"
#include "runenv/output_switch.h"
#include "runenv/settings.h"
#include "runenv/xml.h"

namespace {

const char* const kProjectName = "my demo.vxp";
const char* const kStem = "my demo";
const char* const kRunId = "12/12/26at04:13:01";
const char* const kStartText = "12/12/26 at 04:13:01";

// A name as a page refers to a file beside it: blanks as %20, backslashes as
// '/', and no folder.
std::string relative_name(const std::string& path) {
    my_string name = my_string(path.c_str()).convert_blank_to_html_blank();
    name.convert_to_slash();
    std::string out(name.c_str());
    const std::string::size_type slash = out.rfind('/');
    return slash == std::string::npos ? out : out.substr(slash + 1);
}

// A full name as a file address without its "file:///" prefix.
std::string address(const std::string& path) {
    my_string name = my_string(path.c_str()).convert_blank_to_html_blank();
    name.convert_to_slash();
    return name.c_str();
}

std::string folder_of(const std::string& address_text) {
    my_string name(address_text.c_str());
    name.extract_path();
    return name.c_str();
}

void write_frameset(const std::string& main_file, const std::string& tree_file,
                    const std::string& result_file) {
    std::ofstream out(main_file, std::ios::out | std::ios::trunc);
    out << "\n<html>"
        << "\n<!--Varnex results frame file-->\n"
        << "\n<head>"
        << "\n<title> Varnex Result Browser - " << kProjectName << "\n</title>"
        << "\n<script>"
        << "\nfunction op() { //This function is used with folders that do not open pages "
           "themselves. See online docs."
        << "\n}"
        << "\n</script>"
        << "\n</head>"
        << "\n"
        << "\n<!-- Result browser: a tree menu of the result sections on the left,"
        << "\n     the result document on the right; the tree is drawn by the script"
        << "\n     ftiens4.js of the engine directory. -->"
        << "\n"
        << "\n<FRAMESET cols=\"200,*\">"
        << "\n  <FRAME src=\"" << relative_name(tree_file) << "\" name=\"treeframe\">"
        << "\n  <FRAME SRC=\"" << relative_name(result_file) << "\" name=\"basefrm\">"
        << "\n</FRAMESET>"
        << "\n"
        << "\n"
        << "\n</html>" << std::endl;
}

void write_tree_page(const std::string& tree_file, const std::string& js_file,
                     const std::string& engine_dir) {
    const std::string tree_script = address(engine_dir + "ftiens4.js");
    std::ofstream out(tree_file, std::ios::out | std::ios::trunc);
    out << "   <!-- Tree menu of the result browser, drawn by ftiens4.js -->"
        << "\n"
        << "\n<html>"
        << "\n"
        << "\n<head>"
        << "\n"
        << "\n<style>"
        << "\n   BODY {background-color: white}"
        << "\n   TD {font-size: 8pt;"
        << "\n       font-family: verdana,helvetica;"
        << "\n\t   text-decoration: none;}"
        << "\n   A  {text-decoration: none;"
        << "\n       color: black}"
        << "\n"
        << "\n    .specialClass {font-family:garamond; font-size:12pt;color:green;"
           "font-weight:bold;text-decoration:underline}"
        << "\n</style>"
        << "\n"
        << "\n"
        << "\n<!-- Code for browser detection -->"
        << "\n<script src=\"file:///" << folder_of(tree_script) << "ua.js\"></script>"
        << "\n"
        << "\n<!-- Infrastructure code for the tree -->"
        << "\n<script src=\"file:///" << tree_script << "\"></script>"
        << "\n"
        << "\n<!-- Execution of the code that actually builds the specific tree."
        << "\n     The variable foldersTree creates its structure with calls to"
        << "\n\t  gFld, insFld, and insDoc -->"
        << "\n<script src=\"" << relative_name(js_file) << "\"></script>"
        << "\n"
        << "\n</head>"
        << "\n"
        << "\n<body topmargin=16 marginheight=16>"
        << "\n"
        << "\n<!-- Tree menu credit -->"
        << "\n<table border=0 style=\"position:absolute; top:0; left:0\"><tr><td>"
           "<font size=-2 color=silver><a style=\"font-size:7pt;text-decoration:none;"
           "color:silver\" href=\"about:blank\" target=\"_blank\">JavaScript Tree Menu</a>"
           "</font></td></tr></table>"
        << "\n"
        << "\n<!-- Build the browser's objects and display default view of the tree. -->"
        << "\n<script>initializeDocument()</script>"
        << "\n<noscript>"
        << "\nA tree for site navigation will open here if you enable JavaScript in your browser."
        << "\n</noscript>"
        << "\n"
        << "\n</html>"
        << "\n"
        << std::endl;
}

void write_document_opening(std::ostream& out, bool xml, const std::string& engine_dir) {
    if (xml) {
        const std::string sheet = folder_of(address(engine_dir + "ftie4style.css"));
        out << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
            << "\n<?xml-stylesheet type=\"text/xsl\" href=\"file:///" << sheet
            << "VarnexStyleSheet.xsl\"?>"
            << "\n<!--Varnex results file-->\n"
            << "\n"
            << VxlXmlTags::rootTag.write() << "\n"
            << VxlXmlTags::dataTag.write() << std::endl;
    } else {
        out << "\n<html>"
            << "\n<!--Varnex results file-->\n"
            << "\n<head>"
            << "\n<style>"
            << "\nBODY {background-color: white; font-size: 8pt; font-family: Courier New}"
            << "\n</style>"
            << "\n</head>\n"
            << "\n<body bgcolor=white>\n"
            << "\n<PRE>" << std::endl;
    }
}

void write_document_closing(std::ostream& out, bool xml) {
    if (xml) {
        out << "\n" << VxlXmlTags::dataTag.end() << "\n" << VxlXmlTags::rootTag.end() << std::endl;
    } else {
        out << "\n</PRE>"
            << "\n</body>"
            << "\n</html>\n"
            << std::endl;
    }
}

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

    settings run;
    run.set_result_file(result_file.c_str());
    run.set_js_file(js_file.c_str());
    run.set_run_id(kRunId);
    E.init_log_file((folder + "Varnex_log.txt").c_str(), false);
    *_AOS_ << "Log of a made-up run for the browser tests of the result pages\n";

    std::fstream document(result_file, std::ios::out | std::ios::trunc);
    if (!document.is_open()) {
        std::cerr << "cannot write " << result_file << "\n";
        return false;
    }
    run.set_ofs(&document);

    write_frameset(stem + "_main.htm", stem + "_tree.htm", result_file);
    write_tree_page(stem + "_tree.htm", js_file, engine_dir);
    {
        std::ofstream js(js_file, std::ios::out | std::ios::trunc);
        TJSOut(js).foldersTree(engine_dir.c_str(), folder.c_str(),
                               (std::string("VARNEX RESULTS (") + kProjectName + ")").c_str(), "");
    }
    print_js_varnex_log_entry(run);
    write_document_opening(document, xml, engine_dir);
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
    write_document_closing(document, xml);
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
