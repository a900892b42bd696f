#pragma once
// The report tables of a year data file, bbInfo to bbInfo7: for each table
// its create statement followed by its index statement (sixteen in all, in
// this order). The report module's descriptor runs them on a data file that
// has no report tables yet.

#include <string>
#include <vector>

const std::vector<std::string>& QzrnCreateStatements();
