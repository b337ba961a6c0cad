// Stand-in for the summary tables over all samples of a project (one column
// per sample, then mean and standard deviation): until the within-sample
// summary statistics are built, a pass writes no summary tables and hands no
// values to the batch summary collector.
#include "samples/sample.h"

void Samples::WriteSummaryStatistics(settings& /*run*/) {}
