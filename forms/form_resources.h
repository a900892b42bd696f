#pragma once
// The resources of form documents: the form menu 307, the operation log's
// menu, tool bar and accelerators (308), and the ledger kinds' menu, tool
// bar and accelerators (310). The program registers them at start-up,
// before any document template is made (templates copy their menu then).

void QzRegisterFormResources();
