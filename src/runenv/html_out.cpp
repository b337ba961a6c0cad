/*
 * Builds the script lines of the tree menu and ties each section entry to an anchor in the result
 * document. An entry function writes the anchor to the result stream, then appends a menu line
 * whose link ends in that same anchor name. The menu lines refer to each other through script
 * variables, so the root line must come first and a folder's line before the lines of its
 * children. The menu file is opened for appending at each entry and closed on return, which keeps
 * the lines in call order.
 */
#include "runenv/html_out.h"

#include <cassert>
#include <fstream>

#include "foundation/errors.h"
#include "foundation/public.h"
#include "runenv/output_switch.h"
#include "runenv/settings.h"
#include "runenv/xml.h"

namespace {

my_string decimal(int value) {
    // Sixteen characters hold any 32-bit value: "-2147483648" takes 11 and the closing null one
    // more.
    char buffer[16];
    return my_string(my_itoa(value, buffer, 10));
}

my_string tabs(int level) {
    my_string out;
    for (int i = 0; i < level; ++i) {
        out += '\t';
    }
    return out;
}

// A name shown by the tree menu: the menu renders it as HTML inside a script
// string, so it is escaped for both.
my_string js_name(const my_string& name) {
    // Markup goes first because the browser undoes the layers in reverse: the script string is
    // read before its text is rendered as HTML.
    return js_escape(markup_escape(name));
}

enum class EntryKind { Document, Folder };

// False when the tree-menu data file could not be opened.
bool print_js_entry(settings& s, int level, const char* suffix, const char* text, EntryKind kind) {
    assert(s.ofs() != nullptr && "the result document must be open");
    std::ofstream js;
    (void)open_append_file(js, s.get_js_file().c_str()); // never through a link
    const my_string anchor = build_anchor_name(s, suffix);
    if (xmlOutput) {
        *s.ofs() << xml_anchor(anchor);
    } else {
        *s.ofs() << html_anchor(anchor);
    }
    // The link keeps only the file name, so it is relative: "out/run.htm" with anchor "A_1" gives
    // "run.htm#A_1".
    my_string link = s.get_result_file();
    link.rm_path();
    link += "#";
    link += anchor;
    const my_string name(text != nullptr ? text : "");
    TJSOut out(js);
    if (kind == EntryKind::Document) {
        out.doc(level, name, link);
    } else {
        out.aux(level, name, link);
    }
    // Output to a stream that failed to open is dropped, so the calls above need no guard and the
    // failure shows only here.
    return js.is_open();
}

} // namespace

my_string js_link(const my_string& link) {
    // A percent sign is not encoded below, so the %20 made here survives: a "b" becomes
    // a%20%22b%22.
    const my_string spaced = link.convert_blank_to_html_blank();
    my_string encoded;
    for (int i = 0; i < spaced.length(); ++i) {
        switch (spaced[i]) {
        case '"':
            encoded += "%22";
            break;
        case '\'':
            encoded += "%27";
            break;
        case '<':
            encoded += "%3C";
            break;
        case '>':
            encoded += "%3E";
            break;
        default:
            encoded += spaced[i];
            break;
        }
    }
    return js_escape(encoded);
}

void TJSOut::foldersTree(const my_string& icon_folder, const my_string& /*unused_path*/,
                         const my_string& title, const my_string& link) {
    my_string icons = icon_folder;
    icons.convert_to_slash();
    out_ << "\nUSETEXTLINKS = 1"
         << "\nSTARTALLOPEN = 0"
         << "\nWRAPTEXT = 1"
         << "\nPRESERVESTATE = 0"
         << "\nHIGHLIGHT = 1"
         << "\nICONPATH = 'file:///" << js_link(icons)
         << "'    //change if the gif's folder is a subfolder, for example: 'images/'"
         << "\n\n"
         << "foldersTree = gFld(\"<i>" << js_name(title) << "</i>\", \"" << js_link(link)
         << "\")\n";
}

void TJSOut::aux(int level, const my_string& name, const my_string& link) {
    out_ << tabs(level) << "aux" << decimal(level) << " = insFld(";
    // Level 2 gives "aux2 = insFld(aux1, ...". A later folder of the same level reassigns its
    // variable, so the children that follow hang under the newest one. Levels start at 1 here.
    if (level == 1) {
        out_ << "foldersTree";
    } else {
        out_ << "aux" << decimal(level - 1);
    }
    out_ << ", gFld(\"" << js_name(name) << "\", \"" << js_link(link) << "\"))\n";
}

void TJSOut::doc(int level, const my_string& name, const my_string& link) {
    out_ << tabs(level) << "insDoc(";
    // Here the level names the parent itself, so a document at level 1 and a folder at level 2 are
    // siblings under aux1.
    if (level == 0) {
        out_ << "foldersTree";
    } else {
        out_ << "aux" << decimal(level);
    }
    out_ << ", gLnk(\"R\", \"" << js_name(name) << "\", \"" << js_link(link) << "\"))\n";
}

my_string build_anchor_name(const settings& s, const char* suffix) {
    my_string anchor = s.get_run_id();
    anchor.remove_blanks();
    anchor.convert_to_underline();
    // The suffix is added after the clean-up and keeps its characters: "my run/A:1" with "_x"
    // gives "myrun_A_1_x". A null suffix leaves the run part alone.
    if (suffix != nullptr) {
        anchor += suffix;
    }
    return anchor;
}

void print_js_doc_entry(settings& s, int level, const char* suffix, const char* text) {
    (void)print_js_entry(s, level, suffix, text, EntryKind::Document);
}

bool append_js_doc_entry(settings& s, int level, const char* suffix, const char* text) {
    return print_js_entry(s, level, suffix, text, EntryKind::Document);
}

void print_js_aux_entry(settings& s, int level, const char* suffix, const char* text) {
    (void)print_js_entry(s, level, suffix, text, EntryKind::Folder);
}

void print_js_varnex_log_entry(settings& s) {
    std::ofstream js;
    (void)open_append_file(js, s.get_js_file().c_str());
    my_string log_name = E.get_log_file_name();
    log_name.rm_path();
    TJSOut(js).doc(0, "Varnex log file", log_name);
}
