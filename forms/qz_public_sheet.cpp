#include "forms/qz_public_sheet.h"

namespace {
int g_runs = 0;
}

int CQzPublicSheet::DoModal() {
  ++g_runs;
  return 2;
}

int CQzPublicSheet::RunCount() { return g_runs; }
