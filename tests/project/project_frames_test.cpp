// The frame of a run's results: the frameset and tree-menu pages, the
// opening and closing of the result document in both forms, and the names
// the pages use for the files beside them and in the engine directory.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "project/project.h"
#include "runenv/settings.h"
#include "support/captured_log.h"
#include "support/reports.h"
#include "support/tempdir.h"

namespace {

// A project whose run settings name the pages of "<dir>/<stem>" and an
// engine directory of the Windows form, with blanks.
struct Frames {
    // Declared before the project, so it is constructed first and destroyed last.
    TempDir dir;
    Project project;

    explicit Frames(const std::string& stem, const std::string& extension = ".xml") {
        settings& s = project.run_settings;
        const std::string base = dir.prefix() + stem;
        // Called on the class and not on `s`: the input name is not tied to this project's
        // settings object, unlike the names set below.
        settings::set_input_file(my_string((base + ".vxp").c_str()));
        s.set_result_file(my_string((base + extension).c_str()));
        s.set_tree_file(my_string((base + "_tree.htm").c_str()));
        s.set_js_file(my_string((base + ".js").c_str()));
        s.set_main_file(my_string((base + "_main.htm").c_str()));
        s.set_style_sheet_file(my_string("C:\\Program Files\\engine\\ftie4style.css"));
        s.set_tree_script_file(my_string("C:\\Program Files\\engine\\ftiens4.js"));
    }

    // The opening and closing of the result document, as written.
    std::string document(bool xml) {
        const std::string path = dir.file("document");
        {
            // The inner block ends the stream's life, which flushes and closes the file before it
            // is read back.
            std::fstream out(path, std::ios::out | std::ios::trunc);
            project.run_settings.set_ofs(&out);
            project.New_print_html_results_header(xml);
            // Marks the place of the results, so that the expected texts show exactly what stands
            // before and after them.
            out << "BODY";
            project.New_print_html_results_footer(true, xml);
            // The stream is local to this block; the settings must drop their pointer to it before
            // it is destroyed.
            project.run_settings.set_ofs(nullptr);
        }
        return read_file(path);
    }
};

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

} // namespace

TEST(ResultFrames, RemovePathKeepsTheNameAfterTheLastSlash) {
    // Only '/' separates folders here. A name without one is kept whole, which includes a Windows
    // path with backslashes, and a name that ends in a slash becomes empty.
    const struct {
        const char* name;
        const char* kept;
    } cases[] = {{"data/proj.res/proj_tree.htm", "proj_tree.htm"},
                 {"proj.js", "proj.js"},
                 {"/proj.js", "proj.js"},
                 {"folder/", ""},
                 {"C:\\data\\proj.js", "C:\\data\\proj.js"},
                 {"", ""}};
    for (const auto& c : cases) {
        my_string name(c.name);
        // The name is changed in place, so each case works on its own copy.
        removePath(name);
        EXPECT_EQ(name, my_string(c.kept)) << c.name;
    }
}

TEST(ResultFrames, FramesetPageShowsTheTreeBesideTheDocument) {
    Frames f("my demo");
    f.project.New_print_html_frames_output(false);
    const std::string page = read_file(f.dir.file("my demo_main.htm"));
    // Finding the text at position 0 means that the page begins with it. The title is plain text,
    // so it shows the input file's name without its folder and with its blank kept.
    EXPECT_EQ(page.rfind("\n<html>\n<!--Varnex results frame file-->\n\n<head>\n<title> Varnex "
                         "Result Browser - my demo.vxp\n</title>\n<script>\nfunction op() {",
                         0),
              0u)
        << page;
    // Here the names are URLs: the blank becomes %20, and the folder is dropped because the pages
    // lie beside each other.
    EXPECT_TRUE(contains(page, "\n<FRAMESET cols=\"200,*\">"
                               "\n  <FRAME src=\"my%20demo_tree.htm\" name=\"treeframe\">"
                               "\n  <FRAME SRC=\"my%20demo.xml\" name=\"basefrm\">"
                               "\n</FRAMESET>\n\n\n</html>\n"))
        << page;
}

TEST(ResultFrames, TreePageLoadsTheScriptsOfTheEngineDirectory) {
    Frames f("my demo");
    f.project.New_print_html_frames_output(false);
    const std::string page = read_file(f.dir.file("my demo_tree.htm"));
    // No setting names ua.js: the page must look for it in the engine directory, beside
    // ftiens4.js.
    EXPECT_TRUE(contains(page, "\n<!-- Code for browser detection -->"
                               "\n<script src=\"file:///C:/Program%20Files/engine/ua.js\"></script>"
                               "\n\n<!-- Infrastructure code for the tree -->"
                               "\n<script src=\"file:///C:/Program%20Files/engine/ftiens4.js\">"
                               "</script>\n"))
        << page;
    // The project's own script is named without a folder, since it lies beside the page, and must
    // come after the engine's scripts.
    EXPECT_TRUE(contains(page, "\t  gFld, insFld, and insDoc -->"
                               "\n<script src=\"my%20demo.js\"></script>\n"))
        << page;
    EXPECT_TRUE(contains(page, ">JavaScript Tree Menu</a>")) << page;
    EXPECT_TRUE(contains(page, "\n<script>initializeDocument()</script>\n<noscript>")) << page;
}

TEST(ResultFrames, NamesAreMarkupInThePages) {
    Frames f("a & b");
    f.project.New_print_html_frames_output(false);
    const std::string frames = read_file(f.dir.file("a & b_main.htm"));
    EXPECT_TRUE(contains(frames, "Varnex Result Browser - a &amp; b.vxp\n")) << frames;
    // Two escapes meet in this attribute: the blanks are encoded for the URL and the ampersand for
    // the markup, so "a & b" becomes "a%20&amp;%20b". In the title above, only the ampersand
    // changes.
    EXPECT_TRUE(contains(frames, "<FRAME src=\"a%20&amp;%20b_tree.htm\"")) << frames;
}

TEST(ResultFrames, XmlDocumentOpensWithItsStyleSheetAndClosesAsAppendsExpect) {
    Frames f("proj");
    // The style sheet is VarnexStyleSheet.xsl in the engine directory, although the settings name
    // ftie4style.css there: the folder is used, not the file name. The footer closes the two
    // elements in the reverse order of their opening.
    EXPECT_EQ(f.document(true), "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
                                "\n<?xml-stylesheet type=\"text/xsl\" "
                                "href=\"file:///C:/Program%20Files/engine/VarnexStyleSheet.xsl\"?>"
                                "\n<!--Varnex results file-->\n\n<Varnex>\n\n<data>\n\n"
                                "BODY\n</data>\n\n</Varnex>\n\n");
}

TEST(ResultFrames, HtmlDocumentIsOnePreformattedBlock) {
    // The header opens the PRE block and the footer closes it, so everything a run writes in
    // between keeps its line breaks and columns.
    Frames f("proj", ".htm");
    EXPECT_EQ(f.document(false),
              "\n<html>\n<!--Varnex results file-->\n\n<head>\n<style>"
              "\nBODY {background-color: white; font-size: 8pt; font-family: Courier New}"
              "\n</style>\n</head>\n\n<body bgcolor=white>\n\n<PRE>\n"
              "BODY\n</PRE>\n</body>\n</html>\n\n");
}

TEST(ResultFrames, PageThatCannotBeWrittenIsReported) {
    CapturedLog log;
    Frames f("proj");
    // The folder "missing" does not exist, so this page cannot be opened. The tree page keeps its
    // valid name, which lets the last check show that one failure does not stop the other page.
    f.project.run_settings.set_main_file(my_string(f.dir.file("missing/proj_main.htm").c_str()));
    f.project.New_print_html_frames_output(false);
    // The message must give the full path of the page that failed, not just its name.
    EXPECT_EQ(compare_reports(
                  log, {{"WARNING", "Project::New_print_html_frames_output()",
                         static_cast<int>(MessageCode::INVALID_DATA_OR_OUTPUT),
                         "cannot write the result page " + f.dir.file("missing/proj_main.htm")}}),
              "");
    EXPECT_TRUE(contains(read_file(f.dir.file("proj_tree.htm")), "initializeDocument()"))
        << "the other page is still written";
}
