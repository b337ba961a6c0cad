// The output switches of the result document: XML when xmlOutput is set,
// HTML otherwise; htmlOutput lets the project-level sections be silenced
// while the selection scan reruns analyses.
#pragma once

extern bool xmlOutput;
extern bool htmlOutput;
