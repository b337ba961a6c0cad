/*
 * Pins the exact text written for the tree menu and for the anchors in the result document. The
 * first group of tests drives TJSOut on a string stream through small helpers and compares whole
 * lines. The second group calls the free entry functions on a settings object, then reads the
 * files back, so that the link in the script and the anchor in the document are checked against
 * the same run identifier. That group switches the global xmlOutput, which the fixture saves and
 * restores.
 */
#include "runenv/html_out.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "foundation/errors.h"
#include "runenv/output_switch.h"
#include "runenv/settings.h"
#include "support/captured_log.h"
#include "support/tempdir.h"

namespace {

std::string folders_tree(const char* icons, const char* title, const char* link) {
    std::ostringstream out;
    // The word passed second is absent from the block expected in FoldersTreeBlock, so the exact
    // comparison there fails if that argument ever reaches the output.
    TJSOut(out).foldersTree(icons, "unused", title, link);
    return out.str();
}

std::string aux_line(int level, const char* name, const char* link) {
    std::ostringstream out;
    TJSOut(out).aux(level, name, link);
    return out.str();
}

std::string doc_line(int level, const char* name, const char* link) {
    std::ostringstream out;
    TJSOut(out).doc(level, name, link);
    return out.str();
}

} // namespace

TEST(TreeMenuScript, FoldersTreeBlock) {
    // In the icon path backslashes turn into slashes and the blank into %20, while the title keeps
    // its blanks and gains the <i> pair.
    EXPECT_EQ(folders_tree("C:\\Program Files\\Varnex\\", "VARNEX RESULTS (proj.vxp)", ""),
              "\nUSETEXTLINKS = 1"
              "\nSTARTALLOPEN = 0"
              "\nWRAPTEXT = 1"
              "\nPRESERVESTATE = 0"
              "\nHIGHLIGHT = 1"
              "\nICONPATH = 'file:///C:/Program%20Files/Varnex/'    //change if the gif's folder "
              "is a subfolder, for example: 'images/'"
              "\n\n"
              "foldersTree = gFld(\"<i>VARNEX RESULTS (proj.vxp)</i>\", \"\")\n");
}

TEST(TreeMenuScript, FolderAndDocumentLinesByLevel) {
    struct Case {
        bool folder;
        int level;
        const char* expected;
    };
    // The level sets both the tabs and the parent. A folder at level n defines aux n and hangs
    // under aux n-1, or under foldersTree at level 1; a document at level n hangs under aux n
    // itself, or under foldersTree at level 0. So folder 3 and document 2 share the parent aux2.
    const Case cases[] = {
        {true, 1, "\taux1 = insFld(foldersTree, gFld(\"Samples\", \"res.htm#x\"))\n"},
        {true, 2, "\t\taux2 = insFld(aux1, gFld(\"Samples\", \"res.htm#x\"))\n"},
        {true, 3, "\t\t\taux3 = insFld(aux2, gFld(\"Samples\", \"res.htm#x\"))\n"},
        {false, 0, "insDoc(foldersTree, gLnk(\"R\", \"Samples\", \"res.htm#x\"))\n"},
        {false, 1, "\tinsDoc(aux1, gLnk(\"R\", \"Samples\", \"res.htm#x\"))\n"},
        {false, 2, "\t\tinsDoc(aux2, gLnk(\"R\", \"Samples\", \"res.htm#x\"))\n"},
        {false, 3, "\t\t\tinsDoc(aux3, gLnk(\"R\", \"Samples\", \"res.htm#x\"))\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder ? "aux " : "doc ") + std::to_string(c.level));
        EXPECT_EQ(c.folder ? aux_line(c.level, "Samples", "res.htm#x")
                           : doc_line(c.level, "Samples", "res.htm#x"),
                  c.expected);
    }
}

TEST(TreeMenuScript, BlanksInLinksBecomePercent20AndNamesKeepThem) {
    EXPECT_EQ(doc_line(0, "Pop 1 of 3", "my results.htm#a"),
              "insDoc(foldersTree, gLnk(\"R\", \"Pop 1 of 3\", \"my%20results.htm#a\"))\n");
    EXPECT_EQ(aux_line(1, "Pop 1", "my results.htm#a"),
              "\taux1 = insFld(foldersTree, gFld(\"Pop 1\", \"my%20results.htm#a\"))\n");
}

TEST(TreeMenuScript, NamesFromTheProjectCannotBreakOutOfTheScriptString) {
    struct Case {
        const char* name;
        const char* written;
    };
    // Quotes, angle brackets and ampersands become HTML entities, but backslashes and newlines
    // become script escapes. An entity's own ampersand must not be escaped again: a quote has to
    // give &quot; and not &amp;quot;.
    const Case cases[] = {
        {"Pop \"A\"", "Pop &quot;A&quot;"},
        {"O'Hara", "O&#39;Hara"},
        {"\"));alert(1);//", "&quot;));alert(1);//"},
        {"</script><script>alert(1)</script>",
         "&lt;/script&gt;&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"back\\slash", "back\\\\slash"},
        {"two\nlines", "two\\nlines"},
        {"R&D", "R&amp;D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(doc_line(0, c.name, "r.htm#a"),
                  std::string("insDoc(foldersTree, gLnk(\"R\", \"") + c.written +
                      "\", \"r.htm#a\"))\n");
        EXPECT_EQ(aux_line(1, c.name, "r.htm#a"),
                  std::string("\taux1 = insFld(foldersTree, gFld(\"") + c.written +
                      "\", \"r.htm#a\"))\n");
    }
    // The title's quote is escaped but the <i> pair around it stays markup, so escaping must cover
    // the title alone.
    const std::string tree = folders_tree("/opt/varnex/", "VARNEX RESULTS (it\"s.vxp)", "");
    EXPECT_NE(tree.find("foldersTree = gFld(\"<i>VARNEX RESULTS (it&quot;s.vxp)</i>\", \"\")\n"),
              std::string::npos);
}

TEST(TreeMenuScript, LinksAndIconFolderStayInsideTheirStrings) {
    // Links use percent codes where names use entities, and the # stays literal because it
    // separates the file from the anchor.
    EXPECT_EQ(doc_line(0, "a", "it's \"my\" <run>.htm#a"),
              "insDoc(foldersTree, gLnk(\"R\", \"a\", \"it%27s%20%22my%22%20%3Crun%3E.htm#a\"))\n");
    // Unlike in the icon folder, a backslash in a link is doubled, not turned into a slash.
    EXPECT_EQ(doc_line(0, "a", "dir\\x\n.htm"),
              "insDoc(foldersTree, gLnk(\"R\", \"a\", \"dir\\\\x\\n.htm\"))\n");
    const std::string tree = folders_tree("/home/o'neil/varnex/", "T", "");
    EXPECT_NE(tree.find("\nICONPATH = 'file:////home/o%27neil/varnex/'    //change"),
              std::string::npos);
}

namespace {

// A result document and a tree-menu data file in a fresh folder, with the run
// identifier of a run started on 12 December 2026 at 04:13:01.
class EntryFunctions : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_xml_ = xmlOutput;
        s_.set_run_id("12/12/26 at 04:13:01");
        s_.set_result_file(dir_.file("my proj.xml").c_str());
        s_.set_js_file(dir_.file("my proj.js").c_str());
        doc_.open(dir_.file("my proj.xml"), std::ios::out | std::ios::trunc);
        s_.set_ofs(&doc_);
    }
    void TearDown() override { xmlOutput = saved_xml_; }

    std::string document() {
        // Text still buffered in doc_ would be missing when the file is read by name.
        doc_.flush();
        return read_file(dir_.file("my proj.xml"));
    }
    // The fixture holds no stream on this file, so the entry functions must have written their
    // text out by the time they return.
    std::string script() const { return read_file(dir_.file("my proj.js")); }

    // Declared before doc_, so it is destroyed only after the stream has closed its file.
    TempDir dir_;
    settings s_;
    std::fstream doc_;

  private:
    bool saved_xml_ = true;
};

} // namespace

TEST_F(EntryFunctions, AnchorNameFromTheRunIdentifier) {
    // Slashes and colons become underscores, blanks are dropped, and the given name is appended
    // without a separator.
    EXPECT_STREQ(build_anchor_name(s_, "pop1").c_str(), "12_12_26at04_13_01pop1");
    EXPECT_STREQ(build_anchor_name(s_, "").c_str(), "12_12_26at04_13_01");
    s_.set_run_id("a\\b\tc d:e/f");
    EXPECT_STREQ(build_anchor_name(s_, "x").c_str(), "a_bcd_e_fx");
}

TEST_F(EntryFunctions, DocumentEntryInXmlMode) {
    xmlOutput = true;
    print_js_doc_entry(s_, 2, "pop1", "Sample 1");
    // In XML mode the anchor stands between a closing and a reopening data tag, which keeps it
    // outside the data sections.
    EXPECT_EQ(document(), "</data>\n\n <A NAME=\"12_12_26at04_13_01pop1\"></A> \n<data>\n\n");
    EXPECT_EQ(script(), "\t\tinsDoc(aux2, gLnk(\"R\", \"Sample 1\", "
                        "\"my%20proj.xml#12_12_26at04_13_01pop1\"))\n");
}

TEST_F(EntryFunctions, EntriesInHtmlModeAppendInCallOrder) {
    xmlOutput = false;
    // An empty anchor name leaves the bare run identifier as the target, which serves as the
    // anchor for the whole run.
    print_js_aux_entry(s_, 1, "", "Run of 12/12/26 at 04:13:01");
    print_js_doc_entry(s_, 1, "amova", "AMOVA");
    EXPECT_EQ(document(), "<A NAME=\"12_12_26at04_13_01\"></A>\n"
                          "<A NAME=\"12_12_26at04_13_01amova\"></A>\n");
    EXPECT_EQ(script(), "\taux1 = insFld(foldersTree, gFld(\"Run of 12/12/26 at 04:13:01\", "
                        "\"my%20proj.xml#12_12_26at04_13_01\"))\n"
                        "\tinsDoc(aux1, gLnk(\"R\", \"AMOVA\", "
                        "\"my%20proj.xml#12_12_26at04_13_01amova\"))\n");
}

TEST_F(EntryFunctions, LogEntryLinksTheLogFileWithoutItsFolder) {
    {
        CapturedLog log; // a log named Varnex_log.txt in a folder of its own
        print_js_varnex_log_entry(s_);
    }
    EXPECT_EQ(script(),
              "insDoc(foldersTree, gLnk(\"R\", \"Varnex log file\", \"Varnex_log.txt\"))\n");
    // The log link has no anchor part, so nothing may be added to the result document.
    EXPECT_EQ(document(), "");
}
