/*
 * Both switches start on: XML format, with project-level sections written.
 */
#include "runenv/output_switch.h"

bool xmlOutput = true;
bool htmlOutput = true;
