#pragma once
// Installs the documents and views of the account table (130) and the
// balance-and-turnover table (126) into the ledger module's templates.
// Call before the module registers.
void ZwTablesRegisterFactories();
