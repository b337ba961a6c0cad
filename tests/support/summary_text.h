// Test support: pieces of the text of the within-sample summary tables.
#pragma once

#include <string>
#include <vector>

// `n` dashes and a line end.
inline std::string dashes(int n) {
    return std::string(static_cast<size_t>(n), '-') + "\n";
}

// The part of a result document from the anchor of the summary table
// `tag` (sample pass, first run: "run1" in the tests that name the run, the
// run's time in a whole run) up to the next anchor, or to the end.
inline std::string summary_section(const std::string& doc, const std::string& tag, bool xml) {
    const std::string anchor_end = "_comp_sum_" + tag + "\"></A>";
    const std::size_t end = doc.find(anchor_end);
    if (end == std::string::npos) {
        return "";
    }
    std::size_t from = doc.rfind("<A NAME=\"", end);
    if (xml) {
        from = doc.rfind("</data>", from);
    }
    std::size_t to = doc.find("<A NAME=", end + anchor_end.size());
    if (to != std::string::npos && xml) {
        to = doc.rfind("</data>", to);
    }
    return doc.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// The anchor of a summary table as the document carries it.
inline std::string summary_anchor(const std::string& tag, bool xml) {
    const std::string a = "<A NAME=\"run1_comp_sum_" + tag + "\"></A>";
    return xml ? "</data>\n\n " + a + " \n<data>\n\n" : a + "\n";
}

// The column heads of the samples named, each in a column `w` wide, then
// "Mean" and "s.d." in 12.
inline std::string column_heads(std::initializer_list<const char*> names, int w = 12) {
    std::string out;
    for (const char* n : names) {
        const std::string s(n);
        out += std::string(static_cast<size_t>(w) - s.size(), ' ') + s;
    }
    return out + "        Mean        s.d.";
}

// The tree-menu titles of the summary tables of microsatellite samples, in
// the order of the tables.
inline const std::vector<std::string>& microsat_summary_titles() {
    static const std::vector<std::string> titles = {"Basic indices",
                                                    "Heterozygosity",
                                                    "Theta(H)",
                                                    "No. of alleles",
                                                    "Allelic range",
                                                    "Garza-Williamson index",
                                                    "Garza-Williamson modified index"};
    return titles;
}
