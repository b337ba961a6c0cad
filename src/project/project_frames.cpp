// The fixed frame of a run's results: the frameset page (tree menu on the
// left, result document on the right), the tree-menu page that loads the
// scripts of the engine directory and the tree-menu data file, and the
// opening and closing of the result document in its XML or HTML form.
#include <fstream>
#include <functional>
#include <ostream>

#include "foundation/errors.h"
#include "foundation/public.h"
#include "project/project.h"
#include "runenv/xml.h"

namespace {

// Builds the browser view of a run from two standalone pages and a wrapper around the result
// document. The pages are created through write_page, while the header and footer go into the
// result stream that the run already holds open. Pages refer to one another by bare file name, so
// they must lie in one folder, whereas engine files are reached by full address. The header has to
// come before any result text and the footer after it, both with the same xml value, because the
// footer closes what the header opened.
constexpr const char* kFramesPlace = "Project::New_print_html_frames_output()";

// A file's name as a page beside it refers to it: blanks as "%20",
// backslashes as '/', no folder; made safe as an attribute value.
my_string relative_name(const my_string& path) {
    my_string name = path.convert_blank_to_html_blank();
    // This has to come before removePath, which recognises only '/' as a separator. For example
    // "C:\my runs\a b.htm" becomes "C:/my%20runs/a%20b.htm" and then "a%20b.htm".
    name.convert_to_slash();
    removePath(name);
    return markup_attribute_escape(name);
}

// A full name as the text of a "file:///" address: blanks as "%20",
// backslashes as '/'.
my_string file_address(const my_string& path) {
    my_string name = path.convert_blank_to_html_blank();
    name.convert_to_html_slash();
    // Returned unescaped, since address_folder may still cut it and a file name may be added;
    // callers apply markup_attribute_escape when they write it.
    return name;
}

// The folder part of a file address, with its final '/'.
my_string address_folder(const my_string& address) {
    my_string folder = address;
    // The path is cut in place, hence the copy. Callers append a file name directly to the result,
    // relying on its final '/'.
    folder.extract_path();
    return folder;
}

// Writes a page anew (a link under its name is replaced, never followed); a
// page that cannot be written is reported and the run goes on without it.
void write_page(const my_string& path, const std::function<void(std::ostream&)>& text) {
    std::ofstream out;
    const bool opened = open_new_file(out, path.c_str());
    if (opened) {
        text(out);
        // Closing flushes the buffered text, and a failed flush sets the fail state. The test
        // below would miss such an error, a full disk for instance, if the file were still open.
        out.close();
    }
    if (!opened || out.fail()) {
        E.report(WARNING, kFramesPlace, MessageCode::INVALID_DATA_OR_OUTPUT,
                 my_string("cannot write the result page ") + path);
    }
}

} // namespace

void removePath(my_string& name) {
    // Stays -1 when there is no '/', and the name is then left unchanged; an empty name takes the
    // same way out.
    int last = -1;
    for (int i = 0; i < name.length(); ++i) {
        if (name[i] == '/') {
            last = i;
        }
    }
    if (last < 0) {
        return;
    }
    // For "res/a.htm" the last '/' is at 3, so copying starts at 4 and gives "a.htm". A name that
    // ends in '/' becomes empty.
    my_string rest;
    for (int i = last + 1; i < name.length(); ++i) {
        rest += name[i];
    }
    name = rest;
}

void Project::New_print_html_frames_output(bool /*unused*/) {
    const settings& s = run_settings;
    my_string project_name = settings::get_input_file();
    project_name.rm_path();

    // The lambda runs inside write_page, so its references to local variables stay valid; it is
    // not run when the page cannot be opened. A failure here does not prevent the tree page from
    // being written.
    write_page(s.get_main_file(), [&](std::ostream& out) {
        out << "\n<html>"
            << "\n<!--Varnex results frame file-->\n"
            << "\n<head>"
            << "\n<title> Varnex Result Browser - " << markup_escape(project_name) << "\n</title>"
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
            << "\n  <FRAME src=\"" << relative_name(s.get_tree_file()) << "\" name=\"treeframe\">"
            << "\n  <FRAME SRC=\"" << relative_name(s.get_result_file()) << "\" name=\"basefrm\">"
            << "\n</FRAMESET>"
            << "\n"
            << "\n"
            << "\n</html>" << std::endl;
    });

    // Kept in one variable because the tree page uses it three times: for the folder of ua.js, for
    // the tree script itself and for the credit link. The script ua.js is therefore expected
    // beside the tree script.
    const my_string tree_script = file_address(s.get_tree_script_file());
    write_page(s.get_tree_file(), [&](std::ostream& out) {
        // The order of the scripts matters: the data file calls functions such as gFld and insFld,
        // so it is loaded after the tree script, and initializeDocument() runs in the body once
        // all of them are loaded.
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
            << "\n<script src=\"file:///" << markup_attribute_escape(address_folder(tree_script))
            << "ua.js\"></script>"
            << "\n"
            << "\n<!-- Infrastructure code for the tree -->"
            << "\n<script src=\"file:///" << markup_attribute_escape(tree_script) << "\"></script>"
            << "\n"
            << "\n<!-- Execution of the code that actually builds the specific tree."
            << "\n     The variable foldersTree creates its structure with calls to"
            << "\n\t  gFld, insFld, and insDoc -->"
            << "\n<script src=\"" << relative_name(s.get_js_file()) << "\"></script>"
            << "\n"
            << "\n</head>"
            << "\n"
            << "\n<body topmargin=16 marginheight=16>"
            << "\n"
            << "\n<!-- Tree menu credit -->"
            << "\n<table border=0 style=\"position:absolute; top:0; left:0\"><tr><td>"
               "<font size=-2 color=silver><a style=\"font-size:7pt;text-decoration:none;"
               "color:silver\" href=\"file:///"
            << markup_attribute_escape(tree_script)
            << "\" target=\"_blank\">JavaScript Tree Menu</a></font></td></tr></table>"
            << "\n"
            << "\n<!-- Build the browser's objects and display default view of the tree. -->"
            << "\n<script>initializeDocument()</script>"
            << "\n<noscript>"
            << "\nA tree for site navigation will open here if you enable JavaScript in your "
               "browser."
            << "\n</noscript>"
            << "\n"
            << "\n</html>"
            << "\n"
            << std::endl;
    });
}

void Project::New_print_html_results_header(bool xml) {
    std::fstream* document = run_settings.ofs();
    // Without a result document there is nothing to frame; the footer makes the same test, so the
    // pair is skipped together.
    if (document == nullptr) {
        return;
    }
    std::ostream& out = *document;
    if (xml) {
        // Only the folder of the configured style sheet is used, and the file name is fixed:
        // "C:/engine/any.xsl" gives "C:/engine/VarnexStyleSheet.xsl".
        const my_string sheet = address_folder(file_address(run_settings.get_style_sheet_file())) +
                                "VarnexStyleSheet.xsl";
        // XML allows nothing before its declaration, so this text starts without the line break
        // that opens the HTML form, and the header must be the first thing written to the
        // document.
        out << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
            << "\n<?xml-stylesheet type=\"text/xsl\" href=\"file:///"
            << markup_attribute_escape(sheet) << "\"?>"
            << "\n<!--Varnex results file-->\n"
            << "\n"
            << VxlXmlTags::rootTag.write() << "\n"
            << VxlXmlTags::dataTag.write() << std::endl;
    } else {
        // The PRE element left open here keeps the blanks and line breaks of the plain-text tables
        // that the analyses write.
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

// The first argument has no effect; xml alone selects the form. The stream is flushed but stays
// open.
void Project::New_print_html_results_footer(bool /*existed*/, bool xml) {
    std::fstream* document = run_settings.ofs();
    if (document == nullptr) {
        return;
    }
    std::ostream& out = *document;
    if (xml) {
        // The tags close in the reverse of the header's order, data inside root, to keep the XML
        // well formed.
        out << "\n" << VxlXmlTags::dataTag.end() << "\n" << VxlXmlTags::rootTag.end() << std::endl;
    } else {
        out << "\n</PRE>"
            << "\n</body>"
            << "\n</html>\n"
            << std::endl;
    }
}
