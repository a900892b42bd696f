#pragma once
// Installs the documents and views of the account books in the ledger
// module (call before the module registers its templates).

void QzRegisterBooks();
