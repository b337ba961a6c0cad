// The [[DistanceMatrix]] section text of a distance matrix, as the result
// document prints it and a project file holds it. It lives on the project
// floor because it follows the result document's output switch (an XML
// element around the elements); the matrix itself is datamodel/dmat.h.
#pragma once

#include <ostream>

#include "datamodel/dmat.h"

// Writes nothing for a matrix of 0 labels. Otherwise the section header,
// MatrixName, MatrixSize, "LabelPosition=LINE", the MatrixData line, an empty
// line, the labels on one line (each followed by a blank), then the rows of
// the lower triangle (or, in conventional-FST mode, a sentence in their
// place) and the closing brace. A matrix without labels gets an INFO report
// and is written without them. The text reads back with
// DistMat::ReadDistanceMatrix.
std::ostream& operator<<(std::ostream& os, DistMat& matrix);
