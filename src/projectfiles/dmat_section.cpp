/*
 * Writes a distance matrix as a project section, in a fixed order of header lines, labels and
 * body. The name and size come from the matrix, and its own print_data writes the rows.
 */
#include "projectfiles/dmat_section.h"

#include "foundation/errors.h"
#include "runenv/output_switch.h"
#include "runenv/xml.h"

std::ostream& operator<<(std::ostream& os, DistMat& matrix) {
    const int n = matrix.get_nb_labels();
    if (n == 0) {
        return os;
    }
    os << "\t[[DistanceMatrix]]\n\n";
    os << "\t\tMatrixName= \"" << as_text(matrix.matrix_name) << "\"\n";
    os << "\t\tMatrixSize= " << n << "\n";
    os << "\t\tLabelPosition="
       << "LINE"
       << "\n";
    os << "\t\tMatrixData={\n";
    const my_string* labels = matrix.get_labels();
    // Without labels both line ends around them are still written, so the body starts on the same
    // line.
    if (labels == nullptr) {
        E.report(INFO, "operator <<(ostream& os, DistMat& DM)",
                 MessageCode::MISSING_HAPLOTYPE_LABEL_S);
    }
    os << std::endl;
    if (labels != nullptr) {
        // Bounds the loop by the labels held: size 5 with 3 labels prints 3.
        const int held = matrix.nb_labels_held() < n ? matrix.nb_labels_held() : n;
        for (int i = 0; i < held; ++i) {
            os << as_text(labels[i]) << " ";
        }
    }
    os << std::endl;
    if (matrix.conventional_fst() != 0) {
        os << "\nConventional FST Matrix: Dij=1 if i!=j and O else:\n" << std::endl;
    } else {
        const TXmlTag element("hapDistMatrix");
        if (xmlOutput) {
            os << element.write() << "\n";
        }
        matrix.print_data(os);
        if (xmlOutput) {
            os << element.end() << "\n";
        }
    }
    os << "\n\t\t}" << std::endl;
    return os;
}
