// Checks of the whole run of the example project's mismatch distributions
// with the sudden and both spatial expansion fits and 100 bootstrap
// replicates each (row "mismatch_fits_example"): the three fit sections of
// every sample, the estimates in the batch lines of "mismatch.sum" and
// "mismatch_sp3.sum" that "glbstreams.txt" switches on, each under its title
// in the file's header (and "mismatch_sp4.sum", whose lines and titles end
// with the distance columns), and the summary table after the samples. The
// engine seeds its random stream from the clock, so the checks hold for any
// replicates: the numbers checked are those worked out from the data by hand
// and those that follow from the printed estimates through the models'
// formulas (typed in the test support).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "golden_checks.h"
#include "support/engine_run.h"
#include "support/expansion_models.h"
#include "support/tempdir.h"
#include "support/text_order.h"

namespace {

// The pairs of gene copies of each sample at 0, 1, 2 ... differences:
// North h1 x3, h2 x2, h3 (h1-h2 and h1-h3 one difference, h2-h3 two); Bay
// h1, h2 x3, h4 (h1-h4 two differences, the others one); South h4 x4, h5 x2
// (one difference). The raggedness index of the rows up to one empty class
// above the highest observed one: North (5^2 + 7^2 + 2^2) / 15^2, Bay (3^2 +
// 5^2 + 1^2) / 10^2, South (1^2 + 8^2) / 15^2.
struct SampleFacts {
    const char* name;
    std::vector<int> counts;
    const char* mean;       // observed mean number of differences, 3 decimals
    const char* raggedness; // 8 decimals
    int polymorphic_sites;
};

const SampleFacts kSamples[] = {
    {"North", {4, 9, 2}, "0.867", "0.34666667", 2},
    {"Bay", {3, 6, 1}, "0.800", "0.35000000", 2},
    {"South", {7, 8}, "0.533", "0.28888889", 1},
};

const char* const kSudden = "Parameters estimated under the sudden expansion model:";
const char* const kSpatial = "Parameters estimated under the spatial expansion model:";
const char* const kFour = "Parameters of the spatial expansion assuming different deme size "
                          "before (theta0) and after (theta1) expansion";
const char* const kThree = "Parameters of the spatial expansion assuming constant deme size";

// The mismatch section of one sample: from its heading to the next sample's.
std::string section_of(const std::string& doc, const std::string& sample) {
    const size_t from = doc.find("== Mismatch distribution : (" + sample + ")");
    if (from == std::string::npos) {
        return "";
    }
    const size_t to = doc.find("== Mismatch distribution : (", from + 1);
    return doc.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// The value after `label` at its first place at or after `from`.
double value_after(const std::string& text, const std::string& label, size_t from) {
    const size_t at = text.find(label, from);
    if (at == std::string::npos) {
        ADD_FAILURE() << "no " << label;
        return -1.0;
    }
    return std::stod(text.substr(at + label.size(), 20));
}

// The lines of the text from `from` on.
std::vector<std::string> lines_from(const std::string& text, size_t from) {
    return split_lines(text.substr(from));
}

// The numbers of a table row of 13-character fields.
std::vector<double> fields13(const std::string& line) {
    std::vector<double> v;
    for (size_t at = 0; at + 13 <= line.size(); at += 13) {
        v.push_back(std::stod(line.substr(at, 13)));
    }
    return v;
}

// The estimates written by one fit, from its first label on.
struct Estimates {
    double tau = 0, theta0 = 0, theta1 = 0, m = 0;
};

const std::string kTau = "\nTau                                 : ";
const std::string kTheta0 = "\nTheta0                              : ";
const std::string kTheta1 = "\nTheta1                              : ";
const std::string kTheta = "\nTheta                               : ";
const std::string kM = "\nM                                   : ";

// The tab-separated fields of the batch line of a sample.
std::vector<std::string> batch_fields(const std::string& text, const std::string& sample) {
    const std::string head = "\"demo.vxp\"\t\"" + sample + "\"\t";
    const size_t at = text.find(head);
    if (at == std::string::npos) {
        return {};
    }
    const std::string line = text.substr(at, text.find('\n', at) - at);
    std::vector<std::string> fields;
    std::stringstream in(line);
    for (std::string f; std::getline(in, f, '\t');) {
        fields.push_back(f);
    }
    return fields;
}

// The column titles of a batch file: the tab-separated fields of its line
// that begins with "file_name".
std::vector<std::string> batch_titles(const std::string& text) {
    const size_t at = text.find("\nfile_name\t");
    if (at == std::string::npos) {
        return {};
    }
    const std::string line = text.substr(at + 1, text.find('\n', at + 1) - at - 1);
    std::vector<std::string> titles;
    std::stringstream in(line);
    for (std::string f; std::getline(in, f, '\t');) {
        titles.push_back(f);
    }
    return titles;
}

// Where a title stands among the titles (their count when it does not).
size_t title_at(const std::vector<std::string>& titles, const std::string& title) {
    return static_cast<size_t>(std::find(titles.begin(), titles.end(), title) - titles.begin());
}

const char* const kFirstCountTitle =
    "Mismatch distribution starting from the zero difference class";

// A printed estimate (3 decimals) against the batch file's value (six
// significant digits).
void expect_same_estimate(const std::string& batch, double printed) {
    EXPECT_NEAR(std::stod(batch), printed, 0.0005 + 1e-5 * std::fabs(printed)) << batch;
}

// The lowest and highest value of a function of the estimates over the
// values that print as them (3 decimals): each estimate half a unit of the
// last decimal below or above; for a value at the cap of 99999, from the
// search's last step below the cap (100 for the sudden fit's theta1) to far
// above it; for a value at a floor, shown as 0, from next to 0 to the
// search's coarsest last step above the floor (0.02, M's).
struct Range {
    double low, high;
};

template <class F> Range over_printed(const std::vector<double>& printed, F&& f) {
    constexpr double CAP = 99999.0;
    constexpr double BELOW_CAP = 100.0;
    constexpr double ABOVE_FLOOR = 0.0205;
    Range r{f(printed), f(printed)};
    const size_t corners = size_t{1} << printed.size();
    for (size_t corner = 0; corner < corners; ++corner) {
        std::vector<double> p = printed;
        for (size_t k = 0; k < p.size(); ++k) {
            const bool up = ((corner >> k) & 1u) != 0;
            if (printed[k] >= CAP) {
                p[k] = up ? 1e9 : CAP - BELOW_CAP;
            } else if (printed[k] == 0.0) {
                p[k] = up ? ABOVE_FLOOR : 1e-9;
            } else {
                p[k] = up ? printed[k] + 0.0005 : std::max(printed[k] - 0.0005, 1e-9);
            }
        }
        const double v = f(p);
        r.low = std::min(r.low, v);
        r.high = std::max(r.high, v);
    }
    return r;
}

// A least-squares SSD against the range of the SSD over the printed
// estimates: the minimum found may lie below every corner, by no more than
// the range's width.
void expect_ssd_in_range(double printed, const Range& r) {
    EXPECT_GE(printed, r.low - (r.high - r.low) - 1e-8) << r.low << " " << r.high;
    EXPECT_LE(printed, r.high + 1e-8) << r.low << " " << r.high;
}

// A printed value of the spatial fit's theta or M: a number from 0 to the
// cap, or "N.A." where `missing_allowed`.
void expect_within_cap(const std::string& word, bool missing_allowed, const std::string& line) {
    if (missing_allowed && word == "N.A.") {
        return;
    }
    size_t used = 0;
    const double v = std::stod(word, &used);
    EXPECT_EQ(used, word.size()) << line;
    EXPECT_GE(v, 0.0) << line;
    EXPECT_LE(v, 99999.0) << line;
}

// The rows of the summary's mismatch table: each label with the words of
// its row after it (one per sample, then the mean and the s.d.), the
// rows of the sudden expansion block under "sudden ", those of the
// spatial one under "spatial ".
std::map<std::string, std::vector<std::string>> summary_rows(const std::string& doc) {
    std::map<std::string, std::vector<std::string>> rows;
    const size_t from = doc.rfind("\nMismatch analysis\n");
    if (from == std::string::npos) {
        return rows;
    }
    std::string block;
    for (const std::string& line : split_lines(doc.substr(from))) {
        if (line == "Demographic expansion" || line == "Spatial expansion") {
            block = line[0] == 'D' ? "sudden " : "spatial ";
        } else if (line.rfind("END OF RUN", 0) != std::string::npos) {
            break;
        } else if (!block.empty() && line.size() > 25 && line[0] == ' ') {
            const std::string head = line.substr(0, 25);
            rows[block + head.substr(head.find_first_not_of(' '))] = words(line.substr(25));
        }
    }
    return rows;
}

// A number of the summary table: 5 decimals.
bool five_decimals(const std::string& cell) {
    return std::regex_match(cell, std::regex("-?[0-9]+\\.[0-9]{5}"));
}

// The lower and upper bound of M in the interval tables of the constant
// deme size fit from `from` on, in the order of the tables (alpha 0.01,
// 0.05, 0.10).
std::vector<Range> m_bounds(const std::string& text, size_t from) {
    std::vector<Range> bounds;
    for (const std::string& line : lines_from(text, from)) {
        const std::vector<std::string> w = words(line);
        if (w.size() == 5 && w[0] == "M:") {
            bounds.push_back({std::stod(w[2]), std::stod(w[3])});
        }
    }
    return bounds;
}

// The rows of the fits' parameters in the summary table, whatever the draw:
// a cell at a floor of the search shows 0.00000 and one at the cap
// 99999.00000, never a value within the search's last step of either; the
// mean and s.d. of each row are those of its cells but those at the cap,
// worked out here from the cells as printed ("N.A." where none is left); a
// line under the table counts the cells at the cap, when there are any, and
// another those that show "N.A." for a parameter that the fit does not
// determine, which are among the cells "N.A.".
void check_summary_bounds(const std::string& doc) {
    const std::map<std::string, std::vector<std::string>> rows = summary_rows(doc);
    const std::regex parameter("(sudden|spatial) (Tau|Theta0|Theta1|Theta|M)( qt .*)?");
    int at_cap = 0;
    int not_available = 0;
    int parameter_rows = 0;
    for (const auto& [label, cells] : rows) {
        if (!std::regex_match(label, parameter)) {
            continue;
        }
        ++parameter_rows;
        ASSERT_GE(cells.size(), 3u) << label;
        std::vector<double> counted;
        for (size_t k = 0; k + 2 < cells.size(); ++k) {
            if (cells[k] == "N.A.") {
                ++not_available;
                continue;
            }
            const double v = std::stod(cells[k]);
            if (v == 99999.0) {
                ++at_cap;
                continue;
            }
            if (v != 0.0) {
                EXPECT_GE(v, 0.001) << label << ": " << cells[k];
                EXPECT_LT(v, 99900.0) << label << ": " << cells[k];
            }
            counted.push_back(v);
        }
        const std::string& mean = cells[cells.size() - 2];
        const std::string& sd = cells[cells.size() - 1];
        if (counted.empty()) {
            EXPECT_EQ(mean, "N.A.") << label;
            EXPECT_EQ(sd, "N.A.") << label;
            continue;
        }
        double sum = 0.0;
        double squares = 0.0;
        for (const double v : counted) {
            sum += v;
            squares += v * v;
        }
        const double k = static_cast<double>(counted.size());
        const double m = sum / k;
        const double variance = k >= 2 ? k / (k - 1) * (squares / k - m * m) : 0.0;
        // The cells carry 5 decimals: the mean is within 5e-6 of theirs, the
        // s.d. within what that rounding moves it.
        ASSERT_NE(mean, "N.A.") << label;
        EXPECT_NEAR(std::stod(mean), m, 1e-5 + 1e-9 * std::fabs(m)) << label;
        EXPECT_NEAR(std::stod(sd), variance > 0.0 ? std::sqrt(variance) : 0.0,
                    1e-4 + 1e-6 * std::fabs(m))
            << label;
    }
    EXPECT_GT(parameter_rows, 0) << doc;
    const std::string tail = doc.substr(doc.rfind("\nMismatch analysis\n"));
    const auto cells = [](int n) { return std::to_string(n) + (n == 1 ? " cell" : " cells"); };
    const std::string cap_note = " of the fits' parameters at the cap of the search (99999), no "
                                 "estimates: the mean and s.d. of their rows leave them out";
    if (at_cap == 0) {
        EXPECT_FALSE(contains(doc, cap_note));
    } else {
        EXPECT_TRUE(contains(doc, "\n" + cells(at_cap) + cap_note + "\n"))
            << at_cap << " cells at the cap\n"
            << tail;
    }
    const std::regex undetermined_note("\n([0-9]+) cells? of the fits' parameters not determined "
                                       "by the fit \\(\"N\\.A\\.\"\\), no estimates: the mean "
                                       "and s\\.d\\. of their rows leave them out\n");
    std::smatch found;
    if (std::regex_search(tail, found, undetermined_note)) {
        EXPECT_GE(std::stoi(found[1].str()), 1) << tail;
        EXPECT_LE(std::stoi(found[1].str()), not_available) << tail;
    }
    EXPECT_FALSE(contains(doc, "at a bound of the search")) << tail;
}

} // namespace

void check_mismatch_fits(const TempDir& dir, const GoldenResult& /*result*/) {
    const std::string doc = read_file(dir.file("demo.res/demo.htm"));
    const std::string sudden_batch = read_file(dir.file("mismatch.sum"));
    const std::string spatial_batch = read_file(dir.file("mismatch_sp3.sum"));
    const std::string spatial4_batch = read_file(dir.file("mismatch_sp4.sum"));
    // Each file's titles name its line's columns in order, the last one the
    // count of the class of no difference; the lines below take each value
    // by its title.
    const std::vector<std::string> sudden_titles = batch_titles(sudden_batch);
    const std::vector<std::string> spatial_titles = batch_titles(spatial_batch);
    const std::vector<std::string> names = {"file_name", "pop_name", "Distance", "gamma_a"};
    const std::vector<std::string> moments = {"mean", "variance"};
    const auto joined = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    EXPECT_EQ(sudden_titles,
              joined(joined(names, moments), {"theta0", "tau", "theta1", kFirstCountTitle}));
    EXPECT_EQ(spatial_titles,
              joined(joined(names, moments), {"theta0", "tau", "theta", "M", kFirstCountTitle}));
    EXPECT_EQ(batch_titles(spatial4_batch), names);
    const std::map<std::string, std::vector<std::string>> summary = summary_rows(doc);

    for (const SampleFacts& s : kSamples) {
        SCOPED_TRACE(s.name);
        const std::string text = section_of(doc, s.name);
        ASSERT_FALSE(text.empty()) << doc;
        double pairs = 0.0;
        for (int c : s.counts) {
            pairs += c;
        }
        const std::string mean_line =
            std::string("Mismatch observed mean              :        ") + s.mean;
        const std::string raggedness =
            std::string("    Harpending's Raggedness index: ") + s.raggedness;
        // The sudden fit with its bootstrap, then the spatial fits: the
        // four-parameter one without bootstrap, the constant deme size one
        // with it.
        EXPECT_TRUE(in_order(text, {kSudden,    mean_line,
                                    kTau,       kTheta0,
                                    kTheta1,    "Test of goodness-of-fit:",
                                    raggedness, "Based on ",
                                    kSpatial,   mean_line,
                                    kFour,      kTau,
                                    kTheta0,    kTheta1,
                                    kM,         kThree,
                                    kTau,       kTheta,
                                    kM,         "Test of goodness-of-fit:",
                                    raggedness, "Based on "}))
            << text;
        EXPECT_EQ(occurrences(text, "Test of goodness-of-fit:"), 2);
        EXPECT_EQ(occurrences(text, "Confidence intervals (Percentile method):"), 6);
        EXPECT_EQ(occurrences(text, "Confidence region for the observed mismatch:"), 6);
        // Every table of intervals is based on the replicates accepted; the
        // section says when fewer than 100 were.
        const std::regex based("Based on ([0-9]+) replicates");
        for (auto it = std::sregex_iterator(text.begin(), text.end(), based);
             it != std::sregex_iterator(); ++it) {
            const int b = std::stoi((*it)[1].str());
            EXPECT_GT(b, 0);
            EXPECT_EQ(b < 100, contains(text, "Only " + std::to_string(b) + " of ")) << text;
        }
        // The observed mean number of differences and the polymorphic sites
        // as the estimates of their interval rows.
        std::ostringstream mean_row, sites_row;
        mean_row << "Mean No. of pairwise diff."
                 << std::string(16 - std::string(s.mean).size(), ' ') << s.mean;
        sites_row << "           No. pol. sites:" << std::string(15, ' ') << s.polymorphic_sites;
        EXPECT_EQ(occurrences(text, mean_row.str()), 6) << text;
        EXPECT_EQ(occurrences(text, sites_row.str()), 6) << text;

        // The estimates of each fit.
        const size_t sudden_at = text.find(kSudden);
        const size_t four_at = text.find(kFour);
        const size_t three_at = text.find(kThree);
        ASSERT_NE(four_at, std::string::npos);
        ASSERT_NE(three_at, std::string::npos);
        Estimates sudden_fit{value_after(text, kTau, sudden_at),
                             value_after(text, kTheta0, sudden_at),
                             value_after(text, kTheta1, sudden_at), 0.0};
        Estimates four{value_after(text, kTau, four_at), value_after(text, kTheta0, four_at),
                       value_after(text, kTheta1, four_at), value_after(text, kM, four_at)};
        Estimates three{value_after(text, kTau, three_at), value_after(text, kTheta, three_at),
                        value_after(text, kTheta, three_at), value_after(text, kM, three_at)};

        // The SSD of each bootstrapped fit is that of its estimates over the
        // observed classes, and the four-parameter fit table holds the
        // observed counts, one empty class above them and the model's
        // counts at the estimates: each checked against the range of the
        // formula over the values that print as the estimates.
        const auto ssd_of = [&](auto&& model) {
            double sum = 0.0;
            for (size_t i = 0; i < s.counts.size(); ++i) {
                const double d = model(static_cast<int>(i)) - s.counts[i] / pairs;
                sum += d * d;
            }
            return sum;
        };
        const std::string ssd_label = "         Sum of Squared deviation: ";
        expect_ssd_in_range(
            value_after(text, ssd_label, sudden_at),
            over_printed({sudden_fit.theta0, sudden_fit.theta1, sudden_fit.tau},
                         [&](const std::vector<double>& p) {
                             return ssd_of([&](int i) { return sudden(p[0], p[1], p[2], i); });
                         }));
        expect_ssd_in_range(
            value_after(text, ssd_label, three_at),
            over_printed({three.theta1, three.m, three.tau}, [&](const std::vector<double>& p) {
                return ssd_of([&](int i) { return spatial(p[0], p[0], p[1], p[2], i, true); });
            }));

        const std::vector<std::string> lines = lines_from(text, four_at);
        size_t header = 0;
        while (header < lines.size() &&
               lines[header] != "          #Diff     Observed    Model Freq.") {
            ++header;
        }
        ASSERT_LT(header + 3 + s.counts.size(), lines.size());
        for (size_t i = 0; i <= s.counts.size(); ++i) {
            const std::vector<double> row = fields13(lines[header + 2 + i]);
            ASSERT_EQ(row.size(), 3u) << lines[header + 2 + i];
            EXPECT_EQ(row[0], static_cast<double>(i));
            EXPECT_EQ(row[1], i < s.counts.size() ? s.counts[i] : 0.0);
            const Range model = over_printed(
                {four.theta1, four.theta0, four.m, four.tau}, [&](const std::vector<double>& p) {
                    return pairs * spatial(p[0], p[1], p[2], p[3], static_cast<int>(i), false);
                });
            EXPECT_GE(row[2], model.low - 0.05 - 1e-9) << lines[header + 2 + i];
            EXPECT_LE(row[2], model.high + 0.05 + 1e-9) << lines[header + 2 + i];
        }
        EXPECT_EQ(lines[header + 3 + s.counts.size()], std::string(43, '-'));

        // The batch lines: name, distance columns, mean and variance, the
        // estimates, then the observed counts.
        std::string counts;
        for (int c : s.counts) {
            counts += std::to_string(c) + "\t";
        }
        const std::vector<std::string> sb = batch_fields(sudden_batch, s.name);
        const size_t sudden_counts = title_at(sudden_titles, kFirstCountTitle);
        ASSERT_EQ(sudden_counts, 9u);
        ASSERT_EQ(sb.size(), sudden_counts + s.counts.size()) << sudden_batch;
        EXPECT_NEAR(std::stod(sb[title_at(sudden_titles, "mean")]), std::stod(s.mean), 0.0005);
        expect_same_estimate(sb[title_at(sudden_titles, "theta0")], sudden_fit.theta0);
        expect_same_estimate(sb[title_at(sudden_titles, "tau")], sudden_fit.tau);
        expect_same_estimate(sb[title_at(sudden_titles, "theta1")], sudden_fit.theta1);
        const std::vector<std::string> pb = batch_fields(spatial_batch, s.name);
        const size_t spatial_counts = title_at(spatial_titles, kFirstCountTitle);
        ASSERT_EQ(spatial_counts, 10u);
        ASSERT_EQ(pb.size(), spatial_counts + s.counts.size()) << spatial_batch;
        // The spatial line holds the constant deme size fit's estimates, or
        // -1 for each when its section says that its search did not converge.
        if (contains(text.substr(three_at), "did not converge")) {
            for (size_t k = 6; k < spatial_counts; ++k) {
                EXPECT_EQ(pb[k], "-1") << spatial_batch;
            }
        } else {
            expect_same_estimate(pb[title_at(spatial_titles, "theta0")], three.theta0);
            expect_same_estimate(pb[title_at(spatial_titles, "tau")], three.tau);
            expect_same_estimate(pb[title_at(spatial_titles, "theta")], three.theta1);
            expect_same_estimate(pb[title_at(spatial_titles, "M")], three.m);
        }
        for (size_t i = 0; i < s.counts.size(); ++i) {
            EXPECT_EQ(sb[sudden_counts + i], std::to_string(s.counts[i]));
            EXPECT_EQ(pb[spatial_counts + i], std::to_string(s.counts[i]));
        }
        // The four-parameter file's line ends after the gamma value.
        EXPECT_EQ(batch_fields(spatial4_batch, s.name),
                  (std::vector<std::string>{"\"demo.vxp\"", "\"" + std::string(s.name) + "\"",
                                            "#Diff", " inf"}))
            << spatial4_batch;

        // The summary table holds each fit's estimates with 5 decimals, the
        // printed ones (3 decimals) within half a unit of their last
        // decimal; and, in the rows of M's quantiles, the bounds of M that
        // the section prints: 2.5 and 97.5 % at alpha 0.05, 5 and 95 % at
        // alpha 0.10. A fit whose search did not converge has "N.A." there.
        const size_t column = static_cast<size_t>(&s - kSamples);
        const auto cell = [&](const std::string& row) {
            const auto it = summary.find(row);
            return it == summary.end() || it->second.size() <= column ? std::string("missing")
                                                                      : it->second[column];
        };
        const auto expect_printed = [&](const std::string& row, double printed, bool converged) {
            const std::string value = cell(row);
            if (!converged) {
                EXPECT_EQ(value, "N.A.") << row;
                return;
            }
            ASSERT_TRUE(five_decimals(value)) << row << ": " << value;
            EXPECT_NEAR(std::stod(value), printed, 0.0005 + 1e-9) << row;
        };
        const bool sudden_converged =
            !contains(text.substr(sudden_at, four_at - sudden_at), "did not converge");
        const bool three_converged = !contains(text.substr(three_at), "did not converge");
        expect_printed("sudden Tau", sudden_fit.tau, sudden_converged);
        expect_printed("spatial Tau", three.tau, three_converged);
        expect_printed("spatial M", three.m, three_converged);
        const std::vector<Range> m = m_bounds(text, three_at);
        ASSERT_EQ(m.size(), 3u) << text;
        expect_printed("spatial M qt 2.5%", m[1].low, three_converged);
        expect_printed("spatial M qt 5%", m[2].low, three_converged);
        expect_printed("spatial M qt 95%", m[2].high, three_converged);
        expect_printed("spatial M qt 97.5%", m[1].high, three_converged);
    }
    // Every value of the table has 5 decimals, the rows of both fits with
    // their quantiles, P-values, SSD and raggedness.
    EXPECT_EQ(summary.size(), 38u) << doc;
    for (const auto& [label, cells] : summary) {
        EXPECT_EQ(cells.size(), 5u) << label;
        for (const std::string& c : cells) {
            EXPECT_TRUE(c == "N.A." || five_decimals(c)) << label << ": " << c;
        }
    }
    check_summary_bounds(doc);
    // One line per sample in each batch file.
    EXPECT_EQ(occurrences(sudden_batch, "\"demo.vxp\"\t"), 3) << sudden_batch;
    EXPECT_EQ(occurrences(spatial_batch, "\"demo.vxp\"\t"), 3) << spatial_batch;
    EXPECT_EQ(occurrences(spatial4_batch, "\"demo.vxp\"\t"), 3) << spatial4_batch;
}

// The monomorphic-sample project with both fits and 100 replicates each:
// the replicates of "Strait" (4 gene copies) hardly constrain the constant
// deme size fit, whose search once drove theta to numbers of 170 digits.
// Whatever the draw, theta and M of that fit stay at most 99999: its
// estimates, every value of its interval rows (estimate, bounds, mean over
// the replicates), and its rows in the summary table, each row of which
// still splits into its label and one value per column.
void check_spatial_theta_capped(const TempDir& dir, const GoldenResult& /*result*/) {
    const std::string doc = read_file(dir.file("monomorphic_sample.res/monomorphic_sample.htm"));
    for (const char* sample : {"Lagoon", "Reef", "Strait"}) {
        SCOPED_TRACE(sample);
        const std::string text = section_of(doc, sample);
        const size_t three_at = text.find(kThree);
        ASSERT_NE(three_at, std::string::npos) << text;
        int estimates = 0;
        int theta_rows = 0;
        int m_rows = 0;
        for (const std::string& line : lines_from(text, three_at)) {
            const std::vector<std::string> w = words(line);
            if (w.empty()) {
                continue;
            }
            if ((w[0] == "Theta" || w[0] == "M") && w.size() >= 2 && w[1] == ":") {
                ASSERT_EQ(w.size(), 3u) << line;
                // "N.A." where the fit does not determine the parameter,
                // as the line after the estimates says.
                bool undetermined = false;
                for (const std::string& note : lines_from(text, three_at)) {
                    if (note.starts_with("Not determined by the fit")) {
                        const std::string listed = note.substr(note.find("no estimate: ") + 13);
                        for (const std::string& name : words(listed)) {
                            undetermined = undetermined || name == w[0] || name == w[0] + ",";
                        }
                        break;
                    }
                }
                expect_within_cap(w[2], undetermined, line);
                estimates += w[0] == "Theta" ? 1 : 0;
            } else if (w[0] == "Theta:" || w[0] == "M:") {
                ASSERT_EQ(w.size(), 5u) << line;
                // The estimate is "N.A." where the fit does not determine
                // it, the bounds where no replicate does, the mean over the
                // replicates where every one stands at the cap or does not
                // determine it.
                for (size_t k = 1; k < w.size(); ++k) {
                    expect_within_cap(w[k], true, line);
                }
                if (w[0] == "Theta:") {
                    ++theta_rows;
                } else {
                    ++m_rows;
                }
            }
        }
        EXPECT_EQ(estimates, 1) << text;
        // One row of each in every table of intervals of the bootstrap.
        EXPECT_EQ(theta_rows, occurrences(text.substr(three_at), "Based on ")) << text;
        EXPECT_EQ(m_rows, theta_rows) << text;
    }

    // The summary's rows of the spatial fit: four samples (Cove, whose fits
    // do not run, shows "N.A."), the mean and the s.d.
    const std::string summary = doc.substr(doc.rfind("\nSpatial expansion\n"));
    int rows = 0;
    for (const std::string& line : split_lines(summary)) {
        const std::vector<std::string> w = words(line);
        const size_t label = !w.empty() && (w[0] == "Theta" || w[0] == "M")
                                 ? (w.size() > 1 && w[1] == "qt" ? 3 : 1)
                                 : 0;
        if (label == 0) {
            continue;
        }
        ++rows;
        ASSERT_EQ(w.size(), label + 6) << line;
        for (size_t k = label; k < w.size(); ++k) {
            expect_within_cap(w[k], true, line);
        }
    }
    // Theta and M with four quantiles each.
    EXPECT_EQ(rows, 10) << summary;
    check_summary_bounds(doc);
}
