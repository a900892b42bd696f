#pragma once
// Installs the balance reconciliation table (129) into the ledger module's
// templates. Call before the module registers.
void BalanceAdjustRegisterFactories();
